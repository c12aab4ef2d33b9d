#pragma once

#include "hints/HintEngineShared.h"
#include "hints/HintPolicy.h"
#include "hints/PartialTerms.h"
#include "base/TaskHandle.h"
#include "records/Hint.h"
#include "records/TermCandidate.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace doduvadiv {

class HintEngineTestSeam;

// The term side of the hint engine: instant hints from the context pack's
// glossary, spots of unfamiliar terms by a fast model call, and look-ups of
// spotted terms in the user's sources. Keeps every hint shown, under its
// term's key (and the key of the words it was heard as). Part of the engine;
// lives on its thread, its tasks run there between their awaits.
class TermSpotter : public QObject {
    Q_OBJECT
public:
    TermSpotter(const HintEngineShared &shared, QObject *parent = nullptr);
    ~TermSpotter() override;

    // The reply of a term look-up; only `explanation` is required.
    struct LookupResult {
        std::optional<QString> term;
        QString explanation;
        std::optional<QString> source;
        std::optional<bool> userKnows;
        std::optional<bool> found;
        std::optional<bool> mishearing;
        static LookupResult fromJson(const QJsonObject &o);
        static QString typeName() { return QStringLiteral("LookupResult"); }
    };

    // The engine replaced the pack.
    void packChanged();
    // The newest segment of the shared list, trimmed: may show an instant
    // hint, may start a spot.
    void segmentAdded(double now);
    // A tentative text of the utterance under way: a glossary term certain in
    // it is shown at once as a tentative hint, at most one per utterance (as
    // a final text gives at most one instant hint). The utterance's final
    // text (segmentAdded) confirms it or withdraws it.
    void partialHeard(const QString &text, double now);
    // The utterance ended without a final text: its tentative hint is withdrawn.
    void utteranceEnded();
    // Waits for the running spot, spots what is left, then waits for look-ups.
    QCoro::Task<void> flush();
    // Cancels the spot and every look-up.
    void cancel();
    // Hints shown before this spotter began (a continued meeting): their
    // terms count as hinted.
    void recall(const std::vector<Hint> &shown);

    // The terms of all hints shown so far, one per hint.
    QStringList shownTerms() const;

private:
    friend class HintEngineTestSeam;

    // Instant hints are rated this, and need a glossary term at least this long.
    static constexpr int instantUnfamiliarity = 75;
    static constexpr int instantMinLength = 3;
    // A spotted term this unfamiliar is looked up unless the glossary explained it.
    static constexpr int lookupScore = 80;

    bool shouldSpot(double now) const;
    void startSpot(double now);
    QCoro::Task<void> spotTask(QString prompt, QString newText, double now, CancelToken token);
    void spotDone(double now);
    void handle(const std::vector<TermCandidate> &candidates, const QString &context, double now);
    void rebuildGlossaryPatterns();
    // Glossary entries that may give an instant hint and that the lower-cased
    // text names, in the pack's order, one per term key; the first only when
    // `firstOnly`. `end` is where the match ends in the text.
    struct GlossaryHit {
        size_t entry;
        qsizetype end;
    };
    std::vector<GlossaryHit> glossaryHits(const QString &lowered, bool firstOnly) const;
    bool instantHintsOn() const;
    Hint instantHintFor(size_t entry, double now) const;
    void instantHint(const QString &text, double now);
    // Confirms or withdraws the tentative hint by the utterance's final text;
    // whether it was confirmed.
    bool settleTentative(const QString &lowered);
    void startLookup(Hint hint, QString context, bool companySpecific);
    QCoro::Task<void> lookupTask(Hint hint, QString prompt, bool companySpecific, CancelToken token);
    void finishLookup(const Hint &hint);
    // Keeps a shown hint under its term's key and the key of what was heard.
    void remember(const Hint &hint);
    static std::vector<TermCandidate> decodeCandidates(const QString &reply);

    const HintEngineShared &m_shared;
    // Index of the first segment not yet spotted, and the words from there on,
    // so the trigger never rescans the transcript.
    qsizetype m_unspentFrom = 0;
    int m_unspentWords = 0;
    double m_lastSpotTime = 0;
    bool m_spotting = false;
    std::optional<TaskHandle> m_spotTask;
    QHash<QString, Hint> m_hinted;
    std::optional<double> m_lastHintTime;
    QList<TaskHandle> m_lookups;
    HintPolicy::GlossaryIndex m_glossaryIndex;
    // Lower-cased glossary terms of the pack, matched as whole words; absent
    // for entries that never give an instant hint.
    struct GlossaryPattern {
        QString lowered;
        QString key;
        QRegularExpression regex;
    };
    std::vector<std::optional<GlossaryPattern>> m_glossaryPatterns;
    // The utterance under way: which terms its tentative texts made certain,
    // and the hint shown for one (not yet among the hinted).
    PartialTerms m_partials;
    struct Tentative {
        Hint hint;
        QRegularExpression regex;
    };
    std::optional<Tentative> m_tentative;
};

} // namespace doduvadiv
