// Developer modes, part (c): the "render-pill" scene's 420 frames (7 s at 60
// frames per second) rendered and written as PNG files into a private folder,
// the wall time per frame (goal: at most 15 ms each), and what of it is the
// drawing and the PNG encoding alone.
#include "parts.h"

#include "../timing.h"
#include "devmodes/PillFrames.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

int runPillFrames() {
    std::printf("dev modes (c): pill frames, load %s\n", qPrintable(loadAverage()));
    QTemporaryDir tmp;
    // BENCH_FRAMES keeps the frames there, for looking at them.
    const QString dir = qEnvironmentVariableIsEmpty("BENCH_FRAMES") ? tmp.filePath(QStringLiteral("frames"))
                                                                    : qEnvironmentVariable("BENCH_FRAMES");
    const double whole = timed([&] { PillFrames::render(dir, 7, 60); });
    const qsizetype written = QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files).size();
    std::printf("  %lld frames written in %.0f ms: %.2f ms each\n", static_cast<long long>(written), whole,
                whole / 420);

    std::vector<double> drawing;
    std::vector<double> encoding;
    for (int i = 0; i < 420; ++i) {
        QImage image;
        drawing.push_back(timed([&] { image = PillFrames::image(i / 60.0); }));
        encoding.push_back(timed([&] { PillFrames::png(image); }));
    }
    print("drawing a frame", figures(drawing));
    print("encoding it as PNG", figures(encoding));
    verdict(written == 420 && whole / 420 <= 15, "420 frames, <= 15 ms each");
    return written == 420 ? 0 : 1;
}
