#pragma once

#include "records/Hint.h"
#include "records/SuggestedAnswer.h"

#include <QMetaType>
#include <QString>

#include <variant>

namespace doduvadiv {

// One result of the hint engine, in the order the engine reports them.
struct HintEvent {
    enum class Kind {
        Hint,          // Hint: a new hint is shown
        Updated,       // Hint: a look-up changed a shown hint (same id)
        Withdrawn,     // Hint: a look-up decided the term was not worth showing, or the final
                       // text of an utterance lacks the term of its tentative hint
        Tentative,     // Hint: a term certain in the tentative text, shown at once; the
                       // utterance's final text confirms it (Confirmed) or withdraws it
        Confirmed,     // Hint: the final text holds a tentative hint's term (same id)
        Answer,        // SuggestedAnswer: a suggested answer starts drafting
        AnswerForYou,  // text: id of an answer that turned out to be for the user
        AnswerUpdated, // SuggestedAnswer: an answer changed (same id)
        Status,        // text: a status line for the user
        Error,         // text: a failure to report
        Note,          // text: a note on a decision, for the log
    };

    Kind kind = Kind::Status;
    std::variant<QString, Hint, SuggestedAnswer> payload;

    static HintEvent makeHint(Hint h) { return {Kind::Hint, std::move(h)}; }
    static HintEvent makeUpdated(Hint h) { return {Kind::Updated, std::move(h)}; }
    static HintEvent makeWithdrawn(Hint h) { return {Kind::Withdrawn, std::move(h)}; }
    static HintEvent makeTentative(Hint h) { return {Kind::Tentative, std::move(h)}; }
    static HintEvent makeConfirmed(Hint h) { return {Kind::Confirmed, std::move(h)}; }
    static HintEvent makeAnswer(SuggestedAnswer a) { return {Kind::Answer, std::move(a)}; }
    static HintEvent makeAnswerForYou(QString id) { return {Kind::AnswerForYou, std::move(id)}; }
    static HintEvent makeAnswerUpdated(SuggestedAnswer a) { return {Kind::AnswerUpdated, std::move(a)}; }
    static HintEvent makeStatus(QString text) { return {Kind::Status, std::move(text)}; }
    static HintEvent makeError(QString text) { return {Kind::Error, std::move(text)}; }
    static HintEvent makeNote(QString text) { return {Kind::Note, std::move(text)}; }

    // The payload of the hint, updated, withdrawn, tentative and confirmed events.
    const Hint *hint() const { return std::get_if<Hint>(&payload); }
    // The payload of the answer and answerUpdated events.
    const SuggestedAnswer *answer() const { return std::get_if<SuggestedAnswer>(&payload); }
    // The payload of answerForYou, status, error and note (empty for the others).
    QString text() const {
        const QString *t = std::get_if<QString>(&payload);
        return t ? *t : QString();
    }

    friend bool operator==(const HintEvent &, const HintEvent &) = default;
};

} // namespace doduvadiv

Q_DECLARE_METATYPE(doduvadiv::HintEvent)
