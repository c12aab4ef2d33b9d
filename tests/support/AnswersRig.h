#pragma once
// One app model on a private root and a private home (where the fake memory
// tool can be placed), with a scripted or loopback model behind every purpose.

#include "model/AppModel.h"
#include "support/ModelDoubles.h"

#include "base/Settings.h"
#include "memory/MirnRig.h"
#include "support/FakeRunner.h"
#include "support/TestEnv.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QTest>
#include <ctime>
#include <memory>

namespace doduvadiv::test {

struct AnswersRig {
    MirnRig tools; // its environment (home, calls) stays under the model's
    std::shared_ptr<FakeRunner> fast = std::make_shared<FakeRunner>();  // the hints tier
    std::shared_ptr<FakeRunner> smart = std::make_shared<FakeRunner>(); // every other purpose
    std::function<LLMRunnerPtr(Purpose)> runnerFor; // replaces the two fakes when set
    QString language = QStringLiteral("en"); // the app's language
    std::unique_ptr<AppModel> model;

    AnswersRig() {
        // Dates and numbers in texts must not follow the machine's zone or locale.
        qputenv("TZ", "UTC");
        tzset();
        qputenv("LANG", "en_US.UTF-8");
        qputenv("LC_ALL", "en_US.UTF-8");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    }
    ~AnswersRig() {
        if (model)
            model->retire();
    }
    const TestEnv &env() const { return tools.env; }

    // Puts the fake memory tool where the model looks for it.
    AnswersRig &withMirn() {
        tools.place(QStringLiteral("mirn"), QStringLiteral(".local/bin/mirn"));
        return *this;
    }
    // An OpenAI-compatible provider on the given address, configured.
    AnswersRig &withCompatibleProvider(const QString &base = QStringLiteral("http://127.0.0.1:9")) {
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
        Settings::setValue(QStringLiteral("compatibleBaseURL"), base);
        Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("fast-model"));
        Settings::setValue(QStringLiteral("model.smart.openaiCompatible"), QStringLiteral("smart-model"));
        return *this;
    }
    AppModel &build(bool scripted = true) {
        AppServices services;
        services.appLanguage = language;
        if (scripted) {
            auto fastRunner = fast;
            auto smartRunner = smart;
            auto custom = runnerFor;
            services.runnerOverride = [fastRunner, smartRunner, custom](Purpose purpose) -> LLMRunnerPtr {
                if (custom)
                    return custom(purpose);
                return purpose == Purpose::Hints ? LLMRunnerPtr(fastRunner) : LLMRunnerPtr(smartRunner);
            };
        }
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        started(*model);
        return *model;
    }
    QString log() const {
        model->log().flush();
        return QString::fromUtf8(env().readFile(QStringLiteral("events.log")));
    }
    // Runs a task to its end on the event loop.
    template <typename T> static T wait(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }
};

} // namespace doduvadiv::test
