#include "screens/signin/SplashCanvas.h"

#include "screens/signin/ReduceMotion.h"
#include "screens/signin/SplashArt.h"

#include "base/Clock.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace doduvadiv::app {

namespace {
quint64 s_splashFrames = 0;
}

SplashCanvas::SplashCanvas(int framesPerSecond, Painter paint, QWidget *parent)
    : QWidget(parent), m_paint(std::move(paint)), m_timer(new QTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(1000 / framesPerSecond + (1000 % framesPerSecond ? 1 : 0));
    connect(m_timer, &QTimer::timeout, this, &SplashCanvas::tick);
}

double SplashCanvas::now() const {
    return ReduceMotion::isOn() ? 0.0 : SplashArt::timeOf(Clock::shared()->now());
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
    if (!ReduceMotion::isOn())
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

SplashCanvas *makeSplashWaves(QWidget *parent) {
    auto *view = new SplashCanvas(
        24,
        [](QPainter &painter, QSizeF size, double t) {
            painter.setOpacity(0.9); // the splash shows it at 0.9
            SplashArt::paintSplashWaves(painter, size, t);
        },
        parent);
    view->setObjectName(QStringLiteral("splashWaves"));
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
