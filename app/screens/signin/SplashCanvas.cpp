#include "screens/signin/SplashCanvas.h"

#include "screens/signin/ReduceMotion.h"
#include "screens/signin/SplashArt.h"

#include "base/Clock.h"
#include "base/ThreadPools.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <QPainter>
#include <QTimer>

namespace doduvadiv::app {

namespace {
quint64 s_splashFrames = 0;
}

// The one timeline of every shown, moving canvas: a timer at the fastest
// canvas's rate while any is shown.
struct SplashTimeline {
    static SplashTimeline &get() {
        static SplashTimeline timeline;
        return timeline;
    }
    void add(SplashCanvas *canvas) {
        if (std::find(canvases.begin(), canvases.end(), canvas) == canvases.end())
            canvases.push_back(canvas);
        restart();
    }
    void remove(SplashCanvas *canvas) {
        canvases.erase(std::remove(canvases.begin(), canvases.end(), canvas), canvases.end());
        restart();
    }
    bool has(const SplashCanvas *canvas) const {
        return std::find(canvases.begin(), canvases.end(), canvas) != canvases.end();
    }

private:
    void restart() {
        if (canvases.empty()) {
            if (timer)
                timer->stop();
            return;
        }
        if (!timer) {
            timer = new QTimer(qApp); // goes with the application
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, [this] { tick(); });
        }
        int fastest = 1;
        for (const SplashCanvas *canvas : canvases)
            fastest = std::max(fastest, canvas->m_framesPerSecond);
        // At least one tick in every frame's slot (a frame a tick or two late is
        // never skipped): round the interval down.
        const int interval = 1000 / fastest;
        if (timer->interval() != interval || !timer->isActive())
            timer->start(interval);
    }

    struct Due {
        QPointer<SplashCanvas> canvas;
        SplashCanvas::FrameWork work;
        double t;
        quint64 generation;
    };
    // The frames of one tick, drawn together on the pool.
    struct Batch {
        std::vector<Due> due;
        std::vector<QImage> pictures;
        std::atomic<bool> done{false};
    };

    // Each tick shows the frames the last one started, if they are in, then
    // starts the frames whose moment has come: the one wake-up of the tick
    // does both, and the pool never has to wake the main thread.
    void tick() {
        if (m_batch && m_batch->done.load(std::memory_order_acquire)) {
            const std::shared_ptr<Batch> batch = std::move(m_batch);
            for (size_t i = 0; i < batch->due.size(); ++i)
                if (batch->due[i].canvas)
                    batch->due[i].canvas->frameMade(std::move(batch->pictures[i]), batch->due[i].t,
                                                    batch->due[i].generation);
        }
        if (m_batch)
            return; // still drawing: one tick's frames at a time
        std::vector<Due> due;
        for (SplashCanvas *canvas : canvases) {
            // A minimised window draws nothing.
            if (!canvas->isVisible() || canvas->window()->isMinimized())
                continue;
            const double t = canvas->now();
            if (SplashCanvas::FrameWork work = canvas->frameDue(t))
                due.push_back({canvas, std::move(work), t, canvas->m_generation});
        }
        if (due.empty())
            return;
        auto batch = std::make_shared<Batch>();
        batch->due = std::move(due);
        m_batch = batch;
        ThreadPools::background().start([batch] {
            batch->pictures.reserve(batch->due.size());
            for (Due &d : batch->due)
                batch->pictures.push_back(d.work());
            batch->done.store(true, std::memory_order_release);
        });
    }

    std::shared_ptr<Batch> m_batch; // started by a tick, shown by a later one
    std::vector<SplashCanvas *> canvases;
    QPointer<QTimer> timer;
};

bool SplashCanvas::animated() { return !ReduceMotion::isOn(); }

SplashCanvas::SplashCanvas(int framesPerSecond, Painter paint, QWidget *parent)
    : QWidget(parent), m_framesPerSecond(framesPerSecond), m_paint(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

SplashCanvas::~SplashCanvas() { SplashTimeline::get().remove(this); }

double SplashCanvas::now() const {
    if (!animated())
        return 0.0;
    return std::floor(SplashArt::timeOf(Clock::shared()->now()) * m_framesPerSecond) / m_framesPerSecond;
}

void SplashCanvas::invalidate() {
    if (m_forget)
        m_forget();
    ++m_generation;
    m_picture = QImage();
    m_pictureTime = -1;
    update();
}

QImage SplashCanvas::framePicture(double t) {
    if (!m_make)
        return {};
    // A neighbour's frame repaints this one too: a picture a frame or two old
    // is what is on screen anyway; a jump in time (or no timeline) draws anew.
    const bool recent = running() && t >= m_pictureTime && t - m_pictureTime <= 2.0 / m_framesPerSecond;
    if (m_picture.isNull() || (!m_delivering && m_pictureTime != t && !recent)) {
        m_picture = m_make(t)();
        m_pictureTime = t;
    }
    return m_picture;
}

SplashCanvas::FrameWork SplashCanvas::frameDue(double t) {
    if (!m_make) {
        if (t != m_tickTime) {
            m_tickTime = t;
            repaintFrame();
        }
        return {};
    }
    if (m_working || t == m_pictureTime)
        return {};
    m_working = true;
    return m_make(t);
}

void SplashCanvas::frameMade(QImage picture, double t, quint64 generation) {
    m_working = false;
    if (generation != m_generation || !isVisible())
        return;
    m_picture = std::move(picture);
    m_pictureTime = t;
    m_delivering = true;
    repaintFrame();
}

void SplashCanvas::repaintFrame() {
    if (m_region)
        update(m_region());
    else
        update();
}

void SplashCanvas::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    ++m_generation;
    m_picture = QImage();
    m_pictureTime = -1;
}

bool SplashCanvas::running() const { return SplashTimeline::get().has(this); }

quint64 SplashCanvas::framesDrawn() { return s_splashFrames; }

void SplashCanvas::paintEvent(QPaintEvent *event) {
    ++s_splashFrames;
    QPainter painter(this);
    const double t = m_delivering ? m_pictureTime : now();
    if (!m_make) {
        m_paint(painter, QSizeF(size()), t);
    } else {
        // One rectangle at a time: pictures drawn within a plain rectangle take
        // the raster engine's direct copy instead of a threaded fill.
        for (const QRect &rect : event->region()) {
            painter.setClipRect(rect);
            m_paint(painter, QSizeF(size()), t);
        }
    }
    m_delivering = false;
}

void SplashCanvas::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (animated())
        SplashTimeline::get().add(this);
}

void SplashCanvas::hideEvent(QHideEvent *event) {
    SplashTimeline::get().remove(this);
    QWidget::hideEvent(event);
}

namespace {
// Pictures a canvas's frames are drawn into and kept, so that a frame only
// redraws what moved since that picture's last one. Each is written by one
// frame at a time; the view shares the one on screen, and writing a shared
// picture would copy it first, so two take turns (a third only while a frame
// is drawn on the main thread beside one on the pool).
template <typename Picture> class KeptPictures {
public:
    std::shared_ptr<Picture> take() {
        std::lock_guard lock(m_lock);
        // The newest is likely on screen: take the oldest, once there are two.
        if (m_free.size() < 2)
            return std::make_shared<Picture>();
        auto picture = std::move(m_free.front());
        m_free.pop_front();
        return picture;
    }
    void give(std::shared_ptr<Picture> picture) {
        std::lock_guard lock(m_lock);
        m_free.push_back(std::move(picture));
        while (m_free.size() > 2)
            m_free.pop_front();
    }

private:
    std::mutex m_lock;
    std::deque<std::shared_ptr<Picture>> m_free;
};

// A frame of the background lines over the band, and where its lines lie.
struct WavesPicture {
    QImage image;
    std::vector<SplashArt::Touched> touched;
};

// What the background keeps for one size.
struct WavesStill {
    QImage still; // the backdrop alone, the whole view
    QRect bandRect;
    QImage band;  // the backdrop under the band
    KeptPictures<WavesPicture> pictures;
};

struct WavesCache {
    QSize size;
    std::shared_ptr<WavesStill> now;
};

// The frame at t into a kept picture: the backdrop put back where the last
// frame's lines lay, then the lines.
QImage drawWavesFrame(WavesStill &still, QSizeF size, double t) {
    std::shared_ptr<WavesPicture> picture = still.pictures.take();
    QImage &image = picture->image;
    if (image.isNull()) {
        image = still.band.copy();
        image.setDevicePixelRatio(still.band.devicePixelRatio());
    } else {
        auto *pixels = reinterpret_cast<QRgb *>(image.bits());
        const auto *backdrop = reinterpret_cast<const QRgb *>(still.band.constBits());
        const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
        for (const SplashArt::Touched &span : picture->touched)
            for (int row = span.top; row <= span.bottom; ++row)
                pixels[row * stride + span.column] = backdrop[row * stride + span.column];
    }
    picture->touched.clear();
    SplashArt::drawSplashWaves(image, still.bandRect.topLeft(), size, t, 0.9, &picture->touched); // shown at 0.9
    QImage shown = image;
    still.pictures.give(std::move(picture));
    return shown;
}
} // namespace

SplashCanvas *makeSplashWaves(QWidget *parent, std::function<void(QPainter &, QSize)> backdrop) {
    if (!backdrop)
        backdrop = [parent](QPainter &painter, QSize size) {
            painter.fillRect(QRect(QPoint(), size), parent->palette().color(QPalette::Window));
        };
    auto cache = std::make_shared<WavesCache>();
    auto *view = new SplashCanvas(24, {}, parent);
    // The backdrop alone, drawn on the main thread once per size (it reads widgets).
    auto still = [cache, view, backdrop = std::move(backdrop)]() -> WavesStill & {
        const QSize size = view->size();
        const qreal ratio = view->devicePixelRatioF();
        if (cache->size != size || !cache->now || !qFuzzyCompare(cache->now->still.devicePixelRatio(), ratio)) {
            cache->size = size;
            auto now = std::make_shared<WavesStill>();
            now->still = QImage(size * ratio, QImage::Format_RGB32);
            now->still.setDevicePixelRatio(ratio);
            now->still.fill(Qt::transparent);
            {
                QPainter p(&now->still);
                backdrop(p, size);
            }
            now->bandRect = SplashArt::splashWavesBand(QSizeF(size)).toAlignedRect().intersected(QRect(QPoint(), size));
            const QRect band = now->bandRect;
            now->band = now->still.copy(QRect(band.topLeft() * ratio, band.size() * ratio));
            now->band.setDevicePixelRatio(ratio);
            cache->now = std::move(now);
        }
        return *cache->now;
    };
    // A frame: the backdrop and the lines over the band they reach.
    view->setFrameMaker([cache, view, still](double t) -> SplashCanvas::FrameWork {
        still();
        return [now = cache->now, size = QSizeF(view->size()), t] { return drawWavesFrame(*now, size, t); };
    });
    view->setPainter([cache, view, still](QPainter &painter, QSizeF, double t) {
        const WavesStill &now = still();
        // Outside the band the backdrop, in it the frame.
        if (!now.bandRect.contains(painter.clipBoundingRect().toAlignedRect()))
            painter.drawImage(QPointF(0, 0), now.still);
        painter.drawImage(now.bandRect.topLeft(), view->framePicture(t));
    });
    view->setObjectName(QStringLiteral("splashWaves"));
    view->setAttribute(Qt::WA_OpaquePaintEvent);
    view->setInvalidate([cache] { cache->size = QSize(); });
    return view;
}

SplashCanvas *makeSoundWave(QWidget *parent) {
    auto *view = new SplashCanvas(30, &SplashArt::paintSoundWave, parent);
    view->setObjectName(QStringLiteral("soundWave"));
    return view;
}

namespace {
// The rim of one size and the pictures its frames are drawn into.
struct EdgeFrames {
    TurningEdgeShape shape;
    KeptPictures<QImage> pictures;
    EdgeFrames(QSizeF size, qreal ratio, qreal cornerRadius) : shape(size, ratio, cornerRadius) {}
};
} // namespace

TurningEdge::TurningEdge(qreal cornerRadius, QWidget *card) : SplashCanvas(30, {}, card) {
    auto frames = std::make_shared<std::shared_ptr<EdgeFrames>>();
    setFrameMaker([this, cornerRadius, frames](double t) -> FrameWork {
        const QSizeF size(this->size());
        const qreal ratio = devicePixelRatioF();
        const std::shared_ptr<EdgeFrames> &now = *frames;
        // Measured again (on the main thread) only when the card's size or the screen changes.
        if (!now || now->shape.size() != size || now->shape.ratio() != ratio)
            *frames = std::make_shared<EdgeFrames>(size, ratio, cornerRadius);
        return [edge = *frames, t] {
            std::shared_ptr<QImage> picture = edge->pictures.take();
            edge->shape.drawFrame(*picture, t); // only the rim's pixels change
            QImage shown = *picture;
            edge->pictures.give(std::move(picture));
            return shown;
        };
    });
    setPainter([this](QPainter &painter, QSizeF, double t) { painter.drawImage(QPointF(0, 0), framePicture(t)); });
    setObjectName(QStringLiteral("turningEdge"));
    // Only the band along the edges holds the rim (its corners stay within 9 of them).
    setFrameRegion([this] { return QRegion(rect()) - QRegion(rect().adjusted(9, 9, -9, -9)); });
    card->installEventFilter(this);
    setGeometry(card->rect());
    raise();
}

bool TurningEdge::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return SplashCanvas::eventFilter(watched, event);
}

} // namespace doduvadiv::app
