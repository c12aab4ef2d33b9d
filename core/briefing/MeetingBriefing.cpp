/*
 * Holds the logic of a stored meeting briefing: matching it to a calendar event, reading its
 * Markdown text back into labelled sections, and converting it to and from JSON. The parser in
 * sections() is the base for notificationParts() and preview(), which both rely on its promise
 * that a returned section has at least one item. Nothing parsed is cached, so each call reads the
 * text again.
 */
#include "briefing/MeetingBriefing.h"

#include "base/JSON.h"
#include "base/Text.h"
#include "briefing/Briefer.h"
#include "calendar/UpcomingMeeting.h"
#include "records/RecordJSON.h"

#include <QRegularExpression>
#include <cstdlib>

namespace doduvadiv {

namespace {

// The first section whose lower-cased label starts with `prefix`.
const MeetingBriefing::Section *labelled(const std::vector<MeetingBriefing::Section> &sections, const QString &prefix) {
    // Only the label is lower-cased, so `prefix` must already be lower case. The result points
    // into `sections` and is valid only while that vector lives unchanged; nullptr means no match.
    for (const MeetingBriefing::Section &s : sections)
        if (s.label.toLower().startsWith(prefix))
            return &s;
    return nullptr;
}

} // namespace

bool MeetingBriefing::isFor(const UpcomingMeeting &event) const {
    // A matching identifier is enough by itself, so a meeting that was moved or renamed still
    // finds its briefing.
    if (event.id == id)
        return true;
    // The limit is exclusive: starts 59,999 ms apart can match, 60,000 ms apart cannot. The
    // absolute value makes the direction of the shift irrelevant, and an invalid date on either
    // side rules out a match by title.
    if (!event.start.isValid() || !start.isValid() || std::llabs(event.start.msecsTo(start)) >= 60'000)
        return false;
    return Text::trimmedBlanks(event.title).compare(Text::trimmedBlanks(title), Qt::CaseInsensitive) == 0;
}

// Works in two passes: the first sorts lines into sections, the second strips source brackets and
// drops whatever is then empty. Text such as "Who: Anna, PM" followed by "- Tom" gives one section
// "Who" with the items "Anna, PM" and "Tom".
std::vector<MeetingBriefing::Section> MeetingBriefing::sections() const {
    static const QRegularExpression bullet(QStringLiteral("^[-*•]\\s*"));
    static const QRegularExpression bracketed(QStringLiteral("\\s*\\[[^\\]]*\\]"));
    std::vector<Section> out;
    // Items that come before the first label land in a section with an empty label instead of
    // being lost.
    auto append = [&out](const QString &item) {
        if (out.empty())
            out.push_back({});
        out.back().items << item;
    };
    for (QString line : Briefer::clean(text).split(QLatin1Char('\n'))) {
        // Bold marks must go before the bullet test, or "**Who:**" would match as a bullet because
        // of its leading asterisk.
        line = Text::trimmedBlanks(line.remove(QStringLiteral("**")));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Bullets are tested before labels, so "- Anna: design lead" stays an item and does not
        // open a section called "Anna".
        if (const QRegularExpressionMatch m = bullet.match(line); m.hasMatch()) {
            append(line.mid(m.capturedEnd()));
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A colon far into a line is taken as ordinary prose: with more than 24 characters before
        // it, the whole line becomes an item of the current section.
        if (colon >= 0 && Text::characterCount(line.left(colon)) <= 24) {
            Section section{Text::trimmedBlanks(line.left(colon)), {}};
            const QString first = Text::trimmedBlanks(line.mid(colon + 1));
            if (!first.isEmpty())
                section.items << first;
            out.push_back(std::move(section));
            continue;
        }
        append(line);
    }
    std::vector<Section> kept;
    for (Section &s : out) {
        QStringList items;
        for (QString item : s.items) {
            // "Ship the beta [Jira AB-1]" becomes "Ship the beta". An item that was only a bracket
            // ends up empty and is dropped.
            item = Text::trimmed(item.remove(bracketed));
            if (!item.isEmpty() && !Briefer::isNothing(item))
                items << item;
        }
        // Skipping sections without items is what lets the callers use items.first() unchecked.
        if (!items.isEmpty())
            kept.push_back({s.label, items});
    }
    return kept;
}

MeetingBriefing::NotificationParts MeetingBriefing::notificationParts() const {
    const std::vector<Section> all = sections();
    NotificationParts parts;
    if (const Section *who = labelled(all, QStringLiteral("who"))) {
        static const QRegularExpression cut(QStringLiteral("[:,(—–]"));
        // Each item yields at most one name, the first word before any cut character: "Anna Lee
        // (PM)" gives "Anna", and "3 others" gives nothing because it starts with a digit.
        for (const QString &item : who->items) {
            QString head = item;
            if (const qsizetype at = head.indexOf(cut); at >= 0)
                head.truncate(at);
            const QString word = Text::trimmedBlanks(head).section(QLatin1Char(' '), 0, 0);
            if (!word.isEmpty() && word.at(0).isLetter())
                parts.names << word;
            if (parts.names.size() == 3)
                break;
        }
    }
    if (const Section *owe = labelled(all, QStringLiteral("you owe")))
        parts.owe = owe->items.first();
    // The three sections are alternatives in order of preference, so a later one is read only when
    // the earlier ones are absent.
    if (const Section *ready = labelled(all, QStringLiteral("be ready")))
        parts.ready = ready->items.first();
    else if (const Section *likely = labelled(all, QStringLiteral("likely question")))
        parts.ready = likely->items.first();
    else if (const Section *topics = labelled(all, QStringLiteral("might come up"))) {
        // The topics are split at commas and a stray "and" is dropped. Five pieces a to e become
        // "a, b, c, d…", the ellipsis marking that some were cut.
        QStringList pieces;
        for (const QString &item : topics->items)
            for (const QString &piece : item.split(QLatin1Char(','))) {
                const QString t = Text::trimmedPunctuation(piece);
                if (!t.isEmpty() && t.compare(QStringLiteral("and"), Qt::CaseInsensitive) != 0)
                    pieces << t;
            }
        if (!pieces.isEmpty())
            parts.ready = pieces.mid(0, 4).join(QStringLiteral(", ")) + (pieces.size() > 4 ? QStringLiteral("…") : QString());
    }
    if (const Section *last = labelled(all, QStringLiteral("last time")))
        parts.lastTime = last->items.first();
    return parts;
}

QString MeetingBriefing::preview() const {
    const std::vector<Section> all = sections();
    return all.empty() ? QString() : all.front().items.first();
}

// The source brackets requested here are the ones sections() strips again, so they stay in the
// stored text but not in notifications.
QString MeetingBriefing::refinePrompt(const QString &draft, const QString &title) {
    return QStringLiteral("Below is a briefing for the meeting \"") + title +
           QStringLiteral("\", written from past meetings and tasks only. Search the user's connected work tools for "
                          "the one or two most important things it's missing (open tickets, recent decisions, what "
                          "the attendees have been working on). Then reply with the full briefing, improved, in the "
                          "same format and length (at most 180 words, same sections). Keep everything that's right. "
                          "Name new sources in brackets. Nothing invented. If the search adds nothing, reply with the "
                          "briefing unchanged.\n\nBRIEFING:\n") +
           draft;
}

// The key names must stay the same as in toJson(); renaming one on a single side would make saved
// briefings fail to load or lose an optional value.
MeetingBriefing MeetingBriefing::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("MeetingBriefing"));
    MeetingBriefing b;
    b.id = r.string(QStringLiteral("id"));
    b.title = r.string(QStringLiteral("title"));
    b.start = r.date(QStringLiteral("start"));
    b.attendees = r.stringList(QStringLiteral("attendees"));
    b.text = r.string(QStringLiteral("text"));
    b.createdAt = r.date(QStringLiteral("createdAt"));
    b.notified = r.boolean(QStringLiteral("notified"));
    b.quiz = r.optionalList<Quiz::Question>(QStringLiteral("quiz"));
    b.talkingPoints = r.optionalString(QStringLiteral("talkingPoints"));
    b.talkingPointsAt = r.optionalDate(QStringLiteral("talkingPointsAt"));
    b.sources = r.optionalStringList(QStringLiteral("sources"));
    b.signature = r.optionalString(QStringLiteral("signature"));
    b.refreshes = r.optionalInteger(QStringLiteral("refreshes"));
    b.deckID = RecordJSON::optionalUUID(r, QStringLiteral("deckID"));
    return b;
}

QJsonObject MeetingBriefing::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("start"), JSON::formatDate(start)},
                  {QStringLiteral("attendees"), QJsonArray::fromStringList(attendees)},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("createdAt"), JSON::formatDate(createdAt)},
                  {QStringLiteral("notified"), notified}};
    JSON::insertOptional(o, QStringLiteral("quiz"), quiz);
    JSON::insertOptional(o, QStringLiteral("talkingPoints"), talkingPoints);
    JSON::insertOptional(o, QStringLiteral("talkingPointsAt"), talkingPointsAt);
    JSON::insertOptional(o, QStringLiteral("sources"), sources);
    JSON::insertOptional(o, QStringLiteral("signature"), signature);
    JSON::insertOptional(o, QStringLiteral("refreshes"), refreshes);
    JSON::insertOptional(o, QStringLiteral("deckID"), deckID);
    return o;
}

} // namespace doduvadiv
