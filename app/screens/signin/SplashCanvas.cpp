#include "screens/signin/SplashCanvas.h"

#include "screens/signin/ReduceMotion.h"
#include "screens/signin/SplashArt.h"

#include "base/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPointer>
#include <QThreadPool>

#include <cmath>
#include <memory>
#include <QPainter>
#include <QTimer>

namespace doduvadiv::app {

namespace {
quint64 s_splashFrames = 0;
}

bool SplashCanvas::animated() { return !ReduceMotion::isOn(); }

SplashCanvas::SplashCanvas(int framesPerSecond, Painter paint, QWidget *parent)
    : QWidget(parent), m_framesPerSecond(framesPerSecond), m_paint(std::move(paint)), m_timer(new QTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(1000 / framesPerSecond + (1000 % framesPerSecond ? 1 : 0));
    connect(m_timer, &QTimer::timeout, this, &SplashCanvas::tick);
}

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

void SplashCanvas::startFrame(double t) {
    m_working = true;
    FrameWork work = m_make(t);
    QPointer<SplashCanvas> self(this);
    QThreadPool::globalInstance()->start([self, work = std::move(work), t, generation = m_generation] {
        QImage picture = work();
        QMetaObject::invokeMethod(
            qApp,
            [self, picture = std::move(picture), t, generation]() mutable {
                if (self)
                    self->frameMade(std::move(picture), t, generation);
            },
            Qt::QueuedConnection);
    });
}

void SplashCanvas::frameMade(QImage picture, double t, quint64 generation) {
    m_working = false;
    if (generation != m_generation || !isVisible())
        return;
    m_picture = std::move(picture);
    m_pictureTime = t;
    m_delivering = true;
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

bool SplashCanvas::running() const { return m_timer->isActive(); }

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
        m_timer->start();
}

void SplashCanvas::hideEvent(QHideEvent *event) {
    m_timer->stop();
    QWidget::hideEvent(event);
}

void SplashCanvas::tick() {
    // A minimised window draws nothing.
    if (!isVisible() || window()->isMinimized())
        return;
    if (m_make) {
        const double t = now();
        if (!m_working && t != m_pictureTime)
            startFrame(t);
        return;
    }
    if (m_region)
        update(m_region());
    else
        update();
}

namespace {
// What the background keeps between frames.
struct WavesCache {
    QSize size;
    QImage still; // the backdrop alone, the whole view
    QRect bandRect;
};
} // namespace

SplashCanvas *makeSplashWaves(QWidget *parent, std::function<void(QPainter &, QSize)> backdrop) {
    if (!backdrop)
        backdrop = [parent](QPainter &painter, QSize size) {
            painter.fillRect(QRect(QPoint(), size), parent->palette().color(QPalette::Window));
        };
    auto cache = std::make_shared<WavesCache>();
    auto *view = new SplashCanvas(24, {}, parent);
    // The backdrop alone, drawn on the main thread once per size (it reads widgets).
    auto still = [cache, view, backdrop = std::move(backdrop)] {
        const QSize size = view->size();
        const qreal ratio = view->devicePixelRatioF();
        if (cache->size != size || cache->still.isNull() || !qFuzzyCompare(cache->still.devicePixelRatio(), ratio)) {
            cache->size = size;
            cache->still = QImage(size * ratio, QImage::Format_RGB32);
            cache->still.setDevicePixelRatio(ratio);
            cache->still.fill(Qt::transparent);
            QPainter p(&cache->still);
            backdrop(p, size);
            cache->bandRect = SplashArt::splashWavesBand(QSizeF(size)).toAlignedRect().intersected(QRect(QPoint(), size));
        }
    };
    // A frame: the backdrop and the lines over the band they reach.
    view->setFrameMaker([cache, view, still](double t) -> SplashCanvas::FrameWork {
        still();
        return [backdrop = cache->still, band = cache->bandRect, size = QSizeF(view->size()), t] {
            const qreal ratio = backdrop.devicePixelRatio();
            QImage picture = backdrop.copy(QRect(band.topLeft() * ratio, band.size() * ratio));
            picture.setDevicePixelRatio(ratio);
            SplashArt::drawSplashWaves(picture, band.topLeft(), size, t, 0.9); // shown at 0.9
            return picture;
        };
    });
    view->setPainter([cache, view, still](QPainter &painter, QSizeF, double t) {
        still();
        // Outside the band the backdrop, in it the frame.
        if (!cache->bandRect.contains(painter.clipBoundingRect().toAlignedRect()))
            painter.drawImage(QPointF(0, 0), cache->still);
        painter.drawImage(cache->bandRect.topLeft(), view->framePicture(t));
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

TurningEdge::TurningEdge(qreal cornerRadius, QWidget *card) : SplashCanvas(30, {}, card) {
    auto shape = std::make_shared<std::shared_ptr<const TurningEdgeShape>>();
    setFrameMaker([this, cornerRadius, shape](double t) -> FrameWork {
        const QSizeF size(this->size());
        const qreal ratio = devicePixelRatioF();
        const std::shared_ptr<const TurningEdgeShape> &now = *shape;
        // Measured again (on the main thread) only when the card's size or the screen changes.
        if (!now || now->size() != size || now->ratio() != ratio)
            *shape = std::make_shared<const TurningEdgeShape>(size, ratio, cornerRadius);
        return [edge = *shape, t] { return edge->frame(t); };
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
