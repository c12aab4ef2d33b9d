/*
 * Works out list filtering, selection moves, an artifact's source meeting and the texts for
 * headers, exports and links, with no state kept between calls. items() puts each artifact through
 * listed(); source() tries the recorded meeting id, then hands case-folded text to
 * sourceByTitle(); exportContent() goes through html() unless Markdown is asked for. Meetings are
 * returned as indexes, so a result is good only for the same, unchanged vector. canvasMeta()
 * writes the meeting links that canvasLink() reads back, so the two must keep one format.
 */
#include "model/workspace/ArchiveRules.h"

#include "base/DateStyle.h"
#include "base/Text.h"
#include "markup/MarkdownHTML.h"

#include <QRegularExpression>

namespace doduvadiv::ArchiveRules {

namespace {

// Shorter titles are too likely to turn up in unrelated text: "Standup" (7) is skipped, "Planning"
// (8) counts.
constexpr qsizetype minimumSourceTitle = 8;

// Blank for the rules that trim "spaces and tabs" only.
bool isBlankLine(QStringView line) {
    // An empty line falls through the loop and is blank; a carriage return is not.
    for (QChar c : line)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    return true;
}

} // namespace

bool listed(const ArchiveItem &item, const std::optional<QString> &space, const QString &search) {
    // Both sides are optionals, so an artifact without a space is hidden while a space filter is
    // set.
    if (space && item.spaceID != space)
        return false;
    return search.isEmpty() || item.title.contains(search, Qt::CaseInsensitive) ||
           item.markdown.contains(search, Qt::CaseInsensitive);
}

std::vector<ArchiveItem> items(const std::vector<ArchiveItem> &archive, const std::optional<QString> &space,
                               const QString &search) {
    std::vector<ArchiveItem> out;
    for (const ArchiveItem &item : archive)
        if (listed(item, space, search))
            out.push_back(item);
    return out;
}

std::optional<QString> step(const QStringList &listed, const std::optional<QString> &selection, int delta) {
    if (listed.isEmpty())
        return std::nullopt;
    qsizetype current = selection ? listed.indexOf(*selection) : -1;
    // Start just outside the list when nothing listed is selected: with three ids, down goes from
    // -1 to 0 and up from 3 to 2.
    if (current < 0)
        current = delta > 0 ? -1 : listed.size();
    // The empty list has returned above, so the upper bound is never below the lower one, which
    // std::clamp requires.
    const qsizetype next = std::clamp<qsizetype>(current + delta, 0, listed.size() - 1);
    return listed.at(next);
}

Focus focus(const std::optional<QString> &request, const std::vector<ArchiveItem> &archive,
            const std::optional<QString> &space, const std::optional<QString> &selection,
            const std::optional<QString> &firstListed) {
    Focus f;
    if (!request) {
        // Without a request the selection stays even if the list does not show it, and no filter
        // is touched.
        f.selection = selection ? selection : firstListed;
        return f;
    }
    f.clearSearch = true;
    f.clearRequest = true;
    f.selection = request;
    if (space) {
        const auto it = std::find_if(archive.begin(), archive.end(),
                                     [&](const ArchiveItem &a) { return a.id == *request; });
        // The filter goes only when the artifact is found and lies outside that space, having no
        // space included; an unknown id leaves it on.
        f.clearSpace = it != archive.end() && it->spaceID != space;
    }
    return f;
}

QString pageTitle(const std::optional<QString> &spaceName) {
    return spaceName ? QStringLiteral("Artifacts \u00B7 ") + *spaceName : QStringLiteral("Artifacts");
}

QString kindSymbol(ArchiveItem::Kind kind) {
    switch (kind) {
    case ArchiveItem::Kind::Presentation: return QStringLiteral("rectangle.on.rectangle");
    case ArchiveItem::Kind::Canvas: return QStringLiteral("square.grid.2x2");
    case ArchiveItem::Kind::Document: break;
    }
    return QStringLiteral("doc.richtext");
}

QString sourceText(const ArchiveItem &item) {
    // The line breaks keep a one-line title from matching across the end of one field and the
    // start of the next.
    return item.request + QLatin1Char('\n') + item.markdown + QLatin1Char('\n') + item.html.value_or(QString());
}

std::optional<size_t> sourceByTitle(const QString &foldedText, const std::vector<MeetingRecord> &meetings,
                                    const QStringList &foldedTitles) {
    std::optional<size_t> best;
    for (size_t i = 0; i < meetings.size() && i < size_t(foldedTitles.size()); ++i) {
        // Titles pair with meetings by index, so both lists must be in the same order.
        const QString &title = foldedTitles.at(qsizetype(i));
        // Cheap length test first; a title shorter in code units is shorter in characters.
        if (title.size() < minimumSourceTitle || Text::characterCount(meetings[i].title) < minimumSourceTitle)
            continue;
        // Meetings that cannot beat the best so far skip the text search; on equal start times the
        // earlier index stays.
        if (best && meetings[i].startedAt <= meetings[*best].startedAt)
            continue;
        if (foldedText.contains(title))
            best = i;
    }
    return best;
}

std::optional<size_t> source(const ArchiveItem &item, const std::vector<MeetingRecord> &meetings) {
    if (!item.meetingIDs.isEmpty()) {
        // Only the first id is looked up; when that meeting is not loaded, the title search below
        // decides, not the other ids.
        const QString &first = item.meetingIDs.first();
        for (size_t i = 0; i < meetings.size(); ++i)
            if (meetings[i].id == first)
                return i;
    }
    QStringList titles;
    titles.reserve(qsizetype(meetings.size()));
    for (const MeetingRecord &m : meetings)
        titles << m.title.toCaseFolded();
    return sourceByTitle(sourceText(item).toCaseFolded(), meetings, titles);
}

QString created(const QDateTime &createdAt) { return QStringLiteral("Created ") + DateStyle::abbreviated(createdAt); }

std::optional<QString> spaceOf(const ArchiveItem &item, const MeetingRecord *source) {
    if (item.spaceID)
        return item.spaceID;
    return source ? source->spaceID : std::nullopt;
}

QList<Canvas::MetaPart> canvasMeta(const QString &created, const MeetingRecord *source,
                                   const std::optional<QString> &spaceName) {
    QList<Canvas::MetaPart> parts{{created, std::nullopt}};
    if (source)
        parts.append({QStringLiteral("Source: ") + source->displayTitle(),
                      QStringLiteral("doduvadiv://meeting/") + source->id.toUpper()});
    if (spaceName)
        parts.append({*spaceName, std::nullopt});
    return parts;
}

QString withoutTitle(const QString &markdown) {
    // Only the first line that is not blank can be the heading: "\n# Plan\nText" becomes "\nText",
    // while a "## " heading or plain text there returns the input unchanged.
    QStringList lines = markdown.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isBlankLine(lines.at(i)))
            continue;
        if (!lines.at(i).startsWith(QStringLiteral("# ")))
            return markdown;
        lines.removeAt(i);
        return lines.join(QLatin1Char('\n'));
    }
    return markdown;
}

QString html(const ArchiveItem &item) {
    // A canvas with no stored page falls through to the Markdown layout.
    if (item.kind == ArchiveItem::Kind::Canvas && item.html)
        return Canvas::sealed(*item.html);
    return MarkdownHTML::html(item.title, item.markdown, item.kind == ArchiveItem::Kind::Presentation);
}

QString exportName(const QString &title, const QString &extension) {
    // Replaces in a copy, since replace() works in place: "Q1/Q2 plan" with "md" gives "Q1-Q2
    // plan.md".
    return QString(title).replace(QLatin1Char('/'), QLatin1Char('-')) + QLatin1Char('.') + extension;
}

QString exportContent(const ArchiveItem &item, const QString &extension) {
    return extension == QLatin1String("md") ? item.markdown : html(item);
}

QString browserCopyName(const QString &id) { return id.toUpper().left(8) + QStringLiteral(".html"); }

CanvasLink canvasLink(const QUrl &url) {
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("doduvadiv")) {
        // Only the last path segment is read and it must be a full UUID, so a meeting link with
        // other text after the last slash opens nothing.
        const QString last = url.path().section(QLatin1Char('/'), -1);
        if (url.host() == QLatin1String("meeting") && uuid.match(last).hasMatch())
            return {CanvasLink::Kind::Meeting, last.toUpper()};
        return {};
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return {CanvasLink::Kind::Web, {}};
    return {};
}

bool acceptsPost(const QString &page) {
    // Counting characters walks the text: only a page long enough to be over needs it.
    return page.size() <= maximumPostCharacters || Text::characterCount(page) <= maximumPostCharacters;
}

// Refuses an empty request or one of spaces and tabs; a line break counts as text.
bool canCreate(const QString &request) { return !isBlankLine(request); }

QStringList examples(ArchiveItem::Kind kind) {
    if (kind == ArchiveItem::Kind::Presentation)
        return {QStringLiteral("Weekly update on the Ledger v2 migration for leadership"),
                QStringLiteral("Onboarding deck: our team's projects and terms")};
    return {QStringLiteral("Status report on everything discussed this week"),
            QStringLiteral("Brief for my 1:1: decisions, open items and my tasks")};
}

QString explanation(bool inSpace) {
    return QStringLiteral("Written from your meetings") + (inSpace ? QStringLiteral(" in this space") : QString()) +
           QStringLiteral(" and connected sources. Missing facts are marked [TBD], never invented.");
}

} // namespace doduvadiv::ArchiveRules
