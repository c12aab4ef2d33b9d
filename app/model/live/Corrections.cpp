/*
 * Asks a language model how a misheard phrase should read, and applies a chosen correction to the
 * meetings. Suggesting changes nothing; applying can update the workspace's remembered
 * corrections, a stored meeting and the current one. Remembered corrections come back through
 * knownTerms into later prompts, so new suggestions are asked for with them.
 */
#include "model/live/Corrections.h"

#include "model/live/LiveMeeting.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "base/JSON.h"
#include "base/Text.h"
#include "llm/JSONExtract.h"
#include "llm/Prompts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace doduvadiv {

Corrections::Corrections(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

// Gathers learned terms, then the glossary, then corrected spellings, keeping the first of exact
// repeats. The comparison is case-sensitive, so "API" and "api" both stay.
QStringList Corrections::knownTerms() const {
    QStringList terms;
    QSet<QString> seen;
    auto add = [&](const QString &term) {
        if (!seen.contains(term)) {
            seen.insert(term);
            terms.append(term);
        }
    };
    for (const LearnedMemory::Term &t : m_n.workspace.memory->learned().terms)
        add(t.term);
    for (const GlossaryEntry &g : m_n.live->pack().glossary)
        add(g.term);
    for (const Correction &c : m_n.workspace.data->corrections())
        add(c.correct);
    return terms;
}

// The texts are taken by value because the coroutine can outlive the caller's strings while it
// waits for the reply. No configured provider, a failed run, an unreadable reply or one without a
// correction all end in no value.
QCoro::Task<std::optional<Corrections::CorrectionSuggestion>>
Corrections::suggestCorrection(QString selection, QString sentence, QString meetingTitle) {
    if (!m_n.workspace.providers->isConfigured())
        co_return std::nullopt;
    const QString prompt = Prompts::fixTranscription(selection, sentence, meetingTitle, knownTerms());
    const LLMRunnerPtr runner = m_n.workspace.runners->runner(Purpose::Hints);
    try {
        const QString reply = co_await runner->run(prompt, LLMMode::Fast);
        const QJsonObject record = JSONExtract::decode<QJsonObject>(
            reply, QStringLiteral("correction"), [](const QJsonValue &value) {
                if (!value.isObject())
                    throw DecodeError(QStringLiteral("not an object"));
                return value.toObject();
            });
        // A missing or non-string field reads as empty, which counts as no suggestion.
        const QString correct = record.value(QStringLiteral("correct")).toString();
        if (correct.isEmpty())
            co_return std::nullopt;
        QStringList alternatives;
        for (const QJsonValue &v : record.value(QStringLiteral("alternatives")).toArray())
            if (v.isString())
                alternatives.append(v.toString());
        co_return CorrectionSuggestion{correct, alternatives, record.value(QStringLiteral("why")).toString()};
    } catch (const std::exception &) {
        co_return std::nullopt; // no suggestion: the sheet offers none
    }
}

void Corrections::applyCorrection(const QString &heard, const QString &correct,
                                  const std::optional<QString> &meetingID, bool remember) {
    const QString wrong = Text::trimmed(heard);
    const QString right = Text::trimmed(correct);
    // Case counts here: "alpha" to "Alpha" goes on, while "Alpha " to "Alpha" is equal after
    // trimming and stops.
    if (wrong.isEmpty() || right.isEmpty() || wrong == right)
        return;
    const Correction fix{JSON::newUUID(), wrong, right, m_n.workspace.clock->now()};
    if (remember) {
        // A fix for the same words replaces the older one.
        const QString key = Text::normalizedKey(wrong);
        std::vector<Correction> kept;
        for (const Correction &c : m_n.workspace.data->corrections())
            if (Text::normalizedKey(c.heard) != key)
                kept.push_back(c);
        kept.push_back(fix);
        // Set in memory first; the save then reads the list back, since kept has been moved from.
        m_n.workspace.data->setCorrections(std::move(kept));
        m_n.workspace.data->correctionStore().save(m_n.workspace.data->corrections());
    }
    // An id that matches no stored meeting is passed over; without an id, the current meeting is
    // the only one that can change.
    if (meetingID)
        if (const MeetingRecord *stored = m_n.workspace.meetings->find(*meetingID))
            m_n.workspace.meetings->upsert(Correction::apply({fix}, *stored));
    const std::optional<MeetingRecord> &live = m_n.live->current();
    // With id "m1" while "m2" is current, the current meeting stays as it is.
    if (live && (!meetingID || *meetingID == live->id))
        m_n.live->applyToCurrent(fix);
    m_n.workspace.log->write(QStringLiteral("correction: ") + wrong + QStringLiteral(" → ") + right +
                   (remember ? QStringLiteral(" (remembered)") : QString()));
}

} // namespace doduvadiv
