#include "widgets/RevealBox.h"

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>

#include <cmath>

namespace doduvadiv::app {

RevealBox::RevealBox(QWidget *content, Spring spring, QWidget *parent)
    : QWidget(parent), m_content(content), m_spring(new SpringAnimation(spring, this)) {
    m_content->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QWidget::setVisible(false);
    connect(m_spring, &SpringAnimation::progressed, this, &RevealBox::step);
    connect(m_spring, &SpringAnimation::finished, this, [this] {
        step(1);
        if (!m_open)
            hide();
    });
}

int RevealBox::contentHeight(int width) const {
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
}

int RevealBox::heightForWidth(int width) const {
    const int target = m_open ? contentHeight(width) : 0;
    if (!isAnimating())
        return target;
    return std::max(0, int(std::lround(m_from + (target - m_from) * m_progress)));
}

QSize RevealBox::sizeHint() const {
    // The height at the width the box was given: the content's own preferred width can be far wider (a long
    // line unwrapped), and the hint is also the most a fixed-height box gets from its layout.
    const QSize content = m_content->sizeHint();
    return {content.width(), heightForWidth(testAttribute(Qt::WA_Resized) ? width() : content.width())};
}

QSize RevealBox::minimumSizeHint() const { return {m_content->minimumSizeHint().width(), 0}; }

bool RevealBox::isAnimating() const { return m_spring->state() == QAbstractAnimation::Running; }

void RevealBox::setOpen(bool open, bool animated) {
    if (open == m_open && (animated || !isAnimating()))
        return;
    m_open = open;
    if (animated)
        start(true);
    else
        jump();
}

void RevealBox::contentChanged() {
    if (m_open)
        start(false);
}

void RevealBox::start(bool fade) {
    // Off screen there is nothing to watch: take the new height at once.
    if (!parentWidget() || !parentWidget()->isVisible()) {
        jump();
        return;
    }
    m_from = isVisible() ? height() : 0;
    m_fading = fade;
    if (fade && !m_fade) {
        m_fade = new QGraphicsOpacityEffect(this);
        m_fade->setOpacity(m_open ? 0 : 1);
        m_content->setGraphicsEffect(m_fade);
    }
    m_spring->stop();
    m_progress = 0;
    m_spring->start();
    if (!isVisible()) {
        // A hidden box keeps the size it last had: shown with it, its content
        // would be drawn whole (over what is above) until the layout gives it
        // its first height. It starts from nothing instead.
        resize(width(), 0);
        place();
    }
    show();
    updateGeometry();
}

void RevealBox::jump() {
    m_spring->stop();
    if (m_fade) {
        m_content->setGraphicsEffect(nullptr);
        m_fade = nullptr;
    }
    m_progress = 1;
    setVisible(m_open);
    place();
    updateGeometry();
}

void RevealBox::step(double progress) {
    m_progress = progress;
    if (m_fade) {
        const double shown = std::clamp(m_open ? progress : 1 - progress, 0.0, 1.0);
        if (progress >= 1) {
            m_content->setGraphicsEffect(nullptr); // deletes it: the resting box paints plainly
            m_fade = nullptr;
        } else if (m_fading) {
            m_fade->setOpacity(shown);
        }
    }
    updateGeometry();
    place();
    Q_EMIT stepped();
}

void RevealBox::finish() {
    if (isAnimating()) {
        m_spring->stop();
        step(1);
        if (!m_open)
            hide();
    }
}

void RevealBox::place() {
    // The content hangs from the box's bottom edge, so it slides down as the box opens.
    const int h = contentHeight(width());
    m_content->setGeometry(0, height() - h, width(), h);
}

bool RevealBox::event(QEvent *event) {
    // The content's own size changed (it is in no layout of ours): follow it.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void RevealBox::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void RevealBox::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    finish();
}

} // namespace doduvadiv::app
