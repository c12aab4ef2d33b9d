/*
 * Lays a narrow child widget over the right edge of a scroll area and draws a handle there that
 * follows the area's own vertical bar. The native bar is hidden but stays the source of range,
 * page and value: its signals reveal the overlay, and drags and clicks on the overlay write back
 * to it. Timer, hover flags and drag offset feed updateVisibility(), which alone decides on
 * showing once the constructor has run. An event filter on the area and its viewport keeps the
 * position and the hover state current.
 */
#include "widgets/OverlayScrollers.h"

#include "widgets/HomeColors.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace doduvadiv::app {

namespace {
constexpr int minimumHandle = 24;
constexpr int inset = 2;
const char *const overlayName = "overlayScrollers";
} // namespace

OverlayScrollers *OverlayScrollers::of(const QAbstractScrollArea *area) {
    // Looks at direct children only, so the overlay of a scroll area nested in the content isn't
    // taken for this one's.
    return area ? area->findChild<OverlayScrollers *>(QLatin1String(overlayName), Qt::FindDirectChildrenOnly) : nullptr;
}

OverlayScrollers *OverlayScrollers::apply(QAbstractScrollArea *area) {
    if (!area)
        return nullptr;
    if (OverlayScrollers *existing = of(area))
        return existing;
    return new OverlayScrollers(area);
}

OverlayScrollers::OverlayScrollers(QAbstractScrollArea *area)
    : QWidget(area), m_area(area), m_bar(area->verticalScrollBar()) {
    setObjectName(QLatin1String(overlayName));
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    m_linger.setSingleShot(true);
    m_linger.setInterval(lingerMs);
    connect(&m_linger, &QTimer::timeout, this, &OverlayScrollers::updateVisibility);
    connect(m_bar, &QScrollBar::valueChanged, this, &OverlayScrollers::reveal);
    connect(m_bar, &QScrollBar::rangeChanged, this, [this] {
        updateVisibility();
        update();
    });
    // Both are watched: the area for its style and for the pointer leaving it, the viewport for
    // its own changes of size.
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    hideNativeBars();
    place();
    hide();
}

void OverlayScrollers::hideNativeBars() {
    if (!m_area)
        return;
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool OverlayScrollers::scrollable() const { return m_bar->maximum() > m_bar->minimum(); }

void OverlayScrollers::place() {
    if (!m_area)
        return;
    const QRect port = m_area->viewport()->geometry();
    // The viewport's geometry is in the area's coordinates, as the overlay's is. With a viewport
    // from x 0 to 399 the overlay starts at 400 - 7 - 2 = 391 and is 9 wide, which leaves 2 px
    // free to the right of the bar.
    setGeometry(port.right() + 1 - barWidth - inset, port.top(), barWidth + inset, port.height());
    // Without this the viewport or another sibling could cover the bar.
    raise();
}

void OverlayScrollers::reveal() {
    // Starting a running timer begins its time anew, so the bar stays until 900 ms after the last
    // scroll step.
    m_linger.start();
    updateVisibility();
    update();
}

void OverlayScrollers::updateVisibility() {
    // Content that fits never shows the bar. Otherwise one reason is enough: a recent movement,
    // the pointer over the area or the bar, or a drag, which holds the bar even when the pointer
    // has left it.
    const bool want = scrollable() && (m_linger.isActive() || m_hovered || m_inside || m_dragOffset >= 0);
    if (want != isVisible()) {
        setVisible(want);
        if (want)
            place();
    }
}

// The handle's share of the track is the page's share of the content. With a height of 304 the
// track is 300; a page of 300 and a range of 700 give 300 * 300 / 1000 = 90, and at value 350 the
// top is 2 + 210 * 350 / 700 = 107. The products use 64 bits because long content could overflow
// an int. An empty rectangle means there is nothing to draw or grab.
QRect OverlayScrollers::handleRect() const {
    const int track = height() - 2 * inset;
    const int range = m_bar->maximum() - m_bar->minimum();
    if (range <= 0 || track <= 0)
        return {};
    const int page = std::max(1, m_bar->pageStep());
    const int length = std::clamp(int(qint64(track) * page / (range + page)), minimumHandle, track);
    const int top = inset + int(qint64(track - length) * (m_bar->value() - m_bar->minimum()) / range);
    return QRect(0, top, barWidth, length);
}

bool OverlayScrollers::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::StyleChange:
        // A new style brings its bars back.
        if (watched == m_area)
            hideNativeBars();
        break;
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        place();
        break;
    case QEvent::Enter:
        m_hovered = true;
        updateVisibility();
        break;
    case QEvent::Leave:
        // Leaving the viewport alone doesn't count, as the pointer may still be over the area. The
        // timer then keeps the bar for a moment, and its timeout hides it.
        if (watched == m_area) {
            m_hovered = false;
            m_linger.start();
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayScrollers::paintEvent(QPaintEvent *) {
    const QRect handle = handleRect();
    if (handle.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = HomeColors::color(HomeColor::Muted, palette());
    c.setAlphaF(m_inside || m_dragOffset >= 0 ? 0.75 : 0.5);
    QPainterPath path;
    path.addRoundedRect(QRectF(handle).adjusted(0.5, 0, -0.5, 0), barWidth / 2.0, barWidth / 2.0);
    p.fillPath(path, c);
}

void OverlayScrollers::mousePressEvent(QMouseEvent *event) {
    const QRect handle = handleRect();
    if (handle.isNull())
        return;
    const int y = int(event->position().y());
    // Only the height of the press matters: the handle's own centre stands in for x, so the free
    // strip beside it can be grabbed too.
    if (handle.contains(QPoint(handle.center().x(), y))) {
        // Remembers where the handle was gripped, so it doesn't jump under the pointer: a press at
        // 120 on a handle whose top is 107 stores 13. Zero is a valid grip, so -1 stands for no
        // drag.
        m_dragOffset = y - handle.top();
    } else {
        // A press above or below the handle scrolls by one page that way.
        m_bar->triggerAction(y < handle.top() ? QScrollBar::SliderPageStepSub : QScrollBar::SliderPageStepAdd);
    }
    update();
}

void OverlayScrollers::mouseMoveEvent(QMouseEvent *event) {
    // Mouse tracking is on, so moves arrive without a pressed button as well.
    if (m_dragOffset < 0)
        return;
    const QRect handle = handleRect();
    const int track = height() - 2 * inset - handle.height();
    if (track <= 0)
        return;
    // Turns handleRect() round, from position to value. With the grip of 13 and a handle of 90 in
    // a height of 304, the pointer at 170 gives 170 - 13 - 2 = 155 of 210, and a range of 700
    // yields 516. The clamp holds the value within the range when the pointer goes past either
    // end.
    const int top = std::clamp(int(event->position().y()) - m_dragOffset - inset, 0, track);
    const int range = m_bar->maximum() - m_bar->minimum();
    m_bar->setValue(m_bar->minimum() + int(qint64(range) * top / track));
}

void OverlayScrollers::mouseReleaseEvent(QMouseEvent *) {
    m_dragOffset = -1;
    m_linger.start();
    update();
}

void OverlayScrollers::enterEvent(QEnterEvent *) {
    m_inside = true;
    updateVisibility();
    update();
}

void OverlayScrollers::leaveEvent(QEvent *) {
    m_inside = false;
    m_linger.start();
    update();
}

} // namespace doduvadiv::app
