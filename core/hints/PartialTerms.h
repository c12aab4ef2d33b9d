#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace doduvadiv {

// Decides when a term heard in the tentative text of an utterance is certain
// enough to be shown before the utterance's final text. The recogniser
// reports a new tentative text only when it changed, so "two partials" means
// the hypothesis was revised and still holds the term. Each term becomes
// certain at most once per utterance. Plain value; no thread of its own.
class PartialTerms {
public:
    enum class Rule {
        FirstPartial, // the first tentative text that holds the term
        TwoPartials,  // held by two successive tentative texts
        WordAfter,    // a word was heard after it (the recogniser moved past it)
        Both,         // two successive texts, and a word after it in the second
    };
    // Chosen by bench/transcribe (--partials): the earliest rule whose terms
    // the final text keeps almost always.
    static constexpr Rule productRule = Rule::TwoPartials;

    struct Found {
        QString key;
        bool wordAfter = false;
    };

    explicit PartialTerms(Rule rule = productRule) : m_rule(rule) {}

    // The terms a new tentative text holds; returns the keys that are certain
    // from this text on (each once per utterance).
    QList<QString> partial(const QList<Found> &found);
    // The utterance ended (its final text came, or it ended without one).
    void utteranceEnded();

private:
    Rule m_rule;
    QSet<QString> m_previous;
    QSet<QString> m_certain;
};

} // namespace doduvadiv
