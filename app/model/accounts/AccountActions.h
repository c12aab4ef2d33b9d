#pragma once

#include "model/workspace/Workspace.h"
#include "memory/CustomerCalls.h"
#include "base/Clock.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class MeetingList;
class WorkspaceData;
class WorkspaceItems;

// What the accounts screens ask of the app model: the customer companies
// met in the workspace's meetings, and a question about them (or one of them)
// asked in a fresh Ask conversation. Main thread.
class AccountActions : public QObject {
    Q_OBJECT

  public:
    using Company = CustomerCalls::Company;

    // Meetings handed to an answer as its context, at most.
    static constexpr int contextLimit = 40;
    static inline const QString acrossAccounts =
        QStringLiteral("Answer from my calls with customers and other companies.");

    struct Neighbours {
        Workspace workspace;
        // The meetings the list is made of.
        WorkspaceItems *items;
    };

    // What a question hands to the Ask entry.
    struct Request {
        QString prompt;
        QString display;
        QStringList contextIDs;
        bool operator==(const Request &) const = default;
    };

    explicit AccountActions(Neighbours neighbours, QObject *parent = nullptr);

    // The companies of outside attendees, most recently met first. Made once
    // per change of the meetings or the profile, not per read.
    const std::vector<Company> &customerCompanies() const;
    // A fresh Ask conversation on the Ask screen, asking `text` about the
    // company, or about every company without one. Blank text changes nothing.
    void askCustomers(const QString &text, const std::optional<Company> &company = std::nullopt);

    // The request for a question; none when the text is blank. `all` gives
    // the meetings of a question across accounts.
    static std::optional<Request> customerQuestion(const QString &text, const Company *company,
                                                   const std::vector<Company> &all);
    // The meetings a question hands over: the company's, or every company's
    // one after another; at most the first `contextLimit`.
    static QStringList contextIDs(const Company *company, const std::vector<Company> &all);
    // The sentence that closes the prompt: what the answer draws on.
    static QString scope(const Company *company);

  Q_SIGNALS:
    // The companies may differ at the next read.
    void companiesChanged();
    // A question to ask in a fresh conversation (the model hands it to Ask).
    void askWanted(const AccountActions::Request &request);

  private:
    void invalidate();

    Neighbours m_n;
    mutable std::vector<Company> m_companies;
    mutable bool m_fresh = false;
};

} // namespace doduvadiv
