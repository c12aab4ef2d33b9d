#pragma once

#include "hints/HintEngineConfig.h"
#include "hints/HintEngineShared.h"
#include "hints/HintEvent.h"
#include "hints/HintEventStream.h"
#include "hints/QuestionAnswerer.h"
#include "hints/RepeatControl.h"
#include "hints/TermSpotter.h"
#include "llm/LLMRunner.h"
#include "records/ContextPack.h"
#include "records/ProfileStore.h"
#include "records/TranscriptSegment.h"
#include "records/UserProfile.h"

#include <QList>
#include <QObject>
#include <QString>

namespace doduvadiv {

class HintEngineTestSeam;

// The in-call brain of one meeting: turns the running transcript into term
// hints, instant hints from the context pack, look-ups in the user's sources
// and suggested answers to questions put to the user. A serialized object:
// use it from one thread; its work interleaves only at co_await. Every
// result leaves through events().
//
// The engine owns the event stream, the segment list, the configuration,
// profile and pack, and routes each segment to its parts: term spotting
// (TermSpotter), question answering (QuestionAnswerer) and repeat control
// (RepeatControl).
class HintEngine : public QObject {
    Q_OBJECT
public:
    using Config = HintEngineConfig;
    using ContextLookup = Config::ContextLookup;
    using Investigation = Config::Investigation;
    using ProgressCallback = Config::ProgressCallback;
    using TextCallback = Config::TextCallback;
    using Investigate = Config::Investigate;
    using Detection = QuestionAnswerer::Detection;
    using Draft = QuestionAnswerer::Draft;

    HintEngine(LLMRunnerPtr llm, ProfileStore profileStore, ContextPack pack, Config config,
               QObject *parent = nullptr);
    ~HintEngine() override;

    // The event stream; one consumer applies the events in order.
    HintEventStream *events() const { return m_shared.events.get(); }

    void setContextPack(ContextPack pack);
    // The hints a continued meeting showed before this engine began: their
    // terms are neither spotted nor hinted from the pack again.
    void recallHints(const std::vector<Hint> &shown);
    // A final text of an utterance. An empty one ends the utterance without
    // text (its tentative hint is withdrawn).
    void ingest(TranscriptSegment segment);
    // A tentative text of the utterance under way: a glossary term certain in
    // it is shown at once and settled by the final text. Questions wait for
    // the final text: a question needs its whole sentence.
    void hear(TranscriptSegment tentative);
    void setPersonal(bool personal, bool workspaceLookups, bool answerMode, ContextLookup contextLookup,
                     ContextLookup ownContext);
    void userSpoke(double time, int words);
    void setAnswerMode(bool on, QString background);
    // Waits until everything given so far is processed (developer replays).
    QCoro::Task<void> flush();
    // Cancels running work and ends the event stream once what was reported
    // before has been delivered.
    void finish();
    // The term is known for the rest of this engine's meeting; its own copy
    // of the profile only (the profile file has one writer, the app model).
    void markKnown(QString term);
    QList<TranscriptSegment> transcript() const { return m_shared.segments.all(); }

    const Config &config() const { return m_shared.config; }
    const UserProfile &profile() const { return m_shared.profile; }
    const ContextPack &pack() const { return *m_shared.pack; }

private:
    friend class HintEngineTestSeam;

    void replacePack(ContextPack pack);

    HintEngineShared m_shared;
    RepeatControl m_repeats;
    TermSpotter *m_terms;
    QuestionAnswerer *m_questions;
};

} // namespace doduvadiv
