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
        hint,          // Hint: a new hint is shown
        updated,       // Hint: a look-up changed a shown hint (same id)
        withdrawn,     // Hint: a look-up decided the term was not worth showing
        answer,        // SuggestedAnswer: a suggested answer starts drafting
        answerForYou,  // text: id of an answer that turned out to be for the user
        answerUpdated, // SuggestedAnswer: an answer changed (same id)
        status,        // text: a status line for the user
        error,         // text: a failure to report
        note,          // text: a note on a decision, for the log
    };

    Kind kind = Kind::status;
    std::variant<QString, Hint, SuggestedAnswer> payload;

    static HintEvent makeHint(Hint h) { return {Kind::hint, std::move(h)}; }
    static HintEvent makeUpdated(Hint h) { return {Kind::updated, std::move(h)}; }
    static HintEvent makeWithdrawn(Hint h) { return {Kind::withdrawn, std::move(h)}; }
    static HintEvent makeAnswer(SuggestedAnswer a) { return {Kind::answer, std::move(a)}; }
    static HintEvent makeAnswerForYou(QString id) { return {Kind::answerForYou, std::move(id)}; }
    static HintEvent makeAnswerUpdated(SuggestedAnswer a) { return {Kind::answerUpdated, std::move(a)}; }
    static HintEvent makeStatus(QString text) { return {Kind::status, std::move(text)}; }
    static HintEvent makeError(QString text) { return {Kind::error, std::move(text)}; }
    static HintEvent makeNote(QString text) { return {Kind::note, std::move(text)}; }

    // The payload of the hint, updated and withdrawn events.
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
