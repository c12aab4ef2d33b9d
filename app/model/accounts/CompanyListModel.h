#pragma once

#include "memory/CustomerCalls.h"

#include "base/Clock.h"

#include <QAbstractListModel>
#include <QCollatorSortKey>
#include <QPointer>
#include <memory>
#include <vector>

namespace doduvadiv {

class AccountActions;

// The companies the accounts screen is about: the customer companies, or,
// while there are none and the samples are not hidden, the four made-up
// ones. Made again once per change of the companies (coalesced to one per
// turn of the event loop), with what search and sort need ready per row.
// Main thread.
class CompanyListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    using Company = CustomerCalls::Company;
    using Status = Company::Status;
    enum Role { DomainRole = Qt::UserRole + 1, MeetingCountRole, LastMeetingRole, SampleRole };

    CompanyListModel(AccountActions *actions, std::shared_ptr<Clock> clock, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool samplesHidden() const { return m_samplesHidden; }
    void setSamplesHidden(bool hidden);

    const std::vector<Company> &all() const { return m_all; }
    const Company &company(int row) const { return m_all[size_t(row)]; }
    // The display name, the domain and the people's names, lower-cased in the user's locale.
    const QStringList &searchTexts(int row) const { return m_search[size_t(row)]; }
    const QCollatorSortKey &nameKey(int row) const { return m_nameKeys[size_t(row)]; }
    // The first company is a made-up one.
    bool showsSamples() const { return !m_all.empty() && m_all.front().isSample(); }
    // Companies of that status now.
    int count(Status status) const;
    QDateTime now() const { return m_clock->now(); }

    // Reads the companies again at once.
    void refresh();

  Q_SIGNALS:
    void refreshed();

  private:
    QPointer<AccountActions> m_actions;
    std::shared_ptr<Clock> m_clock;
    bool m_samplesHidden = false;
    bool m_pending = false;
    std::vector<Company> m_all;
    std::vector<QStringList> m_search;
    std::vector<QCollatorSortKey> m_nameKeys;
};

} // namespace doduvadiv
