/*
 * Covers a widget with a snapshot of its old look and fades that out over the live one. change()
 * takes the picture, restyles the widget underneath and starts the spring, whose ticks drive the
 * repaints until rest() drops the picture. arrive() chooses between change() and a plain call.
 */
#include "widgets/SpringFade.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace doduvadiv::app {

SpringFade::SpringFade(QWidget *target, Spring spring) : QWidget(target), m_spring(new SpringAnimation(spring, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    target->installEventFilter(this);
    connect(m_spring, &SpringAnimation::progressed, this, [this](double v) {
        m_progress = v;
        update();
    });
    connect(m_spring, &SpringAnimation::finished, this, &SpringFade::rest);
}

void SpringFade::change(const std::function<void()> &apply) {
    QWidget *target = parentWidget();
    if (!target->isVisible() || target->size().isEmpty()) {
        m_spring->stop();
        // Stopping early does not emit finished(), so a fade under way is cleared by hand.
        rest();
        apply();
        return;
    }
    // Taken from the window as it looks now: the ground the target sits on and a
    // fade still running included, so nothing jumps.
    QWidget *window = target->window();
    m_before = window->grab(QRect(target->mapTo(window, QPoint(0, 0)), target->size()));
    apply();
    // start() does nothing on a running animation, so it is stopped first to begin again from
    // zero.
    m_spring->stop();
    m_progress = 0;
    setGeometry(target->rect());
    raise();
    show();
    m_spring->start();
    Q_EMIT started();
}

void SpringFade::arrive(int state, bool sameSubject, const std::function<void()> &apply) {
    // While 2 is expected, an arrival of 1 for the same subject applies plainly and leaves 2
    // pending.
    const bool eased = sameSubject && m_expected == state;
    if (eased || !sameSubject)
        m_expected.reset();
    if (eased)
        change(apply);
    else
        apply();
}

bool SpringFade::isRunning() const { return m_spring->state() == QAbstractAnimation::Running; }

// An overshoot to 1.02 would give -0.02; the clamp holds it at 0.
double SpringFade::opacity() const { return std::clamp(1 - m_progress, 0.0, 1.0); }

void SpringFade::rest() {
    m_progress = 1;
    m_before = QPixmap();
    hide();
}

void SpringFade::paintEvent(QPaintEvent *) {
    if (m_before.isNull())
        return;
    QPainter p(this);
    p.setOpacity(opacity());
    p.drawPixmap(0, 0, m_before);
}

bool SpringFade::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace doduvadiv::app
