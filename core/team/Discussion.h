#pragma once

#include "team/Teams.h"
#include "team/TeamTools.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace doduvadiv {

namespace JSON {
class SimdObject;
}

// Team members talking about a shared recap on the account server: comments
// with mentions, assigned action items, done marks and the user's inbox of
// notices. Stateless; any thread.
namespace Discussion {

struct Comment {
    QString id;
    Teams::Person author;
    QString body;
    QStringList mentions; // e-mail addresses
    QString created;
    std::optional<QString> edited;
    bool mine = false;
    bool canDelete = false;
    std::optional<QDateTime> createdDate() const;
    QJsonObject toJson() const;
    template <typename Object> static Comment fromJson(const Object &object);
    bool operator==(const Comment &) const = default;
};

struct Assignment {
    QString item;
    Teams::Person assignee;
    Teams::Person assignedBy;
    bool done = false;
    QJsonObject toJson() const;
    template <typename Object> static Assignment fromJson(const Object &object);
    bool operator==(const Assignment &) const = default;
};

struct Thread {
    std::vector<Comment> comments;
    std::vector<Assignment> assignments;
    std::vector<Teams::Person> people;
    // The first assignment of exactly this item text (case and blanks count).
    std::optional<Assignment> assignment(const QString &item) const;
    QJsonObject toJson() const;
    template <typename Object> static Thread fromJson(const Object &object);
    bool operator==(const Thread &) const = default;
};

// An action item of some shared recap, assigned to the signed-in user.
struct Assigned {
    QString shareId;
    QString title;
    std::optional<QString> workspace;
    QString item;
    bool done = false;
    Teams::Person assignedBy;
    QString id() const { return shareId + u'\n' + item; }
    QJsonObject toJson() const;
    template <typename Object> static Assigned fromJson(const Object &object);
    bool operator==(const Assigned &) const = default;
};

struct Notice {
    enum class Kind { Mention, Comment, Assign, Done };
    QString id;
    Kind kind = Kind::Comment;
    QString shareId;
    QString title;
    std::optional<QString> workspace;
    Teams::Person actor;
    QString text;
    QString created;
    bool read = false;
    std::optional<QDateTime> createdDate() const;
    QJsonObject toJson() const;
    template <typename Object> static Notice fromJson(const Object &object); // an unknown kind fails
    bool operator==(const Notice &) const = default;
};
QString rawValue(Notice::Kind kind);
std::optional<Notice::Kind> noticeKindFrom(QStringView raw);

struct Inbox {
    std::vector<Notice> notifications;
    qint64 unread = 0;
    bool emails = false;
    QJsonObject toJson() const;
    template <typename Object> static Inbox fromJson(const Object &object);
    static Inbox fromReply(const QByteArray &bytes);
    bool operator==(const Inbox &) const = default;
};

// The member rules an assignment hands this computer, with their workspace.
struct AssignReply {
    std::vector<TeamTools::Rule> rules;
    std::optional<QString> workspace;
};

QCoro::Task<Thread> thread(QString share, QString token);
QCoro::Task<Comment> comment(QString share, QString body, QStringList mentions, QString token);
QCoro::Task<Comment> edit(QString share, QString comment, QString body, QStringList mentions, QString token);
QCoro::Task<void> deleteComment(QString share, QString comment, QString token);
// `to` none removes the assignment. An empty or unreadable reply gives no rules.
QCoro::Task<AssignReply> assign(QString share, QString item, std::optional<QString> to, QString token);
QCoro::Task<void> setDone(QString share, QString item, bool done, QString token);
QCoro::Task<std::vector<Assigned>> assigned(QString token);
QCoro::Task<Inbox> inbox(QString token);
// The same two in two steps: the reply as it came, then what it holds. A
// caller that holds what an equal reply gave need not decode it again.
QCoro::Task<QByteArray> assignedReply(QString token);
std::vector<Assigned> assignedIn(const QByteArray &reply);
QCoro::Task<QByteArray> inboxReply(QString token);
// `ids` none marks every notice read.
QCoro::Task<void> markRead(std::optional<QStringList> ids, QString token);
QCoro::Task<void> setEmails(bool emails, QString token);

// The e-mail addresses a comment mentions ("@" + a person's name or the part
// of their address before "@", any letter case, not followed by a letter or
// digit), each once, longer handles first.
QStringList mentions(const QString &text, const std::vector<Teams::Person> &people);

} // namespace Discussion

} // namespace doduvadiv
