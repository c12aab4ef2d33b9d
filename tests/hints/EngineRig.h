/*
 * Builds a HintEngine on a scripted runner and records the events it sends, so that tests can
 * compare them as short texts. A test queues replies through script(), feeds speech with say(),
 * lets the work run with spin() or flush(), and then reads log() or takeLog(). The free functions
 * at the end make the JSON replies and filler speech for this. Replies should be queued before the
 * speech that asks for them.
 */
#pragma once

#include "EngineSeam.h"
#include "support/FakeRunner.h"
#include "hints/HintEngine.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace doduvadiv::test {

// An engine on a scripted runner, with every event it reports.
struct EngineRig {
    TestEnv env;
    // Shared with the engine, so replies queued through script() reach the calls the engine makes.
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    std::unique_ptr<HintEngine> engine;
    QList<HintEvent> events;
    bool ended = false;

    static HintEngine::Config config() { return HintEngine::Config{.fastCallLimit = 5, .workspaceCallLimit = 5}; }
    // Spots only when told to: for tests of the question side.
    static HintEngine::Config questionConfig() {
        // The two thresholds, a million words and 1e9 seconds, are out of reach for a test, so
        // spotting does not start by itself and use up scripted replies.
        return HintEngine::Config{.spotAfterWords = 1'000'000,
                                  .spotAfterSeconds = 1e9,
                                  .answerMode = true,
                                  .fastCallLimit = 5,
                                  .workspaceCallLimit = 5};
    }

    explicit EngineRig(HintEngine::Config c = config(), ContextPack pack = ContextPack(),
                       std::optional<UserProfile> profile = std::nullopt, std::shared_ptr<FakeRunner> custom = nullptr) {
        // The replacement has to happen before the engine is built, as the engine is given this
        // pointer; script() then refers to the custom runner as well.
        if (custom)
            runner = std::move(custom);
        const ProfileStore store(env.path(QStringLiteral("profile.json")));
        // Saved before the engine receives the store. Without a profile no file is written, so the
        // engine starts from a store with nothing in it.
        if (profile)
            store.save(*profile);
        engine = std::make_unique<HintEngine>(runner, store, std::move(pack), std::move(c));
        // Both lambdas hold the address of the rig, so it must not move. The unique_ptr member
        // rules out copying, and the declared destructor suppresses the implicit move.
        QObject::connect(engine->events(), &HintEventStream::event, [this](const HintEvent &e) { events.append(e); });
        QObject::connect(engine->events(), &HintEventStream::finished, [this] { ended = true; });
    }

    // Waits at most about two seconds, 200 rounds of 10 ms, and then gives up. The engine still
    // exists here, because members are destroyed after this body has run.
    ~EngineRig() {
        // Let late scripted answers arrive, so no call is left suspended.
        for (int i = 0; i < 200 && runner->state->running > 0; ++i)
            spin(10);
    }

    FakeRunner::State &script() { return *runner->state; }
    QuestionAnswerer &questions() { return HintEngineTestSeam::questions(*engine); }
    RepeatControl &repeats() { return HintEngineTestSeam::repeats(*engine); }

    void say(const QString &text, double time) { engine->ingest(TranscriptSegment{text, time}); }
    // Lets started work run for a while.
    static void spin(int ms = 30) { QTest::qWait(ms); }
    // Returns when the engine's flush is complete, whereas spin() only lets a fixed time pass.
    void flush() { doduvadiv::waitFor(engine->flush()); }

    // The events in a compact form, for exact comparisons.
    static QString describe(const HintEvent &e) {
        using K = HintEvent::Kind;
        // Gives term(status,unfamiliarity), with a last part only if the term was heard
        // differently: unfamiliarity 4, heard as "Cafka", ends in ",4,heard Cafka)".
        auto hintText = [](const Hint &h) {
            QString s = h.term + QLatin1Char('(') + Hint::rawValue(h.status) + QLatin1Char(',') +
                        QString::number(h.unfamiliarity);
            if (h.heardAs)
                s += QStringLiteral(",heard ") + *h.heardAs;
            return s + QLatin1Char(')');
        };
        // Parts are separated by bars and missing ones are left out, so points a and b at step 1
        // of 5 end in "|a;b|step 1/5".
        auto answerText = [](const SuggestedAnswer &a) {
            QString s = SuggestedAnswer::rawValue(a.status) + QLatin1Char('|') + a.opener;
            if (!a.points.isEmpty())
                s += QLatin1Char('|') + a.points.join(QLatin1Char(';'));
            if (a.progress)
                s += QStringLiteral("|step %1/%2").arg(a.progress->step).arg(a.progress->maxSteps);
            return s;
        };
        // There is no default case, so a compiler can warn when a new kind is not handled; the
        // return after the switch covers values outside the enum.
        switch (e.kind) {
        case K::Hint: return QStringLiteral("hint ") + hintText(*e.hint());
        case K::Updated: return QStringLiteral("updated ") + hintText(*e.hint());
        case K::Withdrawn: return QStringLiteral("withdrawn ") + hintText(*e.hint());
        case K::Tentative: return QStringLiteral("tentative ") + hintText(*e.hint());
        case K::Confirmed: return QStringLiteral("confirmed ") + hintText(*e.hint());
        case K::Answer: return QStringLiteral("answer ") + e.answer()->question;
        case K::AnswerForYou: return QStringLiteral("forYou");
        case K::AnswerUpdated: return QStringLiteral("answerUpdated ") + answerText(*e.answer());
        case K::Status: return QStringLiteral("status ") + e.text();
        case K::Error: return QStringLiteral("error ") + e.text();
        case K::Note: return QStringLiteral("note ") + e.text();
        }
        return {};
    }
    QStringList log() const {
        QStringList out;
        for (const HintEvent &e : events)
            out.append(describe(e));
        return out;
    }
    // Empties the record, so the next call shows only what happened since; log() leaves it as it
    // is.
    QStringList takeLog() {
        QStringList out = log();
        events.clear();
        return out;
    }
};

// A term candidate object as the spot prompt asks for.
inline QJsonObject candidate(const QString &term, int unfamiliarity, const QString &explanation = QStringLiteral("x"),
                             bool lookup = false) {
    return QJsonObject{{QStringLiteral("term"), term},
                       {QStringLiteral("unfamiliarity"), unfamiliarity},
                       {QStringLiteral("reason"), QStringLiteral("r")},
                       {QStringLiteral("explanation"), explanation},
                       {QStringLiteral("needsWorkspaceLookup"), lookup}};
}
inline QString json(const QJsonArray &a) { return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)); }
inline QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Thirty words, enough to start a spot on their own.
inline QString words(int n, const QString &word = QStringLiteral("word")) {
    // Joins n copies with single spaces, so words(3) is "word word word"; zero or less gives an
    // empty text.
    QStringList w;
    for (int i = 0; i < n; ++i)
        w.append(word);
    return w.join(QLatin1Char(' '));
}

} // namespace doduvadiv::test
