/*
 * Keeps one shared recap in step with the server. Server results come in through setShared,
 * setThread and setProblem, which ignore equal values, refresh the row models and then signal.
 * load is awaited by its caller and can be cancelled or overtaken; the user's changes each start a
 * task of their own that holds a shared_ptr to this object, so the object must already be owned by
 * a shared_ptr when they are called. Each task turns an exception into a text inside its catch
 * block and acts on it afterwards.
 */
#include "model/team/SharedRecapState.h"

#include "model/workspace/AccountSession.h"
#include "model/team/MemberRuleRuns.h"
#include "model/team/SharingRules.h"
#include "model/team/TeamInbox.h"

#include "base/TaskHandle.h"
#include "team/AccountClient.h"

namespace doduvadiv {

namespace {

// Call it only inside a catch block; elsewhere there is no current exception to describe.
QString accountFailureText() { return AccountClient::message(std::current_exception()); }

} // namespace

// Comments are identified by their id, action items by position and text together, so two items
// with the same wording in one recap still have different ids.
SharedRecapState::SharedRecapState(Neighbours neighbours, QString id)
    : m_n(std::move(neighbours)), m_id(std::move(id)),
      m_comments(std::make_unique<KeyedRows<Discussion::Comment>>(
          [](const Discussion::Comment &c) { return c.id; }, [](const Discussion::Comment &c) { return c.body; })),
      m_items(std::make_unique<KeyedRows<SharedActionItem>>([](const SharedActionItem &i) { return i.id(); },
                                                            [](const SharedActionItem &i) { return i.item; })) {}

void SharedRecapState::setShared(std::optional<Shares::Full> shared) {
    if (shared == m_shared)
        return;
    m_shared = std::move(shared);
    // The rows are refreshed before the signal, so a slot that reads itemRows() finds them
    // matching the new recap.
    updateItems();
    Q_EMIT sharedChanged();
}

void SharedRecapState::setThread(std::optional<Discussion::Thread> thread) {
    if (thread == m_thread)
        return;
    m_thread = std::move(thread);
    // Without a thread the comment rows are emptied.
    m_comments->update(m_thread ? m_thread->comments : std::vector<Discussion::Comment>{});
    // The assignments shown on the item rows come from the thread, so a new thread changes those
    // rows as well.
    updateItems();
    Q_EMIT threadChanged();
}

void SharedRecapState::setProblem(std::optional<QString> problem) {
    if (problem == m_problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void SharedRecapState::setSending(bool sending) {
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged();
}

void SharedRecapState::updateItems() {
    std::vector<SharedActionItem> items;
    if (m_shared) {
        const QStringList &texts = m_shared->recap.actionItems;
        items.reserve(size_t(texts.size()));
        // Assignments are looked up by the item's text, so items with the same text show the same
        // one. Before the thread has arrived, items are listed without any.
        for (qsizetype i = 0; i < texts.size(); ++i)
            items.push_back({i, texts[i], m_thread ? m_thread->assignment(texts[i]) : std::nullopt});
    }
    m_items->update(items);
}

QString SharedRecapState::me() const {
    if (!m_n.account)
        return {};
    const std::optional<AccountClient::Account> &account = m_n.account->account();
    return account ? account->email : QString();
}

// A name that is missing or empty falls back to the address, and with no account the result is
// empty.
QString SharedRecapState::myName() const {
    if (m_n.account)
        if (const std::optional<AccountClient::Account> &account = m_n.account->account();
            account && account->name && !account->name->isEmpty())
            return *account->name;
    return me();
}

std::vector<Teams::Person> SharedRecapState::mentionable() const {
    return m_thread ? SharingRules::mentionable(m_thread->people, me()) : std::vector<Teams::Person>{};
}

QString SharedRecapState::token() const { return m_n.account ? m_n.account->token() : QString(); }

// Takes no shared_ptr to this object, unlike the tasks further down, so the caller has to keep it
// alive until the load ends.
QCoro::Task<void> SharedRecapState::load(CancelToken cancel) {
    // If a second load starts while the first waits, m_loads goes from 1 to 2; the first then
    // resumes with generation 1, sees the difference and stops.
    const quint64 generation = ++m_loads;
    const QString token = this->token();
    const auto superseded = [&] { return cancel.isCancelled() || generation != m_loads; };
    std::optional<Shares::Full> shared;
    std::optional<QString> failure;
    try {
        auto getting = Shares::get(m_id, token);
        shared = co_await std::move(getting);
    } catch (...) {
        failure = accountFailureText();
    }
    // Tested before the failure, so an overtaken load can't show its error over the newer one's
    // result. The same check follows the second request.
    if (superseded())
        co_return;
    if (failure) {
        setProblem(failure);
        co_return;
    }
    // Published before the discussion is asked for, so the recap stays visible even if that
    // request fails.
    setShared(std::move(shared));
    std::optional<Discussion::Thread> thread;
    try {
        auto reading = Discussion::thread(m_id, token);
        thread = co_await std::move(reading);
    } catch (...) {
        failure = accountFailureText();
    }
    if (superseded())
        co_return;
    if (failure) {
        setProblem(failure);
        co_return;
    }
    setThread(std::move(thread));
    // Reached only when both the recap and the discussion have loaded.
    if (m_n.inbox)
        m_n.inbox->readNotices(m_id);
}

void SharedRecapState::change(Operation operation) {
    std::shared_ptr<SharedRecapState> self = shared_from_this();
    const QString token = this->token();
    // The operation moves into the task because its coroutine reads the lambda's captures, such as
    // the item text, from the function object, which must outlive the wait.
    TaskHandle::start([self, operation = std::move(operation), token](CancelToken) -> QCoro::Task<void> {
        std::optional<QString> failure;
        std::optional<Discussion::Thread> thread;
        try {
            auto changing = operation(token);
            co_await std::move(changing);
            // Shares the try block with the change: if the change succeeds but this read fails,
            // the problem is shown and the old thread stays.
            auto reading = Discussion::thread(self->m_id, token);
            thread = co_await std::move(reading);
        } catch (...) {
            failure = accountFailureText();
        }
        if (failure) {
            self->setProblem(failure);
            co_return;
        }
        self->setThread(std::move(thread));
        self->setProblem(std::nullopt);
        if (self->m_n.inbox) {
            auto loading = self->m_n.inbox->loadInbox();
            co_await std::move(loading);
        }
    });
}

// The server is told the item's text, not its position in the recap.
void SharedRecapState::setDone(const QString &item, bool done) {
    const QString share = m_id;
    change([share, item, done](QString token) -> QCoro::Task<void> {
        auto marking = Discussion::setDone(share, item, done, token);
        co_await std::move(marking);
    });
}

void SharedRecapState::assign(const QString &item, std::optional<QString> email) {
    const QString share = m_id;
    if (!email) {
        change([share, item](QString token) -> QCoro::Task<void> {
            auto assigning = Discussion::assign(share, item, std::nullopt, token);
            co_await std::move(assigning);
        });
        return;
    }
    const QString title = m_shared ? m_shared->recap.title : QString();
    // Built now rather than after the reply, so the rules see the title and name as they were when
    // the user assigned the item.
    const MemberRules::Event event(title, myName(), QString(), {}, item, *email);
    // The task doesn't own the rule runner, which may be gone by the time the reply comes; hence
    // the check of this pointer below.
    QPointer<MemberRuleRuns> rules = m_n.rules;
    change([share, item, to = *email, event, rules](QString token) -> QCoro::Task<void> {
        auto assigning = Discussion::assign(share, item, to, token);
        const Discussion::AssignReply reply = co_await std::move(assigning);
        // Rules start only after the server has accepted the assignment. runMemberRules isn't
        // awaited, so the thread is read again without waiting for them to finish.
        if (reply.workspace && !reply.rules.empty() && rules)
            rules->runMemberRules(reply.rules, *reply.workspace, event);
    });
}

void SharedRecapState::send(const QString &body) {
    // One comment at a time: a second call while one is being sent is ignored. Every way out of
    // the task must therefore set sending back to false.
    if (body.isEmpty() || m_sending)
        return;
    setSending(true);
    std::shared_ptr<SharedRecapState> self = shared_from_this();
    // Worked out from the people in the present thread; without a thread nobody can be mentioned.
    const QStringList mentions = Discussion::mentions(body, mentionable());
    const QString token = this->token();
    TaskHandle::start([self, body, mentions, token](CancelToken) -> QCoro::Task<void> {
        std::optional<Discussion::Comment> comment;
        std::optional<QString> failure;
        try {
            auto sending = Discussion::comment(self->m_id, body, mentions, token);
            comment = co_await std::move(sending);
        } catch (...) {
            failure = accountFailureText();
        }
        if (failure) {
            self->setProblem(failure);
            self->setSending(false);
            co_return;
        }
        if (self->m_thread) {
            // Changes a copy, because setThread compares with m_thread: editing that in place
            // would look equal and emit nothing. The copy is taken after the wait, so it includes
            // whatever thread was set in the meantime.
            Discussion::Thread thread = *self->m_thread;
            thread.comments.push_back(*comment);
            self->setThread(std::move(thread));
        }
        self->setProblem(std::nullopt);
        // Cleared before commentSent, so a slot that sends the next comment isn't turned away.
        self->setSending(false);
        Q_EMIT self->commentSent();
    });
}

void SharedRecapState::saveEdit(const QString &commentID, const QString &body) {
    if (body.isEmpty())
        return;
    std::shared_ptr<SharedRecapState> self = shared_from_this();
    const QStringList mentions = Discussion::mentions(body, mentionable());
    const QString token = this->token();
    TaskHandle::start([self, commentID, body, mentions, token](CancelToken) -> QCoro::Task<void> {
        std::optional<Discussion::Comment> comment;
        std::optional<QString> failure;
        try {
            auto editing = Discussion::edit(self->m_id, commentID, body, mentions, token);
            comment = co_await std::move(editing);
        } catch (...) {
            failure = accountFailureText();
        }
        if (failure) {
            self->setProblem(failure);
            co_return;
        }
        if (self->m_thread) {
            Discussion::Thread thread = *self->m_thread;
            // If the comment is no longer in the thread, the copy stays equal and setThread does
            // nothing, yet editSaved is still emitted because the server took the edit.
            for (Discussion::Comment &c : thread.comments)
                if (c.id == commentID) {
                    c = *comment;
                    break;
                }
            self->setThread(std::move(thread));
        }
        self->setProblem(std::nullopt);
        Q_EMIT self->editSaved(commentID);
    });
}

void SharedRecapState::deleteComment(const QString &commentID) {
    std::shared_ptr<SharedRecapState> self = shared_from_this();
    const QString token = this->token();
    TaskHandle::start([self, commentID, token](CancelToken) -> QCoro::Task<void> {
        std::optional<QString> failure;
        try {
            auto deleting = Discussion::deleteComment(self->m_id, commentID, token);
            co_await std::move(deleting);
        } catch (...) {
            failure = accountFailureText();
        }
        if (failure) {
            self->setProblem(failure);
            co_return;
        }
        // The comment leaves the local thread only after the server has deleted it; on failure it
        // stays and the problem is set.
        if (self->m_thread) {
            Discussion::Thread thread = *self->m_thread;
            std::erase_if(thread.comments, [&](const Discussion::Comment &c) { return c.id == commentID; });
            self->setThread(std::move(thread));
        }
    });
}

} // namespace doduvadiv
