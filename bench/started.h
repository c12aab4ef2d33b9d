#pragma once

#include "model/AppModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace doduvadiv::bench {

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

} // namespace doduvadiv::bench
