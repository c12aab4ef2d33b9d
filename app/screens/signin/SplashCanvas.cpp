#include "screens/signin/SplashCanvas.h"

#include "screens/signin/ReduceMotion.h"
#include "screens/signin/SplashArt.h"

#include "base/Clock.h"

#include <QEvent>
#include <QImage>

#include <cmath>
#include <memory>
#include <QPainter>
#include <QTimer>

namespace doduvadiv::app {

namespace {
quint64 s_splashFrames = 0;
// The moving splash costs about a core on this toolkit: drawn still until it is cheaper.
bool s_animated = false;
}

void SplashCanvas::setAnimated(bool on) { s_animated = on; }

bool SplashCanvas::animated() { return s_animated && !ReduceMotion::isOn(); }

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
    update();
}

bool SplashCanvas::running() const { return m_timer->isActive(); }

quint64 SplashCanvas::framesDrawn() { return s_splashFrames; }

void SplashCanvas::paintEvent(QPaintEvent *) {
    ++s_splashFrames;
    QPainter painter(this);
    m_paint(painter, QSizeF(size()), now());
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
    if (isVisible() && !window()->isMinimized()) {
        if (m_region)
            update(m_region());
        else
            update();
    }
}

namespace {
// What the background keeps between frames.
struct WavesCache {
    QSize size;
    QImage still;   // the backdrop alone, the whole view
    QImage band;    // the backdrop and this frame's lines, over the band they reach
    QRect bandRect;
    double time = -1;
};
} // namespace

SplashCanvas *makeSplashWaves(QWidget *parent, std::function<void(QPainter &, QSize)> backdrop) {
    if (!backdrop)
        backdrop = [parent](QPainter &painter, QSize size) {
            painter.fillRect(QRect(QPoint(), size), parent->palette().color(QPalette::Window));
        };
    auto cache = std::make_shared<WavesCache>();
    auto *view = new SplashCanvas(
        24,
        [cache, backdrop = std::move(backdrop)](QPainter &painter, QSizeF sizeF, double t) {
            const QSize size = sizeF.toSize();
            const qreal ratio = painter.device()->devicePixelRatioF();
            if (cache->size != size || cache->still.isNull() ||
                !qFuzzyCompare(cache->still.devicePixelRatio(), ratio)) {
                cache->size = size;
                cache->still = QImage(size * ratio, QImage::Format_RGB32);
                cache->still.setDevicePixelRatio(ratio);
                cache->still.fill(Qt::transparent);
                QPainter p(&cache->still);
                backdrop(p, size);
                cache->bandRect = SplashArt::splashWavesBand(sizeF).toAlignedRect().intersected(QRect(QPoint(), size));
                cache->time = -1;
            }
            if (cache->time != t) {
                cache->time = t;
                const QRect pixels(cache->bandRect.topLeft() * ratio, cache->bandRect.size() * ratio);
                cache->band = cache->still.copy(pixels);
                cache->band.setDevicePixelRatio(ratio);
                QPainter p(&cache->band);
                p.translate(-cache->bandRect.topLeft());
                SplashArt::paintSplashWaves(p, sizeF, t, 0.9); // shown at 0.9
            }
            // Only what the repaint needs: outside the band the backdrop, in it this frame.
            painter.drawImage(QPointF(0, 0), cache->still);
            painter.drawImage(cache->bandRect.topLeft(), cache->band);
        },
        parent);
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

TurningEdge::TurningEdge(qreal cornerRadius, QWidget *card)
    : SplashCanvas(
          30,
          [cornerRadius](QPainter &painter, QSizeF size, double t) {
              SplashArt::paintTurningEdge(painter, QRectF(QPointF(0, 0), size), cornerRadius, t);
          },
          card) {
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
