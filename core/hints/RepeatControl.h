#pragma once

#include "hints/HintEngineConfig.h"
#include "records/SuggestedAnswer.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace doduvadiv {

class HintEngineTestSeam;

// Keeps the panel from saying the same thing twice in one meeting: questions
// already answered, answer lines already shown, and the investigation slots
// with the keywords of recent investigations. Part of the hint engine; lives
// on its thread. Reads the engine's current configuration.
class RepeatControl {
public:
    explicit RepeatControl(const HintEngineConfig &config) : m_config(config) {}

    // Lower-cased runs longer than 3 characters, as a set: of letters and
    // numbers, or of letters only (digits separate).
    static QSet<QString> keywords(const QString &text);
    static QSet<QString> letterWords(const QString &text);

    // The card without points (and opener) that mostly repeat a shown line.
    static SuggestedAnswer dropRepeats(SuggestedAnswer card, const QStringList &shown);
    // Whether the question asks what one of the hinted terms means.
    static bool asksForATermShown(const QString &question, const QStringList &hints);

    // Whether an investigation may start now; if so it is counted and its keywords remembered.
    bool startInvestigation(const QString &question, double now);
    void investigationEnded();
    int runningInvestigations() const { return m_runningInvestigations; }

    void noteAnswered(const QString &question) { m_answeredQuestions.append(question); }
    // Whether one of the last few answered questions is much the same.
    bool alreadyAnswered(const QString &question) const;

    // Remembers a finished card's lines as shown.
    void noteShown(const SuggestedAnswer &card);
    const QStringList &shownNotes() const { return m_shownNotes; }

private:
    friend class HintEngineTestSeam;

    // Share of the smaller keyword set at which a question counts as already
    // investigated, and of a line's own keywords at which it repeats a shown line.
    static constexpr double investigatedOverlap = 0.6;
    static constexpr double answeredOverlap = 0.7;
    static constexpr int answeredCompared = 5;
    static constexpr int shownKept = 40;
    // Lines with fewer keywords are never repeats.
    static constexpr int repeatMinWords = 3;

    struct Investigated {
        QSet<QString> words;
        double time = 0;
    };

    const HintEngineConfig &m_config;
    QStringList m_answeredQuestions;
    QStringList m_shownNotes;
    int m_runningInvestigations = 0;
    QList<Investigated> m_investigated;
};

} // namespace doduvadiv
