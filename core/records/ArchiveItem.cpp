/*
 * Turns generated documents, decks and canvases to and from JSON, and reads structure out of their
 * Markdown. A stored kind must be one of the raw values that saving writes, so loading and saving
 * share one mapping. The title and slide helpers walk the Markdown line by line and compare
 * trimmed lines, while the request check is a plain phrase match on lower-cased text. None of
 * these functions keeps state between calls.
 */
#include "records/ArchiveItem.h"

#include "base/JSON.h"
#include "records/RecordJSON.h"

namespace doduvadiv {

namespace {

// Blanks (any space separator) and tabs; line breaks are not trimmed here.
QStringView trimSpacesAndTabs(QStringView line) {
    // The two ends move inward until each meets a non-blank; a line of blanks only gives an empty
    // view. The result points into the caller's text, so it must not outlive it.
    qsizetype first = 0, last = line.size();
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (first < last && blank(line[first]))
        ++first;
    while (last > first && blank(line[last - 1]))
        --last;
    return line.mid(first, last - first);
}

} // namespace

QString ArchiveItem::rawValue(Kind kind) {
    switch (kind) {
    case Kind::Document:
        return QStringLiteral("document");
    case Kind::Presentation:
        return QStringLiteral("presentation");
    case Kind::Canvas:
        return QStringLiteral("canvas");
    }
    // Reached only for a value without a case above. A kind added to the enum but not to the
    // switch would be written as "document" and read back as Document.
    return QStringLiteral("document");
}

std::optional<ArchiveItem::Kind> ArchiveItem::kindFromRawValue(const QString &raw) {
    // Goes through rawValue instead of a second table, so a kind must be in allKinds to be
    // readable. The match is case-sensitive.
    for (Kind k : allKinds)
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

QString ArchiveItem::titleOf(const QString &markdown, const QString &fallback) {
    for (QStringView line : QStringView(markdown).split(QLatin1Char('\n'))) {
        QStringView t = trimSpacesAndTabs(line);
        if (t.isEmpty())
            continue;
        // Only the first non-blank line counts. "  # Plan " gives "Plan", while "## Plan" gives
        // the fallback, and so does a bare "# ", since trimming has already cut it to "#".
        if (t.startsWith(QLatin1StringView("# ")))
            return trimSpacesAndTabs(t.mid(2)).toString();
        return fallback;
    }
    return fallback;
}

QStringList ArchiveItem::slides() const {
    QStringList out;
    QStringList group;
    bool open = false; // a group with at least one line
    // Joins the gathered lines into one slide and resets for the next. Blank lines inside a slide
    // stay, those at its ends go: the lines "A", "---", "", "---", "B" give the two slides "A" and
    // "B".
    auto close = [&]() {
        if (open) {
            QString slide = group.join(QLatin1Char('\n')).trimmed();
            if (!slide.isEmpty())
                out.append(slide);
        }
        group.clear();
        open = false;
    };
    for (QStringView line : QStringView(markdown).split(QLatin1Char('\n'))) {
        if (trimSpacesAndTabs(line) == QLatin1StringView("---")) {
            close();
            continue;
        }
        group.append(line.toString());
        open = true;
    }
    // The last slide has no separator after it, so it is closed here.
    close();
    return out;
}

std::optional<ArchiveItem::Kind> ArchiveItem::looksLikeDocumentRequest(const QString &request) {
    const QString lower = request.toLower();
    static const QLatin1StringView verbs[] = {
        QLatin1StringView("create"), QLatin1StringView("generate"),     QLatin1StringView("write"),
        QLatin1StringView("draft"),  QLatin1StringView("make"),         QLatin1StringView("prepare"),
        QLatin1StringView("put together"), QLatin1StringView("build"),
    };
    bool asks = false;
    for (QLatin1StringView verb : verbs) {
        if (lower.startsWith(verb) || lower.contains(QStringLiteral("can you ") + verb) ||
            lower.contains(QStringLiteral("please ") + verb)) {
            asks = true;
            break;
        }
    }
    // A noun alone is not enough: "what did the report say" stops here, while "please draft a
    // memo" passes on "please draft" and later matches "memo".
    if (!asks)
        return std::nullopt;
    static const QLatin1StringView deckWords[] = {
        QLatin1StringView("presentation"), QLatin1StringView("slides"), QLatin1StringView("slide deck"),
        QLatin1StringView("deck"),
    };
    // Deck words are tried first, so "create slides for the report" is a presentation although it
    // also names a report.
    for (QLatin1StringView w : deckWords)
        if (lower.contains(w))
            return Kind::Presentation;
    static const QLatin1StringView documentWords[] = {
        QLatin1StringView("document"),  QLatin1StringView("doc "),       QLatin1StringView("report"),
        QLatin1StringView("summary for"), QLatin1StringView("brief"),    QLatin1StringView("one-pager"),
        QLatin1StringView("one pager"), QLatin1StringView("memo"),       QLatin1StringView("proposal"),
        QLatin1StringView("update for"), QLatin1StringView("write-up"),  QLatin1StringView("writeup"),
        QLatin1StringView("canvas"),    QLatin1StringView("status update"), QLatin1StringView("email to"),
    };
    for (QLatin1StringView w : documentWords)
        if (lower.contains(w))
            return Kind::Document;
    return std::nullopt;
}

ArchiveItem ArchiveItem::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("ArchiveItem"));
    ArchiveItem item;
    item.id = RecordJSON::uuid(r, QStringLiteral("id"));
    item.title = r.string(QStringLiteral("title"));
    const QString kind = r.string(QStringLiteral("kind"));
    auto k = kindFromRawValue(kind);
    if (!k)
        r.fail(QStringLiteral("kind"), QStringLiteral("is not a known kind: ") + kind);
    // This relies on fail not returning for an unknown kind, since the optional is dereferenced
    // without another check.
    item.kind = *k;
    item.markdown = r.string(QStringLiteral("markdown"));
    item.request = r.string(QStringLiteral("request"));
    item.createdAt = r.date(QStringLiteral("createdAt"));
    item.spaceID = RecordJSON::optionalUUID(r, QStringLiteral("spaceID"));
    for (const QString &m : r.stringList(QStringLiteral("meetingIDs")))
        item.meetingIDs.append(RecordJSON::uuidOf(r, QStringLiteral("meetingIDs"), m));
    item.html = r.optionalString(QStringLiteral("html"));
    return item;
}

QJsonObject ArchiveItem::toJson() const {
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("markdown"), markdown},
        {QStringLiteral("request"), request},
        {QStringLiteral("createdAt"), JSON::formatDate(createdAt)},
        {QStringLiteral("meetingIDs"), QJsonArray::fromStringList(meetingIDs)},
    };
    JSON::insertOptional(o, QStringLiteral("spaceID"), spaceID);
    JSON::insertOptional(o, QStringLiteral("html"), html);
    return o;
}

} // namespace doduvadiv
