#pragma once

#include "model/kit/KeyedRows.h"

#include "base/Async.h"
#include "team/Discussion.h"
#include "team/Shares.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AccountSession;
class MemberRuleRuns;
class TeamInbox;

// One action item of a shared recap with its assignment, as a row shows it.
struct SharedActionItem {
    qsizetype position = 0;
    QString item;
    std::optional<Discussion::Assignment> assignment;
    QString id() const { return QString::number(position) + u'\n' + item; }
    bool operator==(const SharedActionItem &) const = default;
};

// What the page of one shared recap holds: the recap, its discussion and the
// last failure, shared by the page, its action-item rows and its comments.
// Every server call runs in a task that keeps this holder alive (never a
// widget) and writes its outcome here, also after the page has closed.
// Bound to one share id for its whole life. Main thread.
class SharedRecapState : public QObject, public std::enable_shared_from_this<SharedRecapState> {
    Q_OBJECT

public:
    struct Neighbours {
        QPointer<AccountSession> account;
        QPointer<TeamInbox> inbox;
        QPointer<MemberRuleRuns> rules;
        std::function<QDateTime()> now; // the model's clock
    };
    // One change of an action item on the server, given the token.
    using Operation = std::function<QCoro::Task<void>(QString token)>;

    SharedRecapState(Neighbours neighbours, QString id);

    const QString &id() const { return m_id; }
    const std::optional<Shares::Full> &shared() const { return m_shared; }
    const std::optional<Discussion::Thread> &thread() const { return m_thread; }
    const std::optional<QString> &problem() const { return m_problem; }
    void setShared(std::optional<Shares::Full> shared);
    void setThread(std::optional<Discussion::Thread> thread);
    void setProblem(std::optional<QString> problem);

    // The comments and the recap's action items as list models.
    KeyedRows<Discussion::Comment> *commentRows() const { return m_comments.get(); }
    KeyedRows<SharedActionItem> *itemRows() const { return m_items.get(); }

    // The signed-in account's address; empty when none is stored.
    QString me() const;
    QDateTime now() const { return m_n.now ? m_n.now() : QDateTime::currentDateTimeUtc(); }
    // The account's name when it has one, else its address.
    QString myName() const;
    // The discussion's people without the user: who can be mentioned.
    std::vector<Teams::Person> mentionable() const;

    // Fetches the recap, then the discussion, then marks this recap's notices
    // read. A newer load, or a cancelled one, writes nothing.
    QCoro::Task<void> load(CancelToken cancel);

    // Runs one change of an action item, then reloads the discussion and the inbox.
    void change(Operation operation);
    void setDone(const QString &item, bool done);
    // None takes the assignment away (and runs no rules).
    void assign(const QString &item, std::optional<QString> email);

    bool sending() const { return m_sending; }
    // Sends a comment (already trimmed; nothing for an empty one) with the
    // people it mentions.
    void send(const QString &body);
    void saveEdit(const QString &commentID, const QString &body);
    void deleteComment(const QString &commentID);

Q_SIGNALS:
    void sharedChanged();
    void threadChanged();
    void problemChanged();
    void sendingChanged();
    void commentSent();
    void editSaved(const QString &commentID);

private:
    QString token() const;
    void updateItems();
    void setSending(bool sending);

    Neighbours m_n;
    QString m_id;
    std::optional<Shares::Full> m_shared;
    std::optional<Discussion::Thread> m_thread;
    std::optional<QString> m_problem;
    bool m_sending = false;
    quint64 m_loads = 0;
    std::unique_ptr<KeyedRows<Discussion::Comment>> m_comments;
    std::unique_ptr<KeyedRows<SharedActionItem>> m_items;
};

} // namespace doduvadiv
