#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAbstractScrollArea;
class QScrollBar;

namespace doduvadiv::app {

// Thin scroll bars drawn over a scroll area's content whatever the desktop's
// style does: the area's own bars are hidden and a 7 px bar shows over the
// right edge of the viewport while the content scrolls or the pointer is over
// it. A change of style shows the native bars again, so they are hidden
// again then. Main thread.
class OverlayScrollers : public QWidget {
    Q_OBJECT
public:
    static constexpr int barWidth = 7;
    static constexpr int lingerMs = 900;

    // Puts the overlay on the area (once; a second call finds the first).
    static OverlayScrollers *apply(QAbstractScrollArea *area);
    static OverlayScrollers *of(const QAbstractScrollArea *area);

    // Whether the bar is being drawn now.
    bool showing() const { return isVisible(); }
    // Where the handle sits, in the overlay's coordinates.
    QRect handleRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    explicit OverlayScrollers(QAbstractScrollArea *area);
    void hideNativeBars();
    void place();
    void reveal();
    void updateVisibility();
    bool scrollable() const;

    QPointer<QAbstractScrollArea> m_area;
    QScrollBar *m_bar;
    QTimer m_linger;
    bool m_hovered = false;
    bool m_inside = false;
    int m_dragOffset = -1;
};

} // namespace doduvadiv::app
