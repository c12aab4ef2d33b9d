#pragma once

#include "model/AppModel.h"

#include "base/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace doduvadiv::bench {

// A private data root whose settings (under "config") say the first-run
// setup is done and the sample meeting seeded, so that a model started on it
// goes straight to the data the benchmark writes. Made after the application.
struct PrivateRoot {
    QTemporaryDir dir;
    const QString path = dir.path();
    PrivateRoot() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path + QStringLiteral("/config")));
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    }
};

// The services of a benchmark's model: the defaults, texts in English.
inline AppServices englishServices() {
    AppServices services;
    services.appLanguage = QStringLiteral("en");
    return services;
}

// Runs the event loop until the model's start-up has taken the stored
// meetings (read on a thread of their own) and the work that follows them.
inline void waitForStart(AppModel &model) {
    QElapsedTimer waited;
    waited.start();
    while (!model.isStarted() && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!model.isStarted())
        qFatal("the app model's start-up did not finish");
}

// Runs the event loop until the one-time clean-up of saved transcripts that a
// first start runs is over: its last step lands on the main thread, and
// figures taken meanwhile time it instead of the screen.
inline void waitForTranscriptCleanup(AppModel &model) {
    QElapsedTimer waited;
    waited.start();
    while (model.transcriptCleanup()->running() && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (model.transcriptCleanup()->running())
        qFatal("the transcript clean-up did not finish");
}

} // namespace doduvadiv::bench
