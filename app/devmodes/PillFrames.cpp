/*
 * Draws the pill's frames in order on the calling thread and leaves encoding and writing to a
 * thread pool. render() gets the number of frames from count() and each picture from image(),
 * which paints glyph(t), then moves the picture into a write() job. A bounded queue of futures
 * keeps finished pictures from piling up in memory, and render() returns only after the last job
 * has ended.
 */
#include "devmodes/PillFrames.h"

#include "base/AppPaths.h"
#include "base/ThreadPools.h"

#include <QBuffer>
#include <QDir>
#include <QFuture>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <deque>

namespace doduvadiv::app::PillFrames {

namespace {
constexpr double kScale = 6;
constexpr double kPadding = 2;
constexpr qint64 kMostFrames = 100000;
// zlib's level 2: files a little larger than the default level, in half the time.
constexpr int kPngQuality = 70;

void write(const QImage &frame, const QString &path) {
    const QByteArray data = png(frame);
    if (data.isEmpty())
        return;
    // QSaveFile replaces the target only on commit, so a short write leaves an earlier file of
    // that name as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size())
        file.commit();
}
} // namespace

QByteArray png(const QImage &frame) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (frame.isNull() || !frame.save(&buffer, "PNG", kPngQuality))
        return {};
    return data;
}

qint64 count(double seconds, double fps) {
    const double frames = seconds * fps;
    // Tested before the conversion, since casting NaN or infinity to an integer is undefined.
    if (!std::isfinite(frames) || frames < 0)
        return 0;
    return frames >= double(kMostFrames) ? kMostFrames : qint64(frames);
}

PillGlyph glyph(double t) {
    PillGlyph g;
    g.style = PillStyle::Tide;
    g.talking = t > 0.8 && t < 5.2;
    g.question = t > 5.0;
    g.time = t;
    g.hints = 0;
    g.active = true;
    return g;
}

QImage image(double t) {
    const QSizeF glyphSize(PillStyles::size(PillStyle::Tide));
    const QSizeF frame = glyphSize + QSizeF(2 * kPadding, 2 * kPadding);
    // 62 points at 6 pixels each give a picture of 372 × 372 pixels.
    QImage out(QSize(int(std::lround(frame.width() * kScale)), int(std::lround(frame.height() * kScale))),
               QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    // Set before the painter is made, so painting below is in points, not pixels.
    out.setDevicePixelRatio(kScale);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    glyph(t).paint(p, QRectF(QPointF(kPadding, kPadding), glyphSize), QGuiApplication::palette());
    return out;
}

void render(const QString &dir, double seconds, double fps) {
    QDir().mkpath(dir);
    const qint64 frames = count(seconds, fps);
    const QDir folder(dir);
    // The glyph draws on this thread (its pictures are cached here); encoding
    // and the durable write of each file overlap on the pool, a few at a time.
    const size_t inFlight = size_t(std::max(2, QThread::idealThreadCount())) * 2;
    std::deque<QFuture<void>> pending;
    for (qint64 i = 0; i < frames; ++i) {
        QImage frame = image(double(i) / fps);
        if (frame.isNull())
            continue;
        // Waits for the oldest job, which holds the drawing back when encoding is slower.
        if (pending.size() >= inFlight) {
            pending.front().waitForFinished();
            pending.pop_front();
        }
        pending.push_back(
            QtConcurrent::run(&ThreadPools::background(), write, std::move(frame),
                              folder.filePath(QString::asprintf("%05lld.png", static_cast<long long>(i)))));
    }
    for (QFuture<void> &f : pending)
        f.waitForFinished();
}

QString folder() {
    const QString named = qEnvironmentVariable("DODUVADIV_FRAMES");
    if (!named.isEmpty())
        return named;
    return AppPaths::privateTempDirectory() + QStringLiteral("/doduvadiv-pill");
}

} // namespace doduvadiv::app::PillFrames
