/*
 * Builds the text sent to the model for a chat question: meetings, memory, org chart, notes, files
 * and recent conversation, wrapped in instructions and reply rules. The flow starts with a search
 * text, which searchText() widens with the previous exchange when the question is a follow-up;
 * that same text then ranks the meetings and drives the memory and org chart lookups. prompt()
 * joins the pieces in a fixed order, and chooseMeetings() can do the choosing of meetings
 * separately, returning copies. When searching is ruled out, the prompt asks for a fixed marker as
 * the reply, and mayBeSearchMarker() recognises it, even half received.
 */
#include "agent/ChatContext.h"

#include "agent/ReplyBlocks.h"
#include "base/Clock.h"
#include "base/DateStyle.h"
#include "base/Text.h"
#include "briefing/ToldContext.h"
#include "learning/AnswerFeedback.h"
#include "llm/Prompts.h"
#include "memory/LearnedMemory.h"
#include "memory/OrgChart.h"

#include <QSet>
#include <algorithm>

namespace doduvadiv::ChatContext {

namespace {
const QString kDatePattern = QStringLiteral("EEE MMM d, h:mm a");
// Shared by meetingLine(), which prints this many, and listed(), which copies this many, so a line
// written from a reduced copy shows the same terms as one written from the full record.
constexpr size_t kListedTerms = 6; // hint terms on a meeting's list line

// The lower-cased text cut at every character that is neither a letter nor
// a digit; order and repeats kept (Keywords::words gives a set).
QStringList plainWords(const QString &text) {
    QStringList words;
    QString current;
    // An apostrophe or hyphen also cuts, which matters to callers that count words: "What's
    // PR-12?" gives what, s, pr, 12.
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber()) {
            current += c;
        } else if (!current.isEmpty()) {
            words << current;
            current.clear();
        }
    }
    // A word at the very end has no separator after it to push it into the list.
    if (!current.isEmpty())
        words << current;
    return words;
}

// Words of a follow-up that say nothing about its subject; searchText() drops them before adding
// the rest to the search. Entries must be lower case and free of punctuation, since they are
// compared with the output of plainWords().
const QSet<QString> &fillerWords() {
    static const QSet<QString> words{
        "elaborate", "expand", "continue", "more",  "detail", "details", "detailed", "specifics", "specific", "example",
        "examples",  "your",   "last",     "previous", "answer", "stay", "on",       "the",       "same",     "topic",
        "that",      "this",   "it",       "those", "these",  "above",   "earlier",  "and",       "also",     "why",
        "how",       "what",   "tell",     "me",    "about",  "explain", "go",       "say",       "a",        "an",
        "of",        "to",     "is",       "please", "can",   "you",     "give"};
    return words;
}

// Embeds searchMarker so the wording and the check in mayBeSearchMarker() can't drift apart. The
// text is a local static, built on the first call, because searchMarker is defined further down: a
// namespace-scope constant here would be initialised ahead of it.
QString contextOnlyRule() {
    static const QString rule =
        QStringLiteral("You can't search right now. If the records, notes and prepared context below don't contain "
                       "what's needed to answer, reply with exactly ") +
        searchMarker +
        QStringLiteral(" and nothing else, and the question will go to a search of the user's tools. Don't guess.");
    return rule;
}

// The recap up to its first full stop, skipping empty pieces: "Agreed on Q3. Ben follows up."
// gives "Agreed on Q3". Without a recap, or with one that has no text between its stops, the first
// transcript line stands in, and with no transcript either the result is empty.
QString gist(const MeetingRecord &m) {
    if (m.summary)
        for (const QString &piece : m.summary->summary.split(QLatin1Char('.')))
            if (!piece.isEmpty())
                return piece;
    return m.transcript.empty() ? QString() : m.transcript.front().text;
}

// Formats a meeting in two sizes: one line for the list of meetings, and a block of several
// sections for those shown in detail. It holds no data, so one instance serves a whole prompt.
class Writer {
public:
    QString date(const QDateTime &t) const { return DateStyle::formatted(t, kDatePattern); }

    QString meetingLine(const MeetingRecord &m, const QDateTime &now) const {
        // A meeting without an end time is measured up to now, so its length grows from one prompt
        // to the next. Minutes are cut, not rounded: 3599 seconds give 59.
        const QDateTime end = m.endedAt.value_or(now);
        const qint64 minutes = m.startedAt.secsTo(end) / 60;
        QString line = QStringLiteral("- \"") + m.displayTitle() + QStringLiteral("\" (") + date(m.startedAt) +
                       QStringLiteral("), ") + QString::number(minutes) + QStringLiteral(" min: ") +
                       Text::prefix(gist(m), 160);
        if (!m.hints.empty()) {
            QStringList terms;
            for (size_t i = 0; i < std::min(kListedTerms, m.hints.size()); ++i)
                terms << m.hints[i].term;
            line += QStringLiteral(" [terms: ") + terms.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        return line;
    }

    // Sections without content are left out, so the model sees no empty headings. `scoped` is
    // passed on to the transcript lookup and also changes the heading: an unscoped block says that
    // its lines are only those matching the question, so the model doesn't take them for the whole
    // conversation.
    QString detail(const MeetingRecord &m, const QString &search, bool scoped) const {
        QString block = QStringLiteral("### \"") + m.displayTitle() + QStringLiteral("\" (") + date(m.startedAt) +
                        QStringLiteral(")\n");
        if (!m.attendees.isEmpty())
            block += QStringLiteral("Attendees: ") + m.attendees.join(QStringLiteral(", ")) + QLatin1Char('\n');
        if (m.summary) {
            block += QStringLiteral("Recap: ") + m.summary->summary + QLatin1Char('\n');
            if (!m.summary->keyPoints.isEmpty()) {
                block += QStringLiteral("Key points:\n");
                for (const QString &p : m.summary->keyPoints)
                    block += QStringLiteral("- ") + p + QLatin1Char('\n');
            }
            if (!m.summary->actionItems.isEmpty()) {
                block += QStringLiteral("Action items:\n");
                for (const QString &a : m.summary->actionItems)
                    block += QStringLiteral("- ") + a + QLatin1Char('\n');
            }
        }
        if (!m.hints.empty()) {
            QStringList entries;
            for (const Hint &h : m.hints)
                entries << h.term + QStringLiteral(" = ") + h.explanation;
            block += QStringLiteral("Terms explained: ") + entries.join(QStringLiteral("; ")) + QLatin1Char('\n');
        }
        // Only answers with status Ready are quoted; the others are passed over without a trace in
        // the block.
        if (m.answers)
            for (const SuggestedAnswer &a : *m.answers)
                if (a.status == SuggestedAnswer::Status::Ready)
                    block += QStringLiteral("User was asked: ") + a.question + QStringLiteral(" \u2192 suggested: ") +
                             a.opener + QLatin1Char('\n');
        block += QStringLiteral("Transcript") + (scoped ? QString() : QStringLiteral(" (lines matching the question)")) +
                 QStringLiteral(":\n") + MeetingSearch::transcript(m, search, scoped);
        return block;
    }
};
} // namespace

// contextOnlyRule() asks for this text and mayBeSearchMarker() looks for it, so a change here
// reaches both.
const QString searchMarker = QStringLiteral("[[SEARCH]]");

// Closes the instructions of an ordinary answer. Live prompts get a single line instead, since
// these rules allow headings and long drafts, and document prompts return before this text is
// added.
const QString formatRules = QStringLiteral(
    "How to write the reply (Markdown, no preamble):\n"
    "- Lead with what was asked for: the answer, or the draft. No research notes or lists of what you looked at "
    "first.\n"
    "- Drafts (a message, email, update or post): give ONE recommended draft unless alternatives were asked for. Put "
    "it under a \"### Recommended message\" heading, alone in a fenced block that opens with ```message and closes "
    "with ```. Nothing else goes inside it: no notes, caveats, placeholders or \"[link]\" markers in place of real "
    "links. A Slack draft uses Slack's own formatting inside it: *bold*, _italic_, <address|title> links and \"• \" "
    "bullets.\n"
    "- After the draft, only if needed: \"### Missing links or details\" as \"- \" bullets, then one short sentence "
    "on what you could not verify. Skip sections that would be empty.\n"
    "- Short paragraphs of 1-3 sentences with a blank line between them; \"- \" bullets for documents, links and "
    "action items; \"- [ ] \" for things to do; numbered steps for procedures.\n"
    "- Tables only when comparing several items on the same few attributes; never for long titles, descriptions or "
    "drafts.\n"
    "- Bold sparingly: a key name, date or number now and then, never whole sentences or every title or ticket ID.\n"
    "- No \">\" quotes. Link a document by its descriptive title as a Markdown link, and only with a URL you actually "
    "saw; never invent links.\n"
    "- Say plainly what was done, what is planned and what is unverified; never claim that a tracker was updated, a "
    "message sent or tickets linked unless you saw it confirmed.\n"
    "- No repeated summaries, no extra alternatives, no closing offers like \"Let me know if…\".");

// Gathers all the context into `body` first, then writes the instructions around it. With a
// document kind set it returns early through Prompts::document, which gets only the question,
// kind, body and profile: the lessons, the live wording, the format rules and the remember and
// task instructions apply to answers alone.
QString prompt(const PromptInput &in) {
    const Writer w;
    const QDateTime now = Clock::shared()->now();

    // The meeting list, newest first.
    std::vector<const MeetingRecord *> newest;
    // Pointers are sorted instead of records, which avoids copying whole transcripts. They point
    // into in.meetings and are used only within this call.
    newest.reserve(in.meetings.size());
    for (const MeetingRecord &m : in.meetings)
        newest.push_back(&m);
    // Stable, so meetings that start at the same moment keep their incoming order. listed() sorts
    // and cuts in the same way; the two must stay in step.
    std::stable_sort(newest.begin(), newest.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt > b->startedAt; });
    // The minimum keeps this from growing the vector: added entries would be null pointers, and
    // the loop below dereferences each one.
    newest.resize(std::min(newest.size(), size_t(listedMeetings(in.live))));
    QStringList listLines;
    for (const MeetingRecord *m : newest)
        listLines << w.meetingLine(*m, now);

    // The meetings in detail.
    const QString search = in.lookup ? *in.lookup : searchText(in.question, in.history, in.followUp);
    QStringList blocks;
    // Three sources, in order of priority: the one meeting the chat is about, a choice made
    // beforehand, or a search done here. A beforehand choice that is set but empty still counts,
    // and gives "(none matched)" instead of a new search.
    if (in.scope) {
        blocks << w.detail(*in.scope, search, true);
    } else if (in.detailed) {
        for (const MeetingRecord &m : *in.detailed)
            blocks << w.detail(m, search, false);
    } else {
        for (const MeetingRecord &m : MeetingSearch::relevant(search, in.meetings, detailedMeetings(in.live)))
            blocks << w.detail(m, search, false);
    }

    // Memory and org chart are optional; a missing one gives an empty string, and its section is
    // then left out below.
    const QString digest = in.memory ? in.memory->digest(search, 15) : QString();
    const QString org = in.org ? in.org->context(search, 6) : QString();
    const QString files = attachmentsBlock(in.attachments, 60000);
    QStringList conversation;
    // Keeps the last 8 lines: with 11 in the history it starts at index 3. The comparison comes
    // first because the sizes are unsigned, and 5 - 8 would wrap to a huge number.
    const size_t firstLine = in.history.size() > 8 ? in.history.size() - 8 : 0;
    for (size_t i = firstLine; i < in.history.size(); ++i) {
        const ChatLine &line = in.history[i];
        // The user's lines get far more room than the assistant's, 8000 characters against 1500,
        // so pasted material survives while long earlier answers are shortened.
        conversation << (line.role == ChatLine::Role::User ? QStringLiteral("User: ") + Text::prefix(line.text, 8000)
                                                           : QStringLiteral("You: ") + Text::prefix(line.text, 1500));
    }

    // The context body.
    QString body = ToldContext::block(in.told);
    body += QStringLiteral("ALL MEETINGS (newest first):\n");
    body += listLines.isEmpty() ? QStringLiteral("(no meetings saved yet)") : listLines.join(QLatin1Char('\n'));
    body += QStringLiteral("\n\nMOST RELEVANT MEETINGS IN DETAIL:\n");
    body += blocks.isEmpty() ? QStringLiteral("(none matched)") : blocks.join(QStringLiteral("\n\n"));
    body += QLatin1Char('\n');
    // `org` can be non-empty only when in.org is set, which is why in.org is dereferenced here
    // without a check of its own.
    if (!org.isEmpty())
        body += QStringLiteral("\nORG CHART (from the user's HR export, imported ") + w.date(in.org->importedAt) +
                QStringLiteral("; answer who-reports-to-whom and titles from it):\n") + org + QLatin1Char('\n');
    if (!digest.isEmpty())
        body += QStringLiteral("\nLEARNED FROM PAST MEETINGS:\n") + digest + QLatin1Char('\n');
    if (!in.mirnNotes.isEmpty())
        body += QStringLiteral("\nNOTES FROM THE USER'S MEMORY (dated; older notes may be out of date):\n") +
                Text::prefix(in.mirnNotes, in.live ? 2500 : 4000) + QLatin1Char('\n');
    // Added whether or not the sections around it are present, as are the bare line breaks further
    // down, so neighbouring sections stay apart by at least a blank line.
    body += QLatin1Char('\n');
    if (!in.prepared.isEmpty())
        body += QStringLiteral("PREPARED CONTEXT (gathered from the user's sources in the background; use it first and "
                               "search only for what's missing or might have changed since):\n") +
                in.prepared + QLatin1Char('\n');
    body += QLatin1Char('\n');
    if (!files.isEmpty())
        body += QStringLiteral("FILES THE USER ADDED TO THIS CHAT:\n") + files + QLatin1Char('\n');
    body += QLatin1Char('\n');
    if (!conversation.isEmpty())
        body += QStringLiteral("CONVERSATION SO FAR:\n") + conversation.join(QLatin1Char('\n')) + QLatin1Char('\n');

    // A document instead of an answer.
    if (in.documentKind)
        return Prompts::document(in.question, *in.documentKind, body, in.profile);

    const QString name = in.profile.name.isEmpty() ? QStringLiteral("the user") : in.profile.name;
    QString out = QStringLiteral("You are ") + name + QStringLiteral("'s meeting assistant");
    if (!in.profile.role.isEmpty())
        out += QStringLiteral(" (they are ") + in.profile.role + QLatin1Char(')');
    out += QStringLiteral(".\nAnswer their question about their meetings and work. Use the meeting records and memory "
                          "notes below first,\nand answer straight away when they're enough. ");
    // Either the model must answer from the context or reply with the marker, or it may search the
    // tools itself. The two are exclusive: the marker rule says searching is impossible.
    out += in.contextOnly
               ? contextOnlyRule()
               : QStringLiteral("Only when they don't answer it, search the user's work tools (read-only; never send, "
                                "post or edit anything). Cite only tickets, pull requests, docs and threads you "
                                "actually saw that clearly match the question; leave out unrelated search results.");
    out += QStringLiteral(
        "\nName the meetings you used, with dates. If you don't know, say so; never invent facts.\n"
        "Never say you saved, stored or will remember something: the app shows the user what it keeps.\n"
        "When sources disagree, trust the most recent one (meetings and notes are dated, prepared context says when "
        "it\nwas gathered) and say in a few words that older notes differed.\n");
    if (in.scope)
        out += QStringLiteral("The user is asking about the meeting \"") + in.scope->displayTitle() +
               QStringLiteral("\" (") + w.date(in.scope->startedAt) + QStringLiteral(").");
    out += QLatin1Char('\n');
    // The focus rule is also needed when there is told context without `focused`, because that
    // block then opens the body.
    if (in.focused || !in.told.isEmpty())
        out += ToldContext::focusRule;
    out += QLatin1Char('\n');
    if (in.live)
        out += QStringLiteral("The meeting is happening right now; the user is in it and needs a short, glanceable "
                              "answer: at most 3 short lines, no headings.");
    out += QStringLiteral("\n\n");
    out += AnswerFeedback::promptBlock(in.lessons) + QLatin1Char('\n');
    out += body;
    out += QStringLiteral("\nQUESTION: ") + in.question + QStringLiteral("\n\n");
    out += in.live ? QStringLiteral("Reply in plain, short lines with no preamble; \"- \" bullets are fine.") : formatRules;
    out += QLatin1Char('\n');
    // A live answer never gets the remember instruction, even when `remember` is set, as it would
    // work against the limit of 3 short lines. The task instruction below has no such exception.
    if (in.remember && !in.live)
        out += RememberBlock::instruction;
    out += QLatin1Char('\n');
    if (in.task)
        out += TaskUpdate::instruction(*in.task);
    return out;
}

namespace {
// The newest meetings, as much of each as its list line reads, in the order prompt() lists them.
std::vector<MeetingRecord> listed(const std::vector<const MeetingRecord *> &all, bool live) {
    // A copy, because the sort below would otherwise reorder the caller's list, whose positions
    // must keep matching the record span.
    std::vector<const MeetingRecord *> newest = all;
    std::stable_sort(newest.begin(), newest.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt > b->startedAt; });
    newest.resize(std::min(newest.size(), size_t(listedMeetings(live))));
    std::vector<MeetingRecord> out;
    out.reserve(newest.size());
    for (const MeetingRecord *m : newest) {
        // The title, times, recap, first line and first terms.
        MeetingRecord line;
        // Copies only what a list line needs. If meetingLine() or gist() starts reading another
        // field, it must be added here too, or lines written from these copies will lack it.
        line.id = m->id;
        line.title = m->title;
        line.app = m->app;
        line.startedAt = m->startedAt;
        line.endedAt = m->endedAt;
        line.summary = m->summary;
        // One line is enough: gist() reads no further than the front of the transcript when there
        // is no usable recap.
        if (!m->transcript.empty())
            line.transcript.push_back(m->transcript.front());
        line.hints.assign(m->hints.begin(), m->hints.begin() + std::ptrdiff_t(std::min(kListedTerms, m->hints.size())));
        out.push_back(std::move(line));
    }
    return out;
}

// Keeps the order of the span, so index i means the same meeting in both. The pointers hold only
// while the caller's records stay in place.
std::vector<const MeetingRecord *> pointers(std::span<const MeetingRecord> meetings) {
    std::vector<const MeetingRecord *> all;
    all.reserve(meetings.size());
    for (const MeetingRecord &m : meetings)
        all.push_back(&m);
    return all;
}
} // namespace

// Returns reduced copies for the list and whole copies for the detail blocks, so the result
// doesn't depend on the caller's records afterwards. `words` is handed to the ranking next to the
// meetings.
MeetingChoice chooseMeetings(const QString &search, std::span<const MeetingRecord> meetings,
                             const std::vector<const MeetingSearch::MeetingWords *> &words, bool live) {
    const std::vector<const MeetingRecord *> all = pointers(meetings);
    MeetingChoice out{listed(all, live), {}};
    // The indices refer to `all`, which has the same order as `meetings`, so they can be used on
    // the span directly.
    for (const size_t i : MeetingSearch::relevantIndices(search, all, words, detailedMeetings(live)))
        out.detailed.push_back(meetings[i]);
    return out;
}

// The same choice for callers without word data at hand; the ranking then works from the records
// alone.
MeetingChoice chooseMeetings(const QString &search, std::span<const MeetingRecord> meetings, bool live) {
    return MeetingChoice{listed(pointers(meetings), live), MeetingSearch::relevant(search, meetings, detailedMeetings(live))};
}

// Decides by the form of the question, without looking at the history. "Why did that deadline move
// again?" has six words, opens with "why" and has "that" third, so it is a follow-up. "What did
// Anna say about the budget?" also has an opener, but no pointing word among its first five, so it
// stands alone.
bool isFollowUp(const QString &question) {
    const QStringList words = plainWords(question);
    if (words.isEmpty())
        return false;
    // Counts words as plainWords() cuts them: "Who owns billing?" has three and passes here, while
    // "What's the launch date?" has five, because "s" counts, and goes on to the checks below.
    if (words.size() <= 4)
        return true;
    static const QSet<QString> continuing{"elaborate", "expand", "continue"};
    static const QSet<QString> openers{"elaborate", "expand", "more", "why",  "how", "and",  "also",
                                       "explain",   "continue", "go", "tell", "what", "say"};
    static const QSet<QString> pointers{"that", "this", "it", "those", "these", "above", "previous", "last", "earlier"};
    if (continuing.contains(words.first()))
        return true;
    if (!openers.contains(words.first()))
        return false;
    // Only the start counts, since a pointing word later on often belongs to the sentence itself,
    // as in "Tell me when the billing migration finishes this year".
    for (qsizetype i = 0; i < std::min<qsizetype>(5, words.size()); ++i)
        if (pointers.contains(words[i]))
            return true;
    return false;
}

// A question that stands alone is returned unchanged. A follow-up names little to search for, so
// the last user line and the first 600 characters of the last answer take its place.
QString searchText(const QString &question, std::span<const ChatLine> history, bool followUp) {
    if (!followUp && !isFollowUp(question))
        return question;
    const ChatLine *lastUser = nullptr;
    const ChatLine *lastAnswer = nullptr;
    // Walks back from the newest line and stops once both are found. The two needn't be
    // neighbours: if the last user line got no answer, an older answer is used.
    for (auto it = history.rbegin(); it != history.rend() && !(lastUser && lastAnswer); ++it) {
        if (it->role == ChatLine::Role::User && !lastUser)
            lastUser = &*it;
        if (it->role == ChatLine::Role::Assistant && !lastAnswer)
            lastAnswer = &*it;
    }
    // Without an earlier user line there is nothing to follow up on, even if the history holds an
    // answer.
    if (!lastUser)
        return question;
    QString text = lastUser->text + QLatin1Char('\n') + (lastAnswer ? Text::prefix(lastAnswer->text, 600) : QString());
    // Only when the follow-up was detected here are the question's own words added. After "When
    // does billing launch?", the question "Why is that late?" adds just "late"; "Tell me more"
    // adds nothing. With `followUp` set by the caller, the search rests on the previous exchange
    // alone.
    if (!followUp) {
        QStringList own;
        for (const QString &word : plainWords(question))
            if (!fillerWords().contains(word))
                own << word;
        if (!own.isEmpty())
            text += QLatin1Char('\n') + own.join(QLatin1Char(' '));
    }
    return text;
}

// Spends the budget from the last attachment backwards, so the earliest are the first to be
// shortened or dropped, while prepending keeps the original order in the text. Headings don't
// count towards the budget, and attachments that aren't ready are skipped at no cost.
QString attachmentsBlock(std::span<const ChatAttachment> attachments, int budget) {
    QStringList entries;
    qsizetype remaining = budget;
    for (auto it = attachments.rbegin(); it != attachments.rend() && remaining > 0; ++it) {
        if (it->status != ChatAttachment::Status::Ready)
            continue;
        QString label;
        switch (it->kind) {
        case ChatAttachment::Kind::Text:
            label = QStringLiteral("text");
            break;
        case ChatAttachment::Kind::Document:
            label = QStringLiteral("document");
            break;
        case ChatAttachment::Kind::Image:
            label = QStringLiteral("image (shown to you with the message it came with)");
            break;
        case ChatAttachment::Kind::Audio:
            label = QStringLiteral("transcript of audio");
            break;
        case ChatAttachment::Kind::Video:
            label = QStringLiteral("transcript of video");
            break;
        }
        // No single file may take more than 25000 characters. With a budget of 60000 and three
        // texts of 30000, the last two get 25000 each and the first gets the remaining 10000.
        const qsizetype limit = std::min<qsizetype>(remaining, 25000);
        // An image adds only its heading and costs nothing. The emptiness check in the subtraction
        // below matters here: an image that carries text would otherwise look like a cut one and
        // be charged the full limit.
        const QString content = it->kind == ChatAttachment::Kind::Image ? QString() : Text::prefix(it->text, limit);
        entries.prepend(QStringLiteral("=== ") + it->name + QStringLiteral(" (") + label + QStringLiteral(") ===\n") +
                        content);
        // A cut text holds exactly `limit` characters; only a whole one needs counting.
        remaining -= content.size() < it->text.size() && !content.isEmpty() ? limit : Text::characterCount(content);
    }
    return entries.join(QStringLiteral("\n\n"));
}

// Works on a reply that is still arriving: true as long as the text so far could be, or already
// begins with, the marker. Empty text, "[[SE" and "[[SEARCH]] and more" pass; "[[S3" and "The"
// don't. True therefore doesn't mean the marker is complete.
bool mayBeSearchMarker(const QString &text) {
    const QStringView trimmed = QStringView(text).trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(searchMarker) || QStringView(searchMarker).startsWith(trimmed);
}

} // namespace doduvadiv::ChatContext
