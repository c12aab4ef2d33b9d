/*
 * Reads, tidies and selects the dated commitments stored in recaps. Both the tidied list and the
 * upcoming list put dates through one strict parser and drop what it rejects. Tidying works within
 * one list, while the upcoming selection gathers across meetings, keeps the newest mention of each
 * commitment, and only then applies the date window and the hidden ids. JSON reading takes the
 * text as it comes and leaves the checking to those steps.
 */
#include "records/Deadline.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "records/MeetingRecord.h"
#include "base/Text.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace doduvadiv {

std::optional<QDateTime> Deadline::dateFrom(const QString &text) {
    // The whole text has to match, so "2026-3-5" passes and "2026-03-05 noon" does not. This also
    // guarantees the three parts that are indexed after the split.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{1,2}-\\d{1,2}")));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('-'));
    const QDate d(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    // The shape alone admits days that do not exist, such as 2026-02-30.
    if (!d.isValid())
        return std::nullopt;
    return d.startOfDay();
}

QString Deadline::day(const QDateTime &date) { return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

std::optional<QDateTime> Deadline::due() const { return dateFrom(date); }

// Lower-cases on its own, because kind may still be in any case when it has not been through
// clean.
bool Deadline::isCustomer() const { return kind && kind->toLower() == QLatin1String("customer"); }

std::vector<Deadline> Deadline::clean(const std::vector<Deadline> &deadlines) {
    std::vector<Deadline> out;
    QSet<QString> seen;
    for (const Deadline &d : deadlines) {
        Deadline c;
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        c.what = d.what.split(spaces, Qt::SkipEmptyParts).join(QLatin1Char(' '));
        c.date = Text::trimmedBlanks(d.date);
        if (c.what.isEmpty() || !dateFrom(c.date))
            continue;
        // The same words on two different days stay two entries. Among equal keys the first one
        // wins, with its own who and kind.
        const QString key = Text::normalizedKey(c.what) + c.date;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (d.who) {
            const QString who = Text::trimmedBlanks(*d.who);
            if (!who.isEmpty())
                c.who = who;
        }
        if (d.kind)
            c.kind = d.kind->toLower();
        out.push_back(std::move(c));
    }
    return out;
}

QString Deadline::Item::id() const {
    // The date is part of the id, so hiding an item does not hide the same commitment once it
    // moves to another day.
    return Text::normalizedKey(deadline.what) + QLatin1Char('|') + deadline.date;
}

std::vector<Deadline::Item> Deadline::upcoming(const std::vector<MeetingRecord> &meetings, const QDateTime &now,
                                               int days, int overdueDays, const QSet<QString> &hidden,
                                               const QTimeZone &zone) {
    const QDate today = now.toTimeZone(zone).date();
    const QDateTime from = today.addDays(-overdueDays).startOfDay(zone);
    const QDateTime to = today.addDays(days).startOfDay(zone);
    if (!from.isValid() || !to.isValid())
        return {};

    struct Latest {
        Item item;
        QDateTime mentionedAt;
    };
    QHash<QString, Latest> latest; // normalised `what` → its newest mention
    for (const MeetingRecord &m : meetings) {
        if (m.app == QLatin1String("sample") || !m.summary || !m.summary->deadlines)
            continue;
        for (const Deadline &d : *m.summary->deadlines) {
            const auto due = dateFrom(d.date);
            if (!due)
                continue;
            const QString key = Text::normalizedKey(d.what);
            const auto known = latest.constFind(key);
            // Equal start times keep the mention met first.
            if (known != latest.cend() && known->mentionedAt >= m.startedAt)
                continue;
            latest.insert(key, Latest{Item{d, *due, m.id, m.displayTitle()}, m.startedAt});
        }
    }
    std::vector<Item> out;
    // The window is tested only after the newest mention is known. A deadline moved from this
    // Friday to a day past the window thus leaves the list; filtering earlier would bring back its
    // old date.
    for (const Latest &l : latest)
        if (l.item.due >= from && l.item.due <= to && !hidden.contains(l.item.id()))
            out.push_back(l.item);
    // QHash has no fixed order, so equal due days are ordered by their text to give a stable list.
    std::sort(out.begin(), out.end(), [](const Item &a, const Item &b) {
        if (a.due != b.due)
            return a.due < b.due;
        return a.deadline.what < b.deadline.what;
    });
    return out;
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> Deadline readDeadline(const Object &o) {
    Deadline d;
    d.what = JSON::lenientString(o, QStringLiteral("what"));
    d.date = JSON::lenientString(o, QStringLiteral("date"));
    d.kind = JSON::lenientOptionalString(o, QStringLiteral("kind"));
    d.who = JSON::lenientOptionalString(o, QStringLiteral("who"));
    return d;
}
} // namespace

Deadline Deadline::fromJson(const QJsonObject &o) { return readDeadline(o); }

Deadline Deadline::fromJson(const JSON::SimdObject &o) { return readDeadline(o); }

QJsonObject Deadline::toJson() const {
    QJsonObject o{{QStringLiteral("what"), what}, {QStringLiteral("date"), date}};
    JSON::insertOptional(o, QStringLiteral("kind"), kind);
    JSON::insertOptional(o, QStringLiteral("who"), who);
    return o;
}

} // namespace doduvadiv
