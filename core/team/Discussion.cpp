/*
 * Reads and changes the discussion of a shared recap, and finds the people a comment mentions. The
 * request functions build a path, send it through AccountClient::call() and, where a result is
 * wanted, decode the reply into the record types, whose toJson() writes the same keys back. The
 * inbox and the assigned items can also be fetched as raw bytes and decoded in a separate step.
 * mentions() works on text alone and sends nothing; its result has the form that comment() and
 * edit() take as their list of mentions.
 */
#include "team/Discussion.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "base/Text.h"
#include "team/AccountClient.h"
#include "team/Replies.h"

#include <QJsonArray>

#include <algorithm>

namespace doduvadiv::Discussion {

namespace {
// Indexed by Notice::Kind, so the order must be that of the enumerators: Mention is 0 and Done is
// 3. A new kind needs its text here and a higher loop bound in noticeKindFrom().
const char *const noticeKindTexts[] = {"mention", "comment", "assign", "done"};

// Only `share` is encoded here. `rest` goes in as it is, since it may hold slashes of its own, so
// a caller must pass identifiers inside it through segment() first. Share "a/b" with "comments"
// gives "shares/a%2Fb/comments".
QString sharePath(const QString &share, const QString &rest) {
    return QStringLiteral("shares/") + AccountClient::segment(share) + u'/' + rest;
}

QJsonArray personArray(const std::vector<Teams::Person> &people) {
    QJsonArray a;
    for (const Teams::Person &p : people)
        a.append(p.toJson());
    return a;
}

template <typename Object>
std::vector<Teams::Person> peopleIn(const JSON::BasicReader<Object> &r, const QString &key) {
    std::vector<Teams::Person> people;
    for (const auto &v : r.array(key)) {
        // One entry that is not an object fails the whole list instead of being skipped.
        if (!v.isObject())
            r.fail(key, QStringLiteral("holds a non-object"));
        people.push_back(Teams::Person::fromJson(v.toObject()));
    }
    return people;
}
} // namespace

// Accepts stamps with or without fractional seconds. The text itself is kept in the record, so
// toJson() writes back exactly what was read.
std::optional<QDateTime> Comment::createdDate() const { return AccountClient::dateOf(created); }

QJsonObject Comment::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("author"), author.toJson()},
                  {QStringLiteral("body"), body},
                  {QStringLiteral("mentions"), QJsonArray::fromStringList(mentions)},
                  {QStringLiteral("created"), created},
                  {QStringLiteral("mine"), mine},
                  {QStringLiteral("canDelete"), canDelete}};
    JSON::insertOptional(o, QStringLiteral("edited"), edited);
    return o;
}

template <typename Object> Comment Comment::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Comment"));
    // The values fill the members in the order of their declaration. Several neighbours share a
    // type, such as `mine` and `canDelete`, so a swap here or in the struct would still compile
    // and mix them up.
    return {r.string(QStringLiteral("id")),
            Teams::Person::fromJson(r.object(QStringLiteral("author"))),
            r.string(QStringLiteral("body")),
            r.stringList(QStringLiteral("mentions")),
            r.string(QStringLiteral("created")),
            r.optionalString(QStringLiteral("edited")),
            r.boolean(QStringLiteral("mine")),
            r.boolean(QStringLiteral("canDelete"))};
}

QJsonObject Assignment::toJson() const {
    return {{QStringLiteral("item"), item},
            {QStringLiteral("assignee"), assignee.toJson()},
            {QStringLiteral("assignedBy"), assignedBy.toJson()},
            {QStringLiteral("done"), done}};
}

template <typename Object> Assignment Assignment::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Assignment"));
    // The assignee comes before the assigner, as in the struct; both are Persons, so the compiler
    // would not notice an exchange.
    return {r.string(QStringLiteral("item")), Teams::Person::fromJson(r.object(QStringLiteral("assignee"))),
            Teams::Person::fromJson(r.object(QStringLiteral("assignedBy"))), r.boolean(QStringLiteral("done"))};
}

std::optional<Assignment> Thread::assignment(const QString &item) const {
    // Returns a copy of the first match, so changing it leaves the thread as it was.
    for (const Assignment &a : assignments)
        if (a.item == item)
            return a;
    return std::nullopt;
}

QJsonObject Thread::toJson() const {
    QJsonArray c, a;
    for (const Comment &x : comments)
        c.append(x.toJson());
    for (const Assignment &x : assignments)
        a.append(x.toJson());
    return {{QStringLiteral("comments"), c}, {QStringLiteral("assignments"), a},
            {QStringLiteral("people"), personArray(people)}};
}

template <typename Object> Thread Thread::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Thread"));
    // The word `template` is needed because the type of `r` depends on Object; without it "<"
    // would be read as less-than.
    return {r.template list<Comment>(QStringLiteral("comments")), r.template list<Assignment>(QStringLiteral("assignments")),
            peopleIn(r, QStringLiteral("people"))};
}

QJsonObject Assigned::toJson() const {
    QJsonObject o{{QStringLiteral("shareId"), shareId},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("item"), item},
                  {QStringLiteral("done"), done},
                  {QStringLiteral("assignedBy"), assignedBy.toJson()}};
    JSON::insertOptional(o, QStringLiteral("workspace"), workspace);
    return o;
}

template <typename Object> Assigned Assigned::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Assigned"));
    // `workspace` is third here, following the struct, although toJson() inserts it last.
    return {r.string(QStringLiteral("shareId")),   r.string(QStringLiteral("title")),
            r.optionalString(QStringLiteral("workspace")), r.string(QStringLiteral("item")),
            r.boolean(QStringLiteral("done")),     Teams::Person::fromJson(r.object(QStringLiteral("assignedBy")))};
}

// The array is indexed without a range check, so `kind` must be one of the four enumerators.
QString rawValue(Notice::Kind kind) { return QLatin1String(noticeKindTexts[int(kind)]); }

// The reverse of rawValue(). The comparison is exact: "done" gives Kind::Done, index 3, while
// "Done" gives none.
std::optional<Notice::Kind> noticeKindFrom(QStringView raw) {
    for (int i = 0; i < 4; ++i)
        if (raw == QLatin1String(noticeKindTexts[i]))
            return Notice::Kind(i);
    return std::nullopt;
}

std::optional<QDateTime> Notice::createdDate() const { return AccountClient::dateOf(created); }

QJsonObject Notice::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("kind"), rawValue(kind)},
                  {QStringLiteral("shareId"), shareId},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("actor"), actor.toJson()},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("created"), created},
                  {QStringLiteral("read"), read}};
    JSON::insertOptional(o, QStringLiteral("workspace"), workspace);
    return o;
}

template <typename Object> Notice Notice::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Notice"));
    const std::optional<Kind> kind = noticeKindFrom(r.string(QStringLiteral("kind")));
    // The dereference of `kind` below relies on r.fail() throwing and not returning.
    if (!kind)
        r.fail(QStringLiteral("kind"), QStringLiteral("is not a notice kind"));
    return {r.string(QStringLiteral("id")),
            *kind,
            r.string(QStringLiteral("shareId")),
            r.string(QStringLiteral("title")),
            r.optionalString(QStringLiteral("workspace")),
            Teams::Person::fromJson(r.object(QStringLiteral("actor"))),
            r.string(QStringLiteral("text")),
            r.string(QStringLiteral("created")),
            r.boolean(QStringLiteral("read"))};
}

QJsonObject Inbox::toJson() const {
    QJsonArray a;
    for (const Notice &n : notifications)
        a.append(n.toJson());
    // `unread` is written as stored, not counted from the notices, so code that changes a notice's
    // `read` must adjust it too.
    return {{QStringLiteral("notifications"), a}, {QStringLiteral("unread"), unread}, {QStringLiteral("emails"), emails}};
}

template <typename Object> Inbox Inbox::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Inbox"));
    return {r.template list<Notice>(QStringLiteral("notifications")), r.integer(QStringLiteral("unread")),
            r.boolean(QStringLiteral("emails"))};
}

// Parse and decode share one expression, so no other parse on this thread can come between them
// and invalidate the root.
Inbox Inbox::fromReply(const QByteArray &bytes) { return fromJson(AccountClient::replyRoot(bytes)); }

QCoro::Task<Thread> thread(QString share, QString token) {
    auto sending = AccountClient::call(sharePath(share, QStringLiteral("discussion")), token);
    const QByteArray reply = co_await std::move(sending);
    co_return Thread::fromJson(AccountClient::replyRoot(reply));
}

QCoro::Task<Comment> comment(QString share, QString body, QStringList mentions, QString token) {
    // Shows who is mentioned as a separate list; the addresses are not derived from `body` here,
    // so the caller has to supply them.
    const QJsonObject fields{{QStringLiteral("body"), body}, {QStringLiteral("mentions"), QJsonArray::fromStringList(mentions)}};
    auto sending = AccountClient::call(sharePath(share, QStringLiteral("comments")), token, fields);
    const QByteArray reply = co_await std::move(sending);
    co_return Comment::fromJson(AccountClient::replyRoot(reply));
}

QCoro::Task<Comment> edit(QString share, QString comment, QString body, QStringList mentions, QString token) {
    const QJsonObject fields{{QStringLiteral("body"), body}, {QStringLiteral("mentions"), QJsonArray::fromStringList(mentions)}};
    // Just the identifier is encoded; the slashes around it must stay separators, as in
    // "shares/s1/comments/c2/edit". An empty `comment` leaves "comments//edit", which call()
    // refuses before sending.
    auto sending = AccountClient::call(
        sharePath(share, QStringLiteral("comments/") + AccountClient::segment(comment) + QStringLiteral("/edit")), token,
        fields);
    const QByteArray reply = co_await std::move(sending);
    co_return Comment::fromJson(AccountClient::replyRoot(reply));
}

QCoro::Task<void> deleteComment(QString share, QString comment, QString token) {
    // The empty object turns the request into a POST, as call() would send a GET without a body.
    auto sending = AccountClient::call(
        sharePath(share, QStringLiteral("comments/") + AccountClient::segment(comment) + QStringLiteral("/delete")), token,
        QJsonObject());
    co_await std::move(sending);
}

QCoro::Task<AssignReply> assign(QString share, QString item, std::optional<QString> to, QString token) {
    // With `to` none the "email" key is still sent, holding null, so removal is stated outright
    // and not by a missing key.
    const QJsonObject fields{{QStringLiteral("item"), item},
                             {QStringLiteral("email"), to ? QJsonValue(*to) : QJsonValue(QJsonValue::Null)}};
    auto sending = AccountClient::call(sharePath(share, QStringLiteral("assign")), token, fields);
    // Awaited outside the try block, so a failed request still reaches the caller; only trouble
    // with reading the reply is swallowed.
    const QByteArray reply = co_await std::move(sending);
    if (reply.isEmpty())
        co_return AssignReply();
    // Whatever cannot be read is disregarded: the assignment itself was made.
    try {
        const JSON::BasicReader<JSON::SimdObject> r(AccountClient::replyRoot(reply), QStringLiteral("AssignReply"));
        // Both fields are read into one value, so a DecodeError from either drops the other as
        // well. Missing rules simply give an empty list.
        co_return AssignReply{r.template optionalList<TeamTools::Rule>(QStringLiteral("memberRules")).value_or(
                                  std::vector<TeamTools::Rule>()),
                              r.optionalString(QStringLiteral("workspace"))};
    } catch (const DecodeError &) {
        co_return AssignReply();
    }
}

QCoro::Task<void> setDone(QString share, QString item, bool done, QString token) {
    // Sends the wanted state and not a toggle, so repeating the call asks for the same result.
    auto sending = AccountClient::call(sharePath(share, QStringLiteral("done")), token,
                                       QJsonObject{{QStringLiteral("item"), item}, {QStringLiteral("done"), done}});
    co_await std::move(sending);
}

QCoro::Task<std::vector<Assigned>> assigned(QString token) {
    auto sending = assignedReply(std::move(token));
    const QByteArray reply = co_await std::move(sending);
    co_return assignedIn(reply);
}

// Not a coroutine itself: it hands back the task of call(), whose by-value parameter takes over
// the token.
QCoro::Task<QByteArray> assignedReply(QString token) {
    return AccountClient::call(QStringLiteral("assignments"), std::move(token));
}

std::vector<Assigned> assignedIn(const QByteArray &reply) {
    return AccountClient::listIn<Assigned>(reply, QStringLiteral("assignments"), QStringLiteral("Assignments"));
}

QCoro::Task<Inbox> inbox(QString token) {
    auto sending = inboxReply(std::move(token));
    const QByteArray reply = co_await std::move(sending);
    // Decoded right after the await, with no suspension before the records hold their own strings.
    co_return Inbox::fromReply(reply);
}

QCoro::Task<QByteArray> inboxReply(QString token) {
    return AccountClient::call(QStringLiteral("notifications"), std::move(token));
}

QCoro::Task<void> markRead(std::optional<QStringList> ids, QString token) {
    QJsonObject fields;
    // None leaves out "ids" and sends "{}", which stands for all notices. An empty list sends an
    // empty array, a different request, so the two must not be merged.
    if (ids)
        fields.insert(QStringLiteral("ids"), QJsonArray::fromStringList(*ids));
    auto sending = AccountClient::call(QStringLiteral("notifications/read"), token, fields);
    co_await std::move(sending);
}

QCoro::Task<void> setEmails(bool emails, QString token) {
    auto sending =
        AccountClient::call(QStringLiteral("notifications/settings"), token, QJsonObject{{QStringLiteral("emails"), emails}});
    co_await std::move(sending);
}

// Builds up to two handles per person, from the name and from the address, then searches the text
// for each, longest first. A found place is claimed so that a shorter handle cannot match inside
// it. With Ann and Ann Lee, "@Ann Lee hi @ann" gives Ann Lee for characters 0 to 8 and Ann for 12
// to 16; "@ann" at 0 is dropped because it overlaps. The result follows the order of the handles,
// not that of the text.
QStringList mentions(const QString &text, const std::vector<Teams::Person> &people) {
    // Lower-cased without the locale, and composed, so that canonically
    // equivalent spellings of a name meet.
    const QString lower = text.toLower().normalized(QString::NormalizationForm_C);
    if (people.empty() || !lower.contains(u'@'))
        return {};
    struct Candidate {
        QString needle; // "@" + handle
        // Used for sorting only. Positions in the text are in UTF-16 units and use needle.size(),
        // which can differ from this count.
        qsizetype length; // the handle's user-perceived characters
        bool isName;
        // Points into `people`, which stays unchanged during the call, so the addresses need no
        // copying.
        const QString *email;
    };
    std::vector<Candidate> candidates;
    for (const Teams::Person &person : people) {
        // An empty name would make the needle a bare "@", which matches wherever no letter or
        // digit follows it.
        if (!person.name.isEmpty()) {
            const QString handle = person.name.toLower().normalized(QString::NormalizationForm_C);
            candidates.push_back({u'@' + handle, Text::characterCount(handle), true, &person.email});
        }
        if (!person.email.isEmpty()) {
            // Empty parts are skipped, so an address of only "@" yields no piece and the check
            // below keeps first() from running on an empty list.
            const QStringList pieces = person.email.split(u'@', Qt::SkipEmptyParts);
            if (!pieces.isEmpty()) {
                const QString handle = pieces.first().toLower().normalized(QString::NormalizationForm_C);
                candidates.push_back({u'@' + handle, Text::characterCount(handle), false, &person.email});
            }
        }
    }
    // At equal length a name beats an address handle. The sort is stable, so of two people with
    // the same name the earlier one claims the places and the later one gets none.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.length != b.length)
            return a.length > b.length;
        return a.isName && !b.isName;
    });

    // The code point right after a match, read whole across a surrogate pair;
    // a space at the end of the text.
    const auto endsWord = [&lower](qsizetype at) {
        if (at >= lower.size())
            return true;
        // Letters outside the basic plane take two units. Judged alone, the first unit is no
        // letter, and a handle would wrongly seem to end there.
        char32_t c = lower.at(at).unicode();
        if (QChar::isHighSurrogate(c) && at + 1 < lower.size() && lower.at(at + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(lower.at(at), lower.at(at + 1));
        // Punctuation ends a handle, so "@ann-marie" and "@ann_b" both mention "ann", while
        // "@anna" does not.
        return !QChar::isLetterOrNumber(c);
    };
    // Half-open ranges in `lower`, not in `text`: lower-casing and composing can change the
    // length, so these positions must not be used on the original.
    std::vector<std::pair<qsizetype, qsizetype>> claimed;
    QStringList result;
    for (const Candidate &c : candidates) {
        // `continue` still runs the step, which moves past the needle, so a rejected match cannot
        // be found again and the loop ends.
        for (qsizetype at = lower.indexOf(c.needle); at >= 0; at = lower.indexOf(c.needle, at + c.needle.size())) {
            const qsizetype end = at + c.needle.size();
            if (!endsWord(end))
                continue;
            // With 0 to 8 claimed, a match at 0 to 4 overlaps, since 0 < 8 and 0 < 4. One at 8 to
            // 12 does not, since 8 < 8 is false.
            const bool overlaps = std::any_of(claimed.begin(), claimed.end(),
                                              [&](const auto &s) { return at < s.second && s.first < end; });
            if (overlaps)
                continue;
            claimed.emplace_back(at, end);
            // A person can match by name and by address, or several times over; the address is
            // still listed once.
            if (!result.contains(*c.email))
                result.append(*c.email);
        }
    }
    return result;
}

// Read from the records of our own tests and stores, and straight from reply bytes.
template Comment Comment::fromJson(const QJsonObject &);
template Comment Comment::fromJson(const JSON::SimdObject &);
// Each record needs its line for both argument types, because the template bodies are in this file
// and other files can only link to what is instantiated here.
template Assignment Assignment::fromJson(const QJsonObject &);
template Assignment Assignment::fromJson(const JSON::SimdObject &);
template Thread Thread::fromJson(const QJsonObject &);
template Thread Thread::fromJson(const JSON::SimdObject &);
template Assigned Assigned::fromJson(const QJsonObject &);
template Assigned Assigned::fromJson(const JSON::SimdObject &);
template Notice Notice::fromJson(const QJsonObject &);
template Notice Notice::fromJson(const JSON::SimdObject &);
template Inbox Inbox::fromJson(const QJsonObject &);
template Inbox Inbox::fromJson(const JSON::SimdObject &);

} // namespace doduvadiv::Discussion
