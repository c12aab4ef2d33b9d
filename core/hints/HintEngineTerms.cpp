// Term spotting, instant hints from the context pack and look-ups of terms
// in the user's sources.
#include "hints/HintEngine.h"

#include "base/JSON.h"
#include "base/TermMatch.h"
#include "base/Text.h"
#include "llm/JSONExtract.h"
#include "llm/Prompts.h"

#include <chrono>

namespace doduvadiv {

namespace {
// Fractions of a millisecond are cut off: 120 gives 120000 ms, 0.0015 gives 1 ms.
std::chrono::milliseconds limit(double seconds) { return std::chrono::milliseconds(qint64(seconds * 1000)); }


// Recognises explanations that call the term a speech recognition mistake, such as "Probably
// misheard". It matches anywhere in the text and in any case; handle() drops those candidates.
const QRegularExpression &aboutTheTranscript() {
    static const QRegularExpression re(
        QStringLiteral("transcription error|mis-?heard|mis-?transcri|speech-to-text|transcript(ion)? (glitch|mistake)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The score given to each instant hint. A policy threshold above it turns instant hints off; the
// default of 60 lets them through.
constexpr int instantUnfamiliarity = 75;
// In characters; shorter glossary terms get no pattern and so no instant hint.
constexpr int instantMinLength = 3;
} // namespace

// ---- reply records -----------------------------------------------------

HintEngine::LookupResult HintEngine::LookupResult::fromJson(const QJsonObject &o) {
    const JSON::Reader r(o, typeName());
    LookupResult result;
    result.term = r.optionalString(QStringLiteral("term"));
    result.explanation = r.string(QStringLiteral("explanation"));
    result.source = r.optionalString(QStringLiteral("source"));
    result.userKnows = r.optionalBoolean(QStringLiteral("userKnows"));
    // Absent and false differ for lookupTask(): without this field the reply's explanation still
    // replaces the hint's, with false it does not.
    result.found = r.optionalBoolean(QStringLiteral("found"));
    result.mishearing = r.optionalBoolean(QStringLiteral("mishearing"));
    return result;
}

// ---- spotting ----------------------------------------------------------

bool HintEngine::shouldSpot(double now) const {
    if (m_spotting || m_unspentFrom >= m_segments.size())
        return false;
    // Either limit is enough. With the defaults, 25 new words start a spot 2 s after the last one,
    // and so do 3 words after 10 s.
    return newWordCount() >= m_config.spotAfterWords || now - m_lastSpotTime >= m_config.spotAfterSeconds;
}

// Sends the segments not yet spotted, with earlier ones as context. Only one spot runs at a time;
// text arriving meanwhile waits for spotDone().
void HintEngine::startSpot(double now) {
    if (m_spotting || m_unspentFrom >= m_segments.size())
        return;
    m_spotting = true;

    QStringList fresh;
    for (qsizetype i = m_unspentFrom; i < m_segments.size(); ++i)
        fresh.append(m_segments.at(i).text);
    // Must be read before m_unspentFrom moves, as that mark divides context from new text.
    const QStringList context = segmentTexts(now - m_config.contextSeconds, m_unspentFrom);

    // The text counts as spent when the request starts, not when it succeeds. With five segments
    // and the mark at 3, segments 3 and 4 are sent and the mark becomes 5; if the request fails
    // they are not sent again as new text.
    m_unspentFrom = int(m_segments.size());
    m_unspentWords = 0;
    m_lastSpotTime = now;

    const QString recent = context.join(QLatin1Char(' '));
    const QString newText = fresh.join(QLatin1Char(' '));
    QStringList alreadyHinted;
    alreadyHinted.reserve(m_hinted.size());
    // A hint stored under two keys, its term and the form heard, lists its term twice.
    for (auto it = m_hinted.cbegin(); it != m_hinted.cend(); ++it)
        alreadyHinted.append(it.value().term);
    const QString prompt = Prompts::spot(recent, newText, *m_pack, m_profile, alreadyHinted);

    QPointer<HintEngine> self(this);
    m_spotTask = TaskHandle::start([self, prompt, newText, now](CancelToken token) {
        return self ? self->spotTask(prompt, newText, now, token) : nothing();
    });
}

// Runs one spotting request and turns its reply into hints. While the engine lives, m_spotting has
// to be cleared at the end, here on cancelling and otherwise in spotDone(), or no further spot
// could start.
QCoro::Task<void> HintEngine::spotTask(QString prompt, QString newText, double now, CancelToken token) {
    QPointer<HintEngine> self(this);
    const LLMRunnerPtr llm = m_llm;
    const double callLimit = m_config.fastCallLimit;
    std::optional<std::vector<TermCandidate>> candidates;
    QString failure;
    bool cancelled = false;
    try {
        // Tasks are built in their own statement: GCC 12 mishandles temporaries across a co_await.
        auto call = llm->run(prompt, LLMMode::Fast);
        // Without a limit, a runner that never answers would keep m_spotting set and stop spotting
        // for the rest of the meeting.
        auto bounded = withTimeout(std::move(call), limit(callLimit));
        const QString reply = co_await std::move(bounded);
        if (!self)
            co_return;
        candidates = decodeCandidates(reply);
    } catch (const CancelledError &) {
        cancelled = true;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    // Checked again because a failed call skips the check in the try block, and the engine may
    // have gone during the wait.
    if (!self)
        co_return;
    // Cancelling reports no error and starts no follow-up spot.
    if (token.isCancelled() || cancelled) {
        m_spotting = false;
        co_return;
    }
    // An empty list is a success that shows nothing; a reply that can't be decoded is reported
    // like a failed call.
    if (candidates)
        handle(*candidates, newText, now);
    else
        yield(HintEvent::makeError(QStringLiteral("Spotting failed: ") + failure));
    // Uses the newest segment's time, since the talk went on during the request. A spot started at
    // 40 s with segments up to 52 s sees 12 s gone by, enough for the next one.
    spotDone(m_segments.isEmpty() ? now : m_segments.constLast().time);
}

void HintEngine::spotDone(double now) {
    // Cleared first, because startSpot() returns at once while it is set.
    m_spotting = false;
    if (m_unspentFrom < m_segments.size() &&
        (newWordCount() >= m_config.spotAfterWords || now - m_lastSpotTime >= m_config.spotAfterSeconds))
        startSpot(now);
}

void HintEngine::handle(const std::vector<TermCandidate> &candidates, const QString &context, double now) {
    QSet<QString> keys;
    keys.reserve(m_hinted.size());
    for (auto it = m_hinted.cbegin(); it != m_hinted.cend(); ++it)
        keys.insert(it.key());
    // The policy is given the keys already hinted and the time of the last hint, so both can count
    // in its choice.
    const auto chosen = m_config.policy.select(candidates, m_profile, *m_pack, keys, m_lastHintTime, now, &m_glossaryIndex);

    for (const HintPolicy::Scored &pick : chosen) {
        const TermCandidate &c = pick.candidate;
        // Skipped before anything is recorded, so the term stays open for a later hint and
        // m_lastHintTime does not move.
        if (aboutTheTranscript().match(c.explanation).hasMatch())
            continue;
        const bool fromGlossary = c.source && *c.source == QStringLiteral("glossary");
        // A score of 85 is looked up if the explanation is the model's own, but not if it came
        // from the glossary, unless the candidate asks for a look-up itself.
        const bool lookup = m_config.workspaceLookups && (c.needsWorkspaceLookup || (pick.score >= 80 && !fromGlossary));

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
        // Forms with the same key count as one term, so no separate heard form is shown for them.
        if (c.heard && UserProfile::termKey(*c.heard) != UserProfile::termKey(c.term))
            hint.heardAs = c.heard;

        // Stored under both forms, so that neither the right term nor the misheard one counts as
        // new later.
        m_hinted.insert(UserProfile::termKey(hint.term), hint);
        if (hint.heardAs)
            m_hinted.insert(UserProfile::termKey(*hint.heardAs), hint);
        m_lastHintTime = now;
        // Sent before the look-up starts, so the receiver knows the hint's id when an update or
        // withdrawal follows.
        yield(HintEvent::makeHint(hint));
        if (lookup)
            startLookup(hint, context, c.needsWorkspaceLookup);
    }
}

// ---- instant hints -----------------------------------------------------

void HintEngine::rebuildGlossaryPatterns() {
    // Pattern i belongs to glossary entry i, and instantHint() relies on that. This must run again
    // whenever m_pack is replaced.
    m_glossaryPatterns.clear();
    m_glossaryIndex = HintPolicy::GlossaryIndex(*m_pack);
    m_glossaryPatterns.reserve(m_pack->glossary.size());
    for (const GlossaryEntry &entry : m_pack->glossary) {
        if (entry.userKnows || Text::characterCount(entry.term) < instantMinLength) {
            // An empty slot instead of none, to keep the positions in step with the glossary.
            m_glossaryPatterns.emplace_back(std::nullopt);
            continue;
        }
        // Built from the lowercase term because instantHint() matches against lowercase text.
        m_glossaryPatterns.emplace_back(GlossaryPattern{entry.term.toLower(), UserProfile::termKey(entry.term), TermMatch::pattern(entry.term.toLower())});
    }
}

// Shows a glossary term found in the text without a model request. Each call gives at most one
// hint, the first that qualifies in glossary order.
void HintEngine::instantHint(const QString &text, double now) {
    const ContextPack &pack = *m_pack;
    if (pack.glossary.empty())
        return;
    const QString lowered = text.toLower();
    for (size_t i = 0; i < pack.glossary.size(); ++i) {
        const GlossaryEntry &entry = pack.glossary[i];
        const auto &pattern = m_glossaryPatterns[i];
        if (!pattern)
            continue; // known to the user, or too short
        // A plain search first: most segments hold none of the terms.
        if (!lowered.contains(pattern->lowered))
            continue;
        if (m_hinted.contains(pattern->key) || m_profile.knows(entry.term))
            continue;
        // The plain search also finds a term inside a longer word, as "arc" in "search"; the
        // pattern decides whether it counts.
        if (!pattern->regex.match(lowered).hasMatch())
            continue;
        // Returns instead of trying the next entry, since they would all get the same score.
        if (m_config.policy.threshold > instantUnfamiliarity)
            return;
        Hint hint;
        hint.id = JSON::newUUID();
        hint.term = entry.term;
        hint.explanation = entry.meaning;
        hint.unfamiliarity = instantUnfamiliarity;
        hint.reason = QStringLiteral("In your meeting notes");
        hint.source = entry.source ? entry.source : std::optional<QString>(QStringLiteral("Workspace"));
        hint.status = Hint::Status::Ready;
        hint.time = now;
        // Recorded like a spotted hint, so the next spotting prompt lists the term as already
        // hinted.
        m_hinted.insert(UserProfile::termKey(entry.term), hint);
        m_lastHintTime = now;
        yield(HintEvent::makeHint(hint));
        return;
    }
}

// ---- look-ups ----------------------------------------------------------

void HintEngine::startLookup(Hint hint, QString context, bool companySpecific) {
    const QString prompt = Prompts::lookup(hint.term, context, m_profile);
    QPointer<HintEngine> self(this);
    // Look-ups are collected in a list because, unlike spots, several may run at once.
    m_lookups.append(TaskHandle::start([self, hint, prompt, companySpecific](CancelToken token) {
        return self ? self->lookupTask(hint, prompt, companySpecific, token) : nothing();
    }));
}

// Works on its own copy of the hint, whose id stays the same, and ends in an update, a withdrawal
// or, when cancelled, in no event.
QCoro::Task<void> HintEngine::lookupTask(Hint hint, QString prompt, bool companySpecific, CancelToken token) {
    QPointer<HintEngine> self(this);
    const LLMRunnerPtr llm = m_llm;
    const double callLimit = m_config.workspaceCallLimit;
    std::optional<LookupResult> result;
    QString failure;
    try {
        auto call = llm->run(prompt, LLMMode::Workspace);
        auto bounded = withTimeout(std::move(call), limit(callLimit));
        const QString reply = co_await std::move(bounded);
        if (!self || token.isCancelled())
            co_return;
        result = decodeReply<LookupResult>(reply);
    } catch (const CancelledError &) {
        co_return;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (!self || token.isCancelled())
        co_return;

    // After a failure the code still goes on to finishLookup() with the first explanation, so the
    // hint does not stay in the Checking state.
    if (!result) {
        yield(HintEvent::makeError(QStringLiteral("Lookup for ") + hint.term + QStringLiteral(" failed: ") + failure));
    } else {
        const LookupResult &r = *result;
        const bool sameTerm = !r.term || UserProfile::normalize(*r.term) == UserProfile::normalize(hint.term);
        const bool found = r.found.value_or(false);
        // Withdraws the hint if nothing was found and the term was misheard, or needed the
        // workspace to explain it and was not corrected. A missing `found` counts as not found
        // here. A corrected term or a generally known one keeps its hint. The entry in m_hinted
        // stays, so the term still counts as hinted.
        if (!found && (r.mishearing.value_or(false) || (sameTerm && companySpecific))) {
            yield(HintEvent::makeWithdrawn(hint));
            co_return;
        }
        // An explicit "not found" keeps the first explanation and source. Otherwise both are
        // replaced, and a reply without a source clears the old one.
        if (!r.found || *r.found) {
            hint.explanation = r.explanation;
            hint.source = r.source;
        }
        if (r.term) {
            const QString corrected = Text::trimmed(*r.term);
            // The corrected term takes over and the old one becomes the heard form. Terms that
            // normalize alike are left as they are.
            if (!corrected.isEmpty() && UserProfile::normalize(corrected) != UserProfile::normalize(hint.term)) {
                hint.heardAs = hint.term;
                hint.term = corrected;
                if (m_profile.knows(corrected))
                    hint.unfamiliarity = 0;
            }
        }
        if (r.userKnows.value_or(false)) {
            // With the default penalty of 45, a score of 85 drops to 40, and 30 stops at 0 instead
            // of going negative.
            hint.unfamiliarity = std::max(0, int(hint.unfamiliarity) - m_config.policy.knownInWorkspacePenalty);
            hint.reason = QStringLiteral("You've discussed this before");
        }
    }
    hint.status = Hint::Status::Workspace;
    finishLookup(hint);
}

void HintEngine::finishLookup(const Hint &hint) {
    // Updates the entry under the form first heard and adds one for a corrected term. Without a
    // heard form both lines write the same key.
    m_hinted.insert(UserProfile::termKey(hint.heardAs ? *hint.heardAs : hint.term), hint);
    m_hinted.insert(UserProfile::termKey(hint.term), hint);
    yield(HintEvent::makeUpdated(hint));
}

// ---- reply decoding ----------------------------------------------------

template <typename T> T HintEngine::decodeReply(const QString &reply) {
    // T has to provide typeName() and a fromJson() that takes an object.
    return JSONExtract::decode<T>(reply, T::typeName(), [](const QJsonValue &value) {
        if (!value.isObject())
            throw DecodeError(T::typeName() + QStringLiteral(": not an object"));
        return T::fromJson(value.toObject());
    });
}

std::vector<TermCandidate> HintEngine::decodeCandidates(const QString &reply) {
    return JSONExtract::decode<std::vector<TermCandidate>>(
        reply, QStringLiteral("Array<TermCandidate>"), [](const QJsonValue &value) {
            if (!value.isArray())
                throw DecodeError(QStringLiteral("not a list"));
            return JSON::Reader::decodeArray<TermCandidate>(value.toArray(), QStringLiteral("Array<TermCandidate>"));
        });
}

// The template's body is in this .cpp, so other source files can link only to the instances named
// here. A further reply type decoded elsewhere needs its own line.
template HintEngine::Detection HintEngine::decodeReply<HintEngine::Detection>(const QString &);
template HintEngine::Draft HintEngine::decodeReply<HintEngine::Draft>(const QString &);

} // namespace doduvadiv
