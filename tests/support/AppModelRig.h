#pragma once

#include "model/AppModel.h"

#include "base/Clock.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "hints/HintEvent.h"
#include "support/FakeRunner.h"
#include "support/ModelDoubles.h"
#include "support/TestEnv.h"

#include <QTest>
#include <memory>

namespace doduvadiv::test {

// What the model asked the windows and telemetry to do, in order.
struct ModelRecorder : WindowRecorder, TelemetrySink {
    QList<QPair<QString, QVariantMap>> events;
    QStringList errors; // "area: error type", "-" for none
    QList<QPair<QString, bool>> permissions;
    void start() override { calls << QStringLiteral("analytics.start"); }
    void event(const QString &name, const QVariantMap &properties) override { events.append({name, properties}); }
    void error(const QString &area, const std::optional<ErrorKind> &kind) override {
        errors << area + QStringLiteral(": ") + (kind ? kind->type : QStringLiteral("-"));
    }
    void permission(const QString &name, bool granted) override { permissions.append({name, granted}); }
    void log(Level, const QString &, const QVariantMap &) override {}
    int eventCount(const QString &name) const {
        return int(std::count_if(events.begin(), events.end(), [&](const auto &e) { return e.first == name; }));
    }
};

// A real app model on a private data root, a manual clock and a scripted
// runner for every purpose (the purposes asked for are recorded). Meetings are
// begun, fed and stopped through the model's own paths.
struct AppModelRig {
    TestEnv env;
    std::shared_ptr<ModelRecorder> recorder = std::make_shared<ModelRecorder>();
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC));
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    std::shared_ptr<QList<Purpose>> purposes = std::make_shared<QList<Purpose>>();
    // The panel presenter the model gets; the recorder unless a test sets its own.
    std::shared_ptr<PanelPresenter> panel;

    // A provider that needs no key, answering through the scripted runner.
    void configureProvider() const {
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
        Settings::setValue(QStringLiteral("compatibleBaseURL"), QStringLiteral("http://127.0.0.1:9/v1"));
        Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("scripted"));
    }

    AppServices services() const {
        AppServices s;
        s.clock = clock;
        s.audioProcesses = std::make_shared<NoAudio>();
        s.telemetry = recorder;
        s.panel = panel ? panel : std::static_pointer_cast<PanelPresenter>(recorder);
        s.mainWindow = recorder;
        s.setupWindow = recorder;
        s.appLanguage = QStringLiteral("en");
        auto runner = this->runner;
        auto purposes = this->purposes;
        s.runnerOverride = [runner, purposes](Purpose p) -> LLMRunnerPtr {
            purposes->append(p);
            return runner;
        };
        return s;
    }
    // The model once its start-up has taken the stored meetings.
    std::unique_ptr<AppModel> build() const {
        auto model = buildUnstarted();
        if (!started(*model))
            qWarning("the app model's start-up did not finish");
        return model;
    }
    // The model as its constructor leaves it: the stored meetings still being read.
    std::unique_ptr<AppModel> buildUnstarted() const {
        return std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services());
    }

    // Waits until the start-up clean-up of saved transcripts, which writes
    // on the pool, has shown what it saved.
    static bool settled(AppModel &model) {
        return QTest::qWaitFor([&] { return !model.transcriptCleanup()->running(); }, 10000);
    }

    QString log(AppModel &model) const {
        model.log().flush();
        return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
    }

    static Hint hint(const QString &term, qint64 unfamiliarity = 80, std::optional<QString> heardAs = std::nullopt) {
        Hint h;
        h.id = JSON::newUUID();
        h.term = term;
        h.explanation = QStringLiteral("what ") + term + QStringLiteral(" means");
        h.unfamiliarity = unfamiliarity;
        h.reason = QStringLiteral("rare");
        h.heardAs = std::move(heardAs);
        return h;
    }
    static SuggestedAnswer answer(const QString &question, SuggestedAnswer::Status status = SuggestedAnswer::Status::Ready,
                                  std::optional<SuggestedAnswer::Addressee> to = std::nullopt) {
        SuggestedAnswer a(JSON::newUUID(), question, QStringLiteral("Say it plainly."),
                          {QStringLiteral("First point"), QStringLiteral("Second point")}, {}, status, 5);
        a.askedTo = to;
        return a;
    }

    // A replayed meeting (not saved) begun through the live meeting.
    static void beginReplay(AppModel &model) { model.live()->begin(QStringLiteral("replay"), false, false); }
    static void add(AppModel &model, const Hint &h) { model.live()->apply(HintEvent::makeHint(h)); }
    static void add(AppModel &model, const SuggestedAnswer &a) { model.live()->apply(HintEvent::makeAnswer(a)); }
    static void update(AppModel &model, const SuggestedAnswer &a) {
        model.live()->apply(HintEvent::makeAnswerUpdated(a));
    }
};

} // namespace doduvadiv::test
