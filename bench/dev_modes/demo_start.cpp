// Developer modes, part (b): the real program (bin/doduvadiv), offscreen, on
// a fresh empty data folder each launch: from the launch to the first paint
// of the demo's "meeting" scene (--demo --demo-scene meeting: the seed, then
// the main window on the seeded standup), beside a plain start's first paint
// on the same kind of folder. Three launches of each, alternating; printed:
// every launch, the medians and their ratio.
//
// Goal: demo scene <= 1.5x the plain start + 150 ms (medians).

#include "parts.h"

#include "../timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString programPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/doduvadiv");
}

// Milliseconds from the launch to the first flush of a window after `mark`
// appeared on the program's error output (an empty mark: any flush); -1 when
// none came within a minute.
double launch(const QStringList &arguments, const QByteArray &mark) {
    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DODUVADIV_DATA_DIR"), root.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("DODUVADIV_KEYCHAIN_SERVICE"), QStringLiteral("doduvadiv-bench"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting.info=true;doduvadiv.demo.info=true"));
    env.remove(QStringLiteral("DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(env);
    QElapsedTimer clock;
    QByteArray err;
    bool marked = mark.isEmpty();
    double painted = -1;
    QObject::connect(&program, &QProcess::readyReadStandardError, [&] {
        err += program.readAllStandardError();
        for (qsizetype end = err.indexOf('\n'); end >= 0; end = err.indexOf('\n')) {
            const QByteArray line = err.left(end);
            err.remove(0, end + 1);
            if (!marked && line.contains(mark))
                marked = true;
            else if (marked && painted < 0 && line.contains("Flushing QRegion"))
                painted = double(clock.nsecsElapsed()) / 1e6;
        }
    });
    clock.start();
    program.start(programPath(), arguments);
    while (painted < 0 && clock.elapsed() < 60000 && program.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    program.terminate();
    if (!program.waitForFinished(15000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return painted;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int runDemoStart() {
    std::vector<double> plain, demo;
    for (int run = 0; run < 3; ++run) {
        plain.push_back(launch({}, {}));
        demo.push_back(launch({QStringLiteral("--demo"), QStringLiteral("--demo-scene"), QStringLiteral("meeting")},
                              QByteArrayLiteral("demo scene shown: meeting")));
    }
    std::printf("dev modes (b), the program offscreen on an empty data folder (load %s):\n",
                qPrintable(doduvadiv::bench::loadAverage()));
    std::printf("  plain start, first paint:        %8.1f ms median of %.0f, %.0f, %.0f\n", median(plain), plain[0],
                plain[1], plain[2]);
    std::printf("  --demo \"meeting\", scene painted: %8.1f ms median of %.0f, %.0f, %.0f\n", median(demo), demo[0],
                demo[1], demo[2]);
    const double p = median(plain), d = median(demo);
    const bool measured = p >= 0 && d >= 0 && *std::min_element(demo.begin(), demo.end()) >= 0;
    std::printf("  ratio %.2fx, allowance 1.5x + 150 ms = %.1f ms\n", d / p, 1.5 * p + 150);
    doduvadiv::bench::verdict(measured && d <= 1.5 * p + 150, "demo scene <= 1.5x the plain start + 150 ms");
    return measured ? 0 : 1;
}
