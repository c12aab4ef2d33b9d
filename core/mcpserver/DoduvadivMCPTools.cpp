// The eight read-only tools of the MCP server and its default loaders.
#include "mcpserver/DoduvadivMCP.h"

#include "mcpserver/MeetingCache.h"

#include "records/MeetingSearch.h"
#include "base/Clock.h"
#include "base/DateStyle.h"
#include "base/JSON.h"
#include "base/Text.h"
#include "records/ProfileStore.h"
#include "records/ArchiveItem.h"
#include "records/JSONListStore.h"
#include "records/MeetingRecord.h"
#include "records/MeetingStore.h"
#include "records/Space.h"
#include "records/TermIndex.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QLocale>
#include <QScopeGuard>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace doduvadiv {

namespace {

// Answers the MCP server's tool calls with plain text built from stored records. One static table
// drives both sides: tools() turns its rows into the descriptors a client sees, and call() finds a
// row by name and runs the member function bound to it. A handler reads its arguments, loads
// records through the meeting cache or the loader functions, filters and formats them, and returns
// a string or throws ToolError. Meetings travel as digests, and the whole record is fetched where
// the transcript may be needed. Search also pauses the cache's word taking before it starts and
// may ask for it again at the end.
const QString kSeparator = QStringLiteral(" · ");
// Bounds the transcript part of get_meeting only; the lines that search_meetings quotes do not
// pass through this limit.
constexpr qsizetype kTranscriptCharacters = 60000;

// ---- arguments -------------------------------------------------------------
// A value of the wrong type counts as missing.

std::optional<QString> stringArgument(const QJsonObject &arguments, const QString &key) {
    // A missing key yields an undefined value, which is not a string, so it takes the same path as
    // null or a number. An empty string does count as present, so callers that need text must test
    // for emptiness themselves.
    const QJsonValue v = arguments.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// Numbers sent as text are not converted: 3 gives 3, but "3" counts as missing.
std::optional<qint64> integerArgument(const QJsonObject &arguments, const QString &key) {
    const QJsonValue v = arguments.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Only a number that converts exactly (3 and 3.0, not 3.5 or 1e300).
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
        return std::nullopt;
    // The cast cannot overflow or round: the bound of 9.0e15 lies just under 2^53
    // (9007199254740992), below which a double holds each whole number exactly.
    return qint64(d);
}

// Strict on purpose of type: the number 1 and the string "true" both give false, as does a missing
// key.
bool isTrue(const QJsonObject &arguments, const QString &key) {
    const QJsonValue v = arguments.value(key);
    return v.isBool() && v.toBool();
}

// Forces the limit into 1..maximum instead of rejecting it. With fallback 20 and maximum 100, a
// limit of 500 gives 100, 0 or -5 gives 1, and 2.5 or "ten" gives 20. The maximum must be at least
// 1, because std::clamp is undefined when its bounds are reversed.
qint64 limitArgument(const QJsonObject &arguments, qint64 fallback, qint64 maximum) {
    return std::clamp(integerArgument(arguments, QStringLiteral("limit")).value_or(fallback), qint64(1), maximum);
}

// ---- text pieces -------------------------------------------------------------

qint64 lengthInMinutes(const MeetingRecord &m) {
    // A meeting without an end time is measured up to the present, so its length grows from one
    // call to the next.
    const QDateTime end = m.endedAt.value_or(Clock::shared()->now());
    // The conversion drops the fraction: 119000 ms is 1.98 minutes and is shown as 1.
    return qint64(double(m.startedAt.msecsTo(end)) / 60000.0);
}

// A missing id, one of the wrong type and one that is not a UUID all come back empty, so the
// callers answer them with the same error as an id that matches nothing.
std::optional<QString> parsedIdentifier(const QJsonObject &arguments) {
    const auto text = stringArgument(arguments, QStringLiteral("id"));
    return text ? JSON::normalizedUUID(*text) : std::nullopt;
}

// The space filter of list_meetings and list_tasks: nothing when no space is
// named; the matched space's id; or "no space" when the name matches none.
struct SpaceFilter {
    // The two fields together encode three states. active with an empty spaceID means a space was
    // named but not found, so spaceID must not be read as "no filter" by itself.
    bool active = false;
    std::optional<QString> spaceID;
    bool keeps(const std::optional<QString> &itemSpace) const {
        if (!active)
            return true;
        // The named space was not found: items filed under some space are dropped and unfiled ones
        // are kept.
        if (!spaceID)
            return !itemSpace.has_value();
        // An unfiled item does not pass once a space has matched. Ids are compared without regard
        // to case, so differing letter case in stored ids does not hide an item.
        return itemSpace && itemSpace->compare(*spaceID, Qt::CaseInsensitive) == 0;
    }
};

} // namespace

// ---- default loaders -------------------------------------------------------------

DoduvadivMCP::DoduvadivMCP(QString version, const QString &folder)
    : m_version(std::move(version)),
      m_cache(std::make_shared<MeetingCache>(folder + QStringLiteral("/meetings"))),
      m_tasks([folder] { return JSONListStore<WorkItem>(folder, QStringLiteral("tasks.json")).load(); }),
      m_documents([folder] { return JSONListStore<ArchiveItem>(folder, QStringLiteral("archive.json")).load(); }),
      m_spaces([folder] { return JSONListStore<Space>(folder, QStringLiteral("spaces.json")).load(); }),
      m_profile([folder] { return ProfileStore(folder + QStringLiteral("/profile.json")).load(); }) {}

// Takes the loaders from the caller and sets up no cache, so meetings() goes through m_meetings.
// The folder constructor does the reverse: it sets m_cache and no meetings loader.
DoduvadivMCP::DoduvadivMCP(QString version, MeetingsLoader meetings, TasksLoader tasks, DocumentsLoader documents,
                           SpacesLoader spaces, ProfileLoader profile)
    : m_version(std::move(version)), m_meetings(std::move(meetings)), m_tasks(std::move(tasks)),
      m_documents(std::move(documents)), m_spaces(std::move(spaces)), m_profile(std::move(profile)) {}

// The cache is tested first because m_meetings is supplied only by the constructor that takes
// loaders. On the loader path the scoring question is not used here; searchMeetings does its
// scoring on the returned digests.
MeetingDigests DoduvadivMCP::meetings(std::shared_ptr<const MeetingSearch::Question> scoring) const {
    if (m_cache)
        return m_cache->refresh(std::move(scoring));
    MeetingDigests out;
    // The loop takes each record by non-const reference so it can be moved out of the loaded list
    // rather than copied.
    for (MeetingRecord &m : m_meetings()) {
        auto full = std::make_shared<const MeetingRecord>(std::move(m));
        // The digest has to be built before the next line, which moves the pointer into it and
        // leaves full null.
        auto digest = std::make_shared<MeetingDigest>(MeetingDigest::of(*full, QString()));
        digest->full = std::move(full);
        out.push_back(std::move(digest));
    }
    return out;
}

// ---- the tool table ---------------------------------------------------------------
// "tools/list" answers these descriptors in this order; "tools/call" runs the handler.

const std::vector<DoduvadivMCP::Tool> &DoduvadivMCP::toolTable() {
    // Built once, on the first call, and never changed, so pointers into it stay valid. Each row
    // holds name, description, arguments, required argument names and handler. The defaults quoted
    // in the descriptions are only text: they must be kept in step with the limitArgument calls in
    // the handlers, such as 20 and 100 in listMeetings.
    static const std::vector<Tool> table = {
        {"list_meetings",
         "Lists the user's recorded meetings, newest first, with date, length and a one-line recap. Filter by words in "
         "the title or recap, or by space.",
         {{"query", "string", "Words to match in the title, recap or attendees"},
          {"space", "string", "Space name, e.g. a team or client"},
          {"limit", "integer", "How many (default 20, max 100)"}},
         {},
         &DoduvadivMCP::listMeetings},
        {"get_meeting",
         "A meeting's recap, key points, action items, attendees, questions the user was asked (with suggested "
         "answers), terms explained, and optionally the full transcript.",
         {{"id", "string", "Meeting id from list_meetings or search_meetings"},
          {"include_transcript", "boolean", "Include the full transcript (can be long)"}},
         {"id"},
         &DoduvadivMCP::getMeeting},
        {"search_meetings",
         "Finds the meetings most related to a question and the transcript lines that match it.",
         {{"query", "string", "What to look for"}, {"limit", "integer", "How many meetings (default 5)"}},
         {"query"},
         &DoduvadivMCP::searchMeetings},
        {"list_tasks",
         "The user's tasks that Doduvadiv pulled from meetings (things they promised or were asked to do), with status "
         "(To do, In progress, In review, Done), priority, due date and source meeting.",
         {{"include_done", "boolean", "Also list completed tasks"}, {"space", "string", "Space name"}},
         {},
         &DoduvadivMCP::listTasks},
        {"get_glossary",
         "Terms from the user's meetings with what they mean at their company, how often they came up and whether the "
         "user knows them.",
         {{"query", "string", "Words to match in the term or meaning"}, {"limit", "integer", "How many (default 50)"}},
         {},
         &DoduvadivMCP::getGlossary},
        {"list_documents", "Documents and presentations Doduvadiv wrote from meetings (status reports, briefs, decks).",
         {}, {}, &DoduvadivMCP::listDocuments},
        {"get_document", "A document or presentation from Artifacts, as Markdown.",
         {{"id", "string", "Document id from list_documents"}}, {"id"}, &DoduvadivMCP::getDocument},
        {"list_spaces", "The user's spaces (teams, clients or projects that meetings are filed under).", {}, {},
         &DoduvadivMCP::listSpaces},
    };
    return table;
}

// The match is exact and case-sensitive. The result points into the static table, so the caller
// neither owns it nor has to worry about its lifetime; an unknown name gives null.
const DoduvadivMCP::Tool *DoduvadivMCP::findTool(QStringView name) {
    for (const Tool &t : toolTable())
        if (name == QLatin1StringView(t.name))
            return &t;
    return nullptr;
}

// The lambda runs once and later calls return the same array, so the descriptors cannot change
// while the program runs.
const QJsonArray &DoduvadivMCP::tools() {
    static const QJsonArray list = [] {
        // These hints are attached to every row alike. A tool that changes data or reaches outside
        // the user's records would need annotations of its own.
        const QJsonObject annotations{{QStringLiteral("readOnlyHint"), true}, {QStringLiteral("openWorldHint"), false}};
        QJsonArray out;
        for (const Tool &t : toolTable()) {
            // QJsonObject keeps its keys sorted, so a tool's arguments are listed by name and not
            // in table order.
            QJsonObject properties;
            for (const Tool::Argument &a : t.arguments)
                properties.insert(QLatin1StringView(a.name),
                                  QJsonObject{{QStringLiteral("type"), QLatin1StringView(a.type)},
                                              {QStringLiteral("description"), QString::fromUtf8(a.description)}});
            // Stays an empty array for tools without required arguments, so the schema has the
            // same shape for each tool.
            QJsonArray required;
            for (const char *r : t.required)
                required.append(QLatin1StringView(r));
            const QJsonObject schema{{QStringLiteral("type"), QStringLiteral("object")},
                                     {QStringLiteral("properties"), properties},
                                     {QStringLiteral("required"), required}};
            out.append(QJsonObject{{QStringLiteral("name"), QLatin1StringView(t.name)},
                                   {QStringLiteral("description"), QString::fromUtf8(t.description)},
                                   {QStringLiteral("inputSchema"), schema},
                                   {QStringLiteral("annotations"), annotations}});
        }
        return out;
    }();
    return list;
}

// Arguments are not checked against the schema here, not even the required ones; each handler does
// that for itself. A ToolError thrown by a handler passes straight through to the caller.
QString DoduvadivMCP::call(const QString &name, const QJsonObject &arguments) const {
    if (const Tool *tool = findTool(name))
        return (this->*tool->handler)(arguments);
    throw ToolError(QStringLiteral("Unknown tool ") + name);
}

namespace {
// The loader is called only when a space is named, so an unfiltered request does not load the
// spaces at all.
SpaceFilter spaceFilter(const QJsonObject &arguments, const std::function<std::vector<Space>()> &loadSpaces) {
    const auto name = stringArgument(arguments, QStringLiteral("space"));
    if (!name || name->isEmpty())
        return {};
    SpaceFilter filter;
    filter.active = true;
    // When nothing matches, spaceID stays empty while active is already true, which is the state
    // in which keeps() lets only unfiled items through.
    if (auto space = Space::match(name, loadSpaces()))
        filter.spaceID = space->id;
    return filter;
}
} // namespace

QString DoduvadivMCP::listMeetings(const QJsonObject &arguments) const {
    // Nothing below sorts, so the listing follows the order in which meetings() delivers the
    // digests.
    const MeetingDigests digests = meetings();
    const SpaceFilter filter = spaceFilter(arguments, m_spaces);
    const QString query = stringArgument(arguments, QStringLiteral("query")).value_or(QString()).toLower();

    const qint64 limit = limitArgument(arguments, 20, 100);
    QStringList lines;
    // Counts meetings that passed the filters, not those looked at. With a limit of 5, the loop
    // runs on until five have matched or the list ends.
    qint64 taken = 0;
    for (const auto &digest : digests) {
        const MeetingRecord &m = digest->record;
        if (taken >= limit)
            break;
        if (!filter.keeps(m.spaceID))
            continue;
        const QString recap = m.summary ? m.summary->summary : QString();
        if (!query.isEmpty()) {
            // Title, recap and attendees are searched as one lowercase string. The query is a
            // single substring: "budget plan" matches only where the two words stand together in
            // that order.
            const QString searchText =
                (m.displayTitle() + QLatin1Char(' ') + recap + QLatin1Char(' ') + m.attendees.join(QLatin1Char(' ')))
                    .toLower();
            if (!searchText.contains(query))
                continue;
        }
        ++taken;
        QString line = QStringLiteral("- ") + m.displayTitle() + kSeparator + DateStyle::abbreviatedWithTime(m.startedAt) + kSeparator +
                       QString::number(lengthInMinutes(m)) + QStringLiteral(" min · id: ") + m.id;
        if (m.summary) {
            // The one-line recap is the text before the first full stop, which the split removes
            // and the line below puts back: "Agreed the budget. Anna sends it." becomes "Agreed
            // the budget." Skipping empty parts means an empty recap gives no pieces and so no
            // second line.
            const QStringList pieces = recap.split(QLatin1Char('.'), Qt::SkipEmptyParts);
            if (!pieces.isEmpty())
                line += QStringLiteral("\n  ") + pieces.first() + QLatin1Char('.');
        }
        lines.append(line);
    }
    if (lines.isEmpty())
        return QStringLiteral("No meetings found.");
    return lines.join(QLatin1Char('\n'));
}

QString DoduvadivMCP::getMeeting(const QJsonObject &arguments) const {
    const auto id = parsedIdentifier(arguments);
    std::optional<MeetingRecord> found;
    // Without a usable id the meetings are not loaded at all, and the call ends in the error
    // below.
    if (id) {
        for (const auto &digest : meetings()) {
            if (digest->record.id.compare(*id, Qt::CaseInsensitive) == 0) {
                // The loop stops here even if the whole record comes back empty; found then stays
                // empty and the call reports no such meeting.
                found = digest->wholeRecord(); // its one file, read now
                break;
            }
        }
    }
    if (!found)
        throw ToolError(QStringLiteral("No meeting with that id. Use list_meetings or search_meetings."));
    const MeetingRecord &m = *found;

    auto bullets = [](const QStringList &items) {
        QStringList out;
        for (const QString &i : items)
            out.append(QStringLiteral("- ") + i);
        return out.join(QLatin1Char('\n'));
    };

    // The parts are joined by single line breaks. Sections begin with a line break of their own,
    // which leaves a blank line before their headings.
    QStringList parts;
    parts.append(QStringLiteral("# ") + m.displayTitle());
    parts.append(DateStyle::abbreviatedWithTime(m.startedAt) + QStringLiteral(", ") + QString::number(lengthInMinutes(m)) +
                 QStringLiteral(" min, ") + m.app);
    if (!m.attendees.isEmpty())
        parts.append(QStringLiteral("Attendees: ") + m.attendees.join(QStringLiteral(", ")));
    if (m.summary) {
        QString recap = QStringLiteral("\n## Recap\n") + m.summary->summary;
        if (!m.summary->keyPoints.isEmpty())
            recap += QStringLiteral("\n## Key points\n") + bullets(m.summary->keyPoints);
        if (!m.summary->actionItems.isEmpty())
            recap += QStringLiteral("\n## Action items\n") + bullets(m.summary->actionItems);
        parts.append(recap);
    }
    // Entries are gathered first so that the heading is left out when no answer qualifies.
    QStringList asked;
    for (const SuggestedAnswer &a : m.answers.value_or(std::vector<SuggestedAnswer>())) {
        // Answers in any other state are left out, question included.
        if (a.status != SuggestedAnswer::Status::Ready)
            continue;
        QString entry = QStringLiteral("- ") + a.question + QStringLiteral("\n  Suggested: ") + a.opener;
        for (const QString &point : a.points)
            entry += QStringLiteral("\n    - ") + point;
        asked.append(entry);
    }
    if (!asked.isEmpty())
        parts.append(QStringLiteral("\n## Questions the user was asked\n") + asked.join(QLatin1Char('\n')));
    if (!m.hints.empty()) {
        QStringList terms;
        for (const Hint &h : m.hints)
            terms.append(QStringLiteral("- ") + h.term + QStringLiteral(": ") + h.explanation);
        parts.append(QStringLiteral("\n## Terms explained\n") + terms.join(QLatin1Char('\n')));
    }
    // The cut applies to the transcript alone, before it is added as the last part, so a long one
    // cannot push out the recap or any other section.
    if (isTrue(arguments, QStringLiteral("include_transcript")))
        parts.append(QStringLiteral("\n## Transcript\n") + Text::prefix(m.transcriptText(), kTranscriptCharacters));
    return parts.join(QLatin1Char('\n'));
}

QString DoduvadivMCP::searchMeetings(const QJsonObject &arguments) const {
    auto query = stringArgument(arguments, QStringLiteral("query"));
    // Unlike the listing tools, where an empty query means no filter, a search has nothing to rank
    // by without one.
    if (!query || query->isEmpty())
        throw ToolError(QStringLiteral("query is required"));
    *query = Text::prefix(*query, maxQueryCharacters);
    const qint64 limit = limitArgument(arguments, 5, 20);
    const auto question = std::make_shared<const MeetingSearch::Question>(*query);
    // Comes before the digests are fetched and scored; the guard further down is the counterpart
    // that hands the work back to the cache.
    if (m_cache)
        m_cache->stopTakingWords();
    // Files decoded now are scored as they are read; meetings kept from
    // before are scored by their words, read again if a search scored them so.
    const MeetingDigests digests = meetings(question->scores() ? question : nullptr);
    // Has to precede the ranking, whose callback asks each digest for its score. A question that
    // does not score skips this step and is also not passed to meetings().
    if (question->scores())
        takeWords(digests, question.get());
    // Plain pointers into the digests, which own the records and must outlive this list. Position
    // i here is position i in digests, and both the scoring callback and the result loop index
    // digests that way, so neither list may be filtered or reordered alone.
    std::vector<const MeetingRecord *> records;
    records.reserve(digests.size());
    for (const auto &d : digests)
        records.push_back(&d->record);
    // The narrowing to int loses nothing, as limitArgument has already held the limit to 1..20.
    const std::vector<size_t> ranked = MeetingSearch::relevantIndices(
        *question, records, [&](size_t i) { return digests[i]->score(*question); }, int(limit));
    // Once the answer is made (the guard runs after the return value).
    const auto later = qScopeGuard([&] {
        // The guard also runs on the early return for no matches and when an exception is thrown.
        // It refers to digests and question, which are declared before it and therefore still
        // exist when it runs. Without a cache, or when no digest was scored for this question, it
        // does nothing.
        if (m_cache && std::any_of(digests.cbegin(), digests.cend(), [&](const auto &d) { return d->scoredFor(*question); }))
            m_cache->takeWordsLater(digests);
    });
    if (ranked.empty())
        return QStringLiteral("No meetings matched.");
    QStringList blocks;
    // Blocks keep the order of the ranking. If the whole record cannot be had, the digest's record
    // stands in, so a ranked meeting is still listed.
    for (size_t index : ranked) {
        // The matching lines need the transcript: this meeting's file, read now.
        const MeetingRecord m = digests[index]->wholeRecord().value_or(digests[index]->record);
        QString block = QStringLiteral("## ") + m.displayTitle() + kSeparator + DateStyle::abbreviatedWithTime(m.startedAt) +
                        QStringLiteral(" · id: ") + m.id + QLatin1Char('\n');
        if (m.summary)
            block += QStringLiteral("Recap: ") + m.summary->summary + QLatin1Char('\n');
        block += QStringLiteral("Matching lines:\n") + MeetingSearch::transcript(m, *query, false);
        blocks.append(block);
    }
    return blocks.join(QStringLiteral("\n\n"));
}

QString DoduvadivMCP::listTasks(const QJsonObject &arguments) const {
    const bool includeDone = isTrue(arguments, QStringLiteral("include_done"));
    const SpaceFilter filter = spaceFilter(arguments, m_spaces);
    QStringList entries;
    // The order is set by WorkItem::ordered before any filtering, and skipping entries does not
    // disturb it. There is no limit: each task that passes is listed.
    for (const WorkItem &t : WorkItem::ordered(m_tasks())) {
        if ((t.done && !includeDone) || !filter.keeps(t.spaceID))
            continue;
        QString status;
        // The done flag outranks the stage, so a finished task still marked InReview is shown as
        // "Done".
        if (t.done) {
            status = QStringLiteral("Done");
        } else {
            // A task without a stage is shown as "To do". The switch names each status and has no
            // default, which lets the compiler warn when a new status is added without a label.
            switch (t.stage.value_or(WorkItem::Status::Todo)) {
            case WorkItem::Status::Todo:
                status = QStringLiteral("To do");
                break;
            case WorkItem::Status::InProgress:
                status = QStringLiteral("In progress");
                break;
            case WorkItem::Status::InReview:
                status = QStringLiteral("In review");
                break;
            case WorkItem::Status::Done:
                status = QStringLiteral("Done");
                break;
            }
        }
        QString entry = QStringLiteral("- [") + status + QStringLiteral("] ") + t.title;
        if (t.priority == WorkItem::Priority::High)
            entry += QStringLiteral(" (high priority)");
        if (t.due)
            entry += QStringLiteral(" · due ") + *t.due;
        if (t.meetingTitle)
            entry += QStringLiteral(" · from “") + *t.meetingTitle + QStringLiteral("”");
        if (!t.context.isEmpty())
            entry += QStringLiteral("\n  ") + t.context;
        entries.append(entry);
    }
    if (entries.isEmpty())
        return QStringLiteral("No tasks.");
    return entries.join(QLatin1Char('\n'));
}

QString DoduvadivMCP::getGlossary(const QJsonObject &arguments) const {
    const MeetingDigests digests = meetings();
    // These pointers reach into digests, so digests must stay alive while the index is built;
    // moving the vector moves only the pointers.
    std::vector<const MeetingRecord *> records;
    records.reserve(digests.size());
    for (const auto &d : digests)
        records.push_back(&d->record);
    const std::vector<TermEntry> glossary = TermIndex::buildFrom(std::move(records), m_profile());
    const QString query = stringArgument(arguments, QStringLiteral("query")).value_or(QString()).toLower();
    const qint64 limit = limitArgument(arguments, 50, 200);
    QStringList lines;
    for (const TermEntry &e : glossary) {
        // Tests the lines already produced, so the limit counts matching terms and not those
        // skipped. The order is the one TermIndex gives.
        if (qint64(lines.size()) >= limit)
            break;
        // A term stays if the query occurs in either its name or its meaning, whatever the letter
        // case. An empty query keeps them all.
        if (!query.isEmpty() && !e.term.toLower().contains(query) && !e.explanation.toLower().contains(query))
            continue;
        QString line = QStringLiteral("- ") + e.term + QStringLiteral(": ") + e.explanation;
        if (e.source)
            line += QStringLiteral(" (source: ") + *e.source + QLatin1Char(')');
        line += QStringLiteral(" · seen ") + QString::number(e.timesSeen) + QStringLiteral("×");
        if (e.known)
            line += QStringLiteral(" · known");
        lines.append(line);
    }
    if (lines.isEmpty())
        return QStringLiteral("No terms found.");
    return lines.join(QLatin1Char('\n'));
}

// The parameter is unnamed because this tool takes no arguments, yet the table needs the same
// signature for each handler.
QString DoduvadivMCP::listDocuments(const QJsonObject &) const {
    std::vector<ArchiveItem> documents = m_documents();
    if (documents.empty())
        return QStringLiteral("No documents yet.");
    // Newest first; the stable sort keeps documents with equal creation times in the order they
    // were loaded.
    std::stable_sort(documents.begin(), documents.end(),
                     [](const ArchiveItem &a, const ArchiveItem &b) { return a.createdAt > b.createdAt; });
    QStringList lines;
    for (const ArchiveItem &d : documents)
        lines.append(QStringLiteral("- ") + d.title + QStringLiteral(" (") + ArchiveItem::rawValue(d.kind) +
                     QStringLiteral(", ") + DateStyle::abbreviatedWithTime(d.createdAt) + QStringLiteral(") id: ") + d.id);
    return lines.join(QLatin1Char('\n'));
}

QString DoduvadivMCP::getDocument(const QJsonObject &arguments) const {
    // The documents are loaded only once the id has parsed. A bad id and an unknown one both fall
    // through to the same error, whereas a document with no text returns an empty string and no
    // error.
    if (const auto id = parsedIdentifier(arguments)) {
        for (const ArchiveItem &d : m_documents()) {
            if (d.id.compare(*id, Qt::CaseInsensitive) == 0)
                return d.markdown;
        }
    }
    throw ToolError(QStringLiteral("No document with that id. Use list_documents."));
}

// Spaces are listed in the order they were loaded.
QString DoduvadivMCP::listSpaces(const QJsonObject &) const {
    const std::vector<Space> spaces = m_spaces();
    if (spaces.empty())
        return QStringLiteral("No spaces yet.");
    QStringList lines;
    // The colon is added only with a description: a space named Design gives "- Design" alone, or
    // "- Design: web team" when its description is "web team".
    for (const Space &s : spaces)
        lines.append(QStringLiteral("- ") + s.name + (s.about.isEmpty() ? QString() : QStringLiteral(": ") + s.about));
    return lines.join(QLatin1Char('\n'));
}

} // namespace doduvadiv
