/*
 * Finds terms in the running transcript that are worth explaining and reports them as hint events.
 * A finished segment can give an instant hint from the glossary, a partial utterance a tentative
 * one that the final text confirms or withdraws, and unexamined segments go in batches to the
 * model, whose picks may be followed by a workspace lookup. Hints that were shown are kept in
 * m_hinted under their term keys, which the later passes consult to avoid repeats. Tasks hold a
 * guarded pointer and test it after each await, because this object may be gone by then.
 */
#include "hints/TermSpotter.h"

#include "base/JSON.h"
#include "base/TermMatch.h"
#include "base/Text.h"
#include "hints/ModelReplies.h"
#include "llm/Prompts.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace doduvadiv {

using ModelReplies::limit;
using ModelReplies::nothing;

namespace {
int spaceSeparatedWords(const QString &text) {
    // Only the space character separates; tabs and line breaks do not.
    return int(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

// Matches explanations that speak of a transcription mistake instead of a term; handle drops those
// candidates.
const QRegularExpression &aboutTheTranscript() {
    static const QRegularExpression re(
        QStringLiteral("transcription error|mis-?heard|mis-?transcri|speech-to-text|transcript(ion)? (glitch|mistake)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
} // namespace

TermSpotter::TermSpotter(const HintEngineShared &shared, QObject *parent) : QObject(parent), m_shared(shared) {
    rebuildGlossaryPatterns();
}

TermSpotter::~TermSpotter() { cancel(); }

// Asks the tasks to stop without waiting for them. They test their tokens after the model call
// returns and then end without an event.
void TermSpotter::cancel() {
    for (const TaskHandle &t : std::as_const(m_lookups))
        t.cancel();
    if (m_spotTask)
        m_spotTask->cancel();
}

// Must follow a change of the shared pack before the next text is handled, because glossaryHits
// pairs patterns and glossary entries by position.
void TermSpotter::packChanged() { rebuildGlossaryPatterns(); }

// The new segment must already be the last one in the shared list, as its text is read from there.
void TermSpotter::segmentAdded(double now) {
    const QString &text = m_shared.segments.at(m_shared.segments.size() - 1).text;
    m_unspentWords += spaceSeparatedWords(text);
    // The utterance's tentative hint, confirmed, is its instant hint.
    if (!settleTentative(text.toLower()))
        instantHint(text, now);
    if (shouldSpot(now))
        startSpot(now);
}

// Tasks are built in their own statement throughout: GCC 12 mishandles
// temporaries that live across a co_await.
QCoro::Task<void> TermSpotter::flush() {
    QPointer<TermSpotter> self(this);
    if (m_spotTask) {
        // A copy of the handle, because spotDone may put a new task in m_spotTask while this one
        // is awaited.
        const TaskHandle spot = *m_spotTask;
        auto waiting = spot.wait();
        co_await std::move(waiting);
        if (!self)
            co_return;
    }
    // Goes on until each segment has been handed to a spot. startSpot is called directly, so a
    // short rest below the word and time limits is examined too.
    while (m_spotting || m_unspentFrom < m_shared.segments.size()) {
        if (!m_spotting)
            startSpot(m_shared.segments.lastTime());
        if (!m_spotTask)
            break;
        const TaskHandle spot = *m_spotTask;
        auto waiting = spot.wait();
        co_await std::move(waiting);
        if (!self)
            co_return;
    }
    // Lookups come last because the spots above may start them. Each handle leaves the list before
    // the wait, so the list may change meanwhile.
    while (!m_lookups.isEmpty()) {
        const TaskHandle lookup = m_lookups.takeFirst();
        auto waiting = lookup.wait();
        co_await std::move(waiting);
        if (!self)
            co_return;
    }
}

QStringList TermSpotter::shownTerms() const {
    QStringList terms;
    QSet<QString> ids;
    for (auto it = m_hinted.cbegin(); it != m_hinted.cend(); ++it) {
        // A hint with a heardAs form is stored under two keys with the same id; the id test lists
        // it once.
        if (!ids.contains(it.value().id)) {
            ids.insert(it.value().id);
            terms.append(it.value().term);
        }
    }
    return terms;
}

// ---- reply records -----------------------------------------------------

TermSpotter::LookupResult TermSpotter::LookupResult::fromJson(const QJsonObject &o) {
    // Optional keys that are absent stay unset, and lookupTask relies on that: a missing found is
    // treated differently from a false one.
    const JSON::Reader r(o, typeName());
    LookupResult result;
    result.term = r.optionalString(QStringLiteral("term"));
    result.explanation = r.string(QStringLiteral("explanation"));
    result.source = r.optionalString(QStringLiteral("source"));
    result.userKnows = r.optionalBoolean(QStringLiteral("userKnows"));
    result.found = r.optionalBoolean(QStringLiteral("found"));
    result.mishearing = r.optionalBoolean(QStringLiteral("mishearing"));
    return result;
}

// ---- spotting ----------------------------------------------------------

bool TermSpotter::shouldSpot(double now) const {
    if (m_spotting || m_unspentFrom >= m_shared.segments.size())
        return false;
    // Either limit is enough: the word count serves fast talk, the time limit lets a few words
    // through in slow talk. This is tested when a segment arrives or a spot ends, not by a timer.
    return m_unspentWords >= m_shared.config.spotAfterWords || now - m_lastSpotTime >= m_shared.config.spotAfterSeconds;
}

void TermSpotter::startSpot(double now) {
    const SegmentList &segments = m_shared.segments;
    if (m_spotting || m_unspentFrom >= segments.size())
        return;
    // Set before the task exists, so that one spot runs at a time and later segments gather for
    // the next.
    m_spotting = true;

    QStringList fresh;
    for (qsizetype i = m_unspentFrom; i < segments.size(); ++i)
        fresh.append(segments.at(i).text);
    // The context ends where the fresh text begins, so no segment is in both. With 10 segments and
    // m_unspentFrom at 7, segments 7 to 9 are fresh and the context is drawn from 0 to 6.
    const QStringList context = segments.texts(now - m_shared.config.contextSeconds, m_unspentFrom);

    // The segments count as spent when the call starts, not when it succeeds. After a failure they
    // are not sent as new text again, but can still appear as context.
    m_unspentFrom = segments.size();
    m_unspentWords = 0;
    m_lastSpotTime = now;

    const QString recent = context.join(QLatin1Char(' '));
    const QString newText = fresh.join(QLatin1Char(' '));
    QStringList alreadyHinted;
    alreadyHinted.reserve(m_hinted.size());
    for (auto it = m_hinted.cbegin(); it != m_hinted.cend(); ++it)
        alreadyHinted.append(it.value().term);
    const QString prompt = Prompts::spot(recent, newText, *m_shared.pack, m_shared.profile, alreadyHinted);

    QPointer<TermSpotter> self(this);
    // The task works on copies of the prompt and text. If this object is gone before the task
    // begins, an empty task takes its place.
    m_spotTask = TaskHandle::start([self, prompt, newText, now](CancelToken token) {
        return self ? self->spotTask(prompt, newText, now, token) : nothing();
    });
}

QCoro::Task<void> TermSpotter::spotTask(QString prompt, QString newText, double now, CancelToken token) {
    QPointer<TermSpotter> self(this);
    const LLMRunnerPtr llm = m_shared.llm;
    const double callLimit = m_shared.config.fastCallLimit;
    std::optional<std::vector<TermCandidate>> candidates;
    QString failure;
    bool cancelled = false;
    try {
        // Tasks are built in their own statement: GCC 12 mishandles temporaries across a co_await.
        auto call = llm->run(prompt, LLMMode::Fast);
        auto bounded = withTimeout(std::move(call), limit(callLimit));
        const QString reply = co_await std::move(bounded);
        if (!self)
            co_return;
        // Decoding inside the try lets an unreadable reply end in the same error event as a failed
        // call.
        candidates = decodeCandidates(reply);
    } catch (const CancelledError &) {
        cancelled = true;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (!self)
        co_return;
    // A cancelled spot frees the flag but skips spotDone, so it neither reports anything nor
    // starts a follow-up.
    if (token.isCancelled() || cancelled) {
        m_spotting = false;
        co_return;
    }
    if (candidates)
        handle(*candidates, newText, now);
    else
        m_shared.yield(HintEvent::makeError(QStringLiteral("Spotting failed: ") + failure));
    // Uses the newest segment's time, as talk went on during the call. A spot begun at 100 with
    // the last segment at 112 counts 12 seconds towards the next one; the old time would count
    // none.
    spotDone(m_shared.segments.lastTime(now));
}

void TermSpotter::spotDone(double now) {
    // Cleared first, because shouldSpot refuses while the flag is set.
    m_spotting = false;
    if (shouldSpot(now))
        startSpot(now);
}

void TermSpotter::handle(const std::vector<TermCandidate> &candidates, const QString &context, double now) {
    QSet<QString> keys;
    keys.reserve(m_hinted.size());
    for (auto it = m_hinted.cbegin(); it != m_hinted.cend(); ++it)
        keys.insert(it.key());
    const HintEngineConfig &config = m_shared.config;
    const auto chosen =
        config.policy.select(candidates, m_shared.profile, *m_shared.pack, keys, m_lastHintTime, now, &m_glossaryIndex);

    for (const HintPolicy::Scored &pick : chosen) {
        const TermCandidate &c = pick.candidate;
        if (aboutTheTranscript().match(c.explanation).hasMatch())
            continue;
        const bool fromGlossary = c.source && *c.source == QStringLiteral("glossary");
        // The configuration switch overrides both reasons for a lookup: the model asked for one,
        // or the score is high and the explanation did not come from the glossary.
        const bool lookup =
            config.workspaceLookups && (c.needsWorkspaceLookup || (pick.score >= lookupScore && !fromGlossary));

        Hint hint;
        hint.id = JSON::newUUID();
        hint.term = c.term;
        hint.explanation = c.explanation;
        hint.reason = c.reason;
        hint.unfamiliarity = pick.score;
        if (fromGlossary)
            hint.source = QStringLiteral("Workspace");
        hint.status = lookup ? Hint::Status::Checking : Hint::Status::Ready;
        hint.time = now;
        // Compared by term key, so a heard form with the same key as the term is not shown as a
        // mishearing.
        if (c.heard && UserProfile::termKey(*c.heard) != UserProfile::termKey(c.term))
            hint.heardAs = c.heard;

        remember(hint);
        m_lastHintTime = now;
        // The hint goes out before its lookup starts, so a later update or withdrawal refers to a
        // hint already reported.
        m_shared.yield(HintEvent::makeHint(hint));
        if (lookup)
            startLookup(hint, context, c.needsWorkspaceLookup);
    }
}

// ---- instant hints -----------------------------------------------------

void TermSpotter::rebuildGlossaryPatterns() {
    m_glossaryPatterns.clear();
    const ContextPack &pack = *m_shared.pack;
    m_glossaryIndex = HintPolicy::GlossaryIndex(pack);
    m_glossaryPatterns.reserve(pack.glossary.size());
    for (const GlossaryEntry &entry : pack.glossary) {
        if (entry.userKnows || Text::characterCount(entry.term) < instantMinLength) {
            // An empty slot keeps pattern i beside glossary entry i: if entry 1 is too short,
            // entry 2 still finds its pattern at index 2.
            m_glossaryPatterns.emplace_back(std::nullopt);
            continue;
        }
        m_glossaryPatterns.emplace_back(GlossaryPattern{entry.term.toLower(), UserProfile::termKey(entry.term), TermMatch::pattern(entry.term.toLower())});
    }
}

// Glossary hints carry a fixed unfamiliarity, so a policy threshold above it turns both instant
// and tentative hints off.
bool TermSpotter::instantHintsOn() const {
    return !m_shared.pack->glossary.empty() && m_shared.config.policy.threshold <= instantUnfamiliarity;
}

// Hits come in glossary order, not in the order spoken. The text must be lower-cased already, like
// the stored patterns; firstOnly ends the search at the first hit.
std::vector<TermSpotter::GlossaryHit> TermSpotter::glossaryHits(const QString &lowered, bool firstOnly) const {
    std::vector<GlossaryHit> hits;
    QSet<QString> keys;
    const ContextPack &pack = *m_shared.pack;
    for (size_t i = 0; i < pack.glossary.size(); ++i) {
        const auto &pattern = m_glossaryPatterns[i];
        if (!pattern)
            continue; // known to the user, or too short
        // A plain search first: most segments hold none of the terms.
        if (!lowered.contains(pattern->lowered))
            continue;
        // Skips terms found earlier in this search, hinted before or known to the profile, ahead
        // of the costlier pattern match.
        if (keys.contains(pattern->key) || m_hinted.contains(pattern->key) || m_shared.profile.knows(pack.glossary[i].term))
            continue;
        const QRegularExpressionMatch match = pattern->regex.match(lowered);
        if (!match.hasMatch())
            continue;
        // The end of the match lets partialHeard see whether more words follow the term.
        hits.push_back({i, match.capturedEnd()});
        if (firstOnly)
            break;
        keys.insert(pattern->key);
    }
    return hits;
}

Hint TermSpotter::instantHintFor(size_t entry, double now) const {
    const GlossaryEntry &e = m_shared.pack->glossary[entry];
    Hint hint;
    hint.id = JSON::newUUID();
    hint.term = e.term;
    hint.explanation = e.meaning;
    hint.unfamiliarity = instantUnfamiliarity;
    hint.reason = QStringLiteral("In your meeting notes");
    hint.source = e.source ? e.source : std::optional<QString>(QStringLiteral("Workspace"));
    hint.status = Hint::Status::Ready;
    hint.time = now;
    return hint;
}

void TermSpotter::instantHint(const QString &text, double now) {
    if (!instantHintsOn())
        return;
    // Asks for the first hit alone, so a segment gives at most one instant hint even when it names
    // several glossary terms.
    const std::vector<GlossaryHit> hits = glossaryHits(text.toLower(), true);
    if (hits.empty())
        return;
    const Hint hint = instantHintFor(hits.front().entry, now);
    remember(hint);
    m_lastHintTime = now;
    m_shared.yield(HintEvent::makeHint(hint));
}

// ---- tentative hints ---------------------------------------------------

void TermSpotter::partialHeard(const QString &text, double now) {
    // One tentative hint at a time: further partial texts are ignored until settleTentative clears
    // it.
    if (m_tentative || !instantHintsOn())
        return;
    const QString lowered = text.toLower();
    const std::vector<GlossaryHit> hits = glossaryHits(lowered, false);
    QList<PartialTerms::Found> found;
    for (const GlossaryHit &hit : hits) {
        // True when a letter or digit follows the match. For the term "api", the text "the api
        // gateway" gives true and "the api" false, where the last word may still be growing.
        const bool wordAfter = std::any_of(lowered.cbegin() + hit.end, lowered.cend(),
                                           [](QChar c) { return c.isLetterOrNumber(); });
        found.append({m_glossaryPatterns[hit.entry]->key, wordAfter});
    }
    const QList<QString> certain = m_partials.partial(found);
    for (const GlossaryHit &hit : hits) {
        const GlossaryPattern &pattern = *m_glossaryPatterns[hit.entry];
        if (!certain.contains(pattern.key))
            continue;
        // The pattern is stored with the hint, so settling can test the final text without going
        // back to the glossary.
        m_tentative = Tentative{instantHintFor(hit.entry, now), pattern.regex};
        m_shared.yield(HintEvent::makeTentative(m_tentative->hint));
        return;
    }
}

// Returns true just when the hint is confirmed; segmentAdded then skips the instant hint, so one
// utterance does not give two.
bool TermSpotter::settleTentative(const QString &lowered) {
    // Runs even without a tentative hint, since m_partials has seen this utterance's texts either
    // way.
    m_partials.utteranceEnded();
    if (!m_tentative)
        return false;
    const Tentative tentative = std::move(*m_tentative);
    m_tentative.reset();
    // Only a term the final text holds counts as hinted: a withdrawn one may be
    // shown later, when it is really said.
    if (!tentative.regex.match(lowered).hasMatch()) {
        m_shared.yield(HintEvent::makeWithdrawn(tentative.hint));
        return false;
    }
    remember(tentative.hint);
    // Takes the time at which the tentative hint appeared, not that of the segment confirming it.
    m_lastHintTime = tentative.hint.time;
    m_shared.yield(HintEvent::makeConfirmed(tentative.hint));
    return true;
}

// Settles with no final text, so a pending tentative hint is withdrawn.
void TermSpotter::utteranceEnded() { settleTentative(QString()); }

// ---- look-ups ----------------------------------------------------------

void TermSpotter::startLookup(Hint hint, QString context, bool companySpecific) {
    const QString prompt = Prompts::lookup(hint.term, context, m_shared.profile);
    QPointer<TermSpotter> self(this);
    m_lookups.append(TaskHandle::start([self, hint, prompt, companySpecific](CancelToken token) {
        return self ? self->lookupTask(hint, prompt, companySpecific, token) : nothing();
    }));
}

QCoro::Task<void> TermSpotter::lookupTask(Hint hint, QString prompt, bool companySpecific, CancelToken token) {
    QPointer<TermSpotter> self(this);
    const LLMRunnerPtr llm = m_shared.llm;
    const double callLimit = m_shared.config.workspaceCallLimit;
    std::optional<LookupResult> result;
    QString failure;
    try {
        auto call = llm->run(prompt, LLMMode::Workspace);
        auto bounded = withTimeout(std::move(call), limit(callLimit));
        const QString reply = co_await std::move(bounded);
        if (!self || token.isCancelled())
            co_return;
        result = ModelReplies::decode<LookupResult>(reply);
    } catch (const CancelledError &) {
        co_return;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (!self || token.isCancelled())
        co_return;

    // A failed lookup reports an error and then still falls through to finishLookup: the hint
    // keeps its first explanation but leaves the checking state.
    if (!result) {
        m_shared.yield(HintEvent::makeError(QStringLiteral("Lookup for ") + hint.term + QStringLiteral(" failed: ") + failure));
    } else {
        const LookupResult &r = *result;
        // A reply without a term counts as being about the same term.
        const bool sameTerm = !r.term || UserProfile::normalize(*r.term) == UserProfile::normalize(hint.term);
        const bool found = r.found.value_or(false);
        // Not found withdraws the hint if the model calls it a mishearing, or if the term is
        // unchanged and had needed the workspace. A general term that is simply not found keeps
        // its first explanation.
        if (!found && (r.mishearing.value_or(false) || (sameTerm && companySpecific))) {
            // The hint stays in m_hinted, so glossaryHits goes on skipping the term after the
            // withdrawal.
            m_shared.yield(HintEvent::makeWithdrawn(hint));
            co_return;
        }
        // A missing found was taken as false above, but a hint that got past that test still
        // accepts the explanation here. An explicit false leaves the old text and source.
        if (!r.found || *r.found) {
            hint.explanation = r.explanation;
            hint.source = r.source;
        }
        if (r.term) {
            const QString corrected = Text::trimmed(*r.term);
            if (!corrected.isEmpty() && UserProfile::normalize(corrected) != UserProfile::normalize(hint.term)) {
                // The old term moves to heardAs before it is overwritten, so remember files the
                // hint under both forms.
                hint.heardAs = hint.term;
                hint.term = corrected;
                if (m_shared.profile.knows(corrected))
                    hint.unfamiliarity = 0;
            }
        }
        if (r.userKnows.value_or(false)) {
            // Bounded at zero: with a penalty of 30, an unfamiliarity of 50 becomes 20 and one of
            // 20 becomes 0.
            hint.unfamiliarity = std::max(0, int(hint.unfamiliarity) - m_shared.config.policy.knownInWorkspacePenalty);
            hint.reason = QStringLiteral("You've discussed this before");
        }
    }
    hint.status = Hint::Status::Workspace;
    finishLookup(hint);
}

void TermSpotter::finishLookup(const Hint &hint) {
    remember(hint);
    m_shared.yield(HintEvent::makeUpdated(hint));
}

// Stores the hint under its term and its heard form, so a later mention of either is recognised.
// An entry with the same key is replaced, which is how a lookup's result takes the place of the
// first hint.
void TermSpotter::remember(const Hint &hint) {
    m_hinted.insert(UserProfile::termKey(hint.term), hint);
    if (hint.heardAs)
        m_hinted.insert(UserProfile::termKey(*hint.heardAs), hint);
}

// Restores hints without sending events or touching m_lastHintTime, so their terms count as hinted
// but do not affect the spacing of new ones.
void TermSpotter::recall(const std::vector<Hint> &shown) {
    for (const Hint &hint : shown)
        remember(hint);
}

// ---- reply decoding ----------------------------------------------------

std::vector<TermCandidate> TermSpotter::decodeCandidates(const QString &reply) {
    return JSONExtract::decode<std::vector<TermCandidate>>(
        reply, QStringLiteral("Array<TermCandidate>"), [](const QJsonValue &value) {
            // A single object is refused as well. A decoding error that reaches spotTask becomes
            // its error event.
            if (!value.isArray())
                throw DecodeError(QStringLiteral("not a list"));
            return JSON::Reader::decodeArray<TermCandidate>(value.toArray(), QStringLiteral("Array<TermCandidate>"));
        });
}

} // namespace doduvadiv
