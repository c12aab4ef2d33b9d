#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>

class QMenu;

namespace doduvadiv::app {

// An invisible surface over a small borderless window: a press and release
// without moving more than 3 px is a click; moving further drags the window
// (the window system moves it, no click). A right click opens a menu built
// afresh from the entries as they are then. Main thread.
class ClickOrDrag : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString title;
        std::function<void()> action;
    };
    static constexpr double dragThreshold = 3.0;

    explicit ClickOrDrag(QWidget *parent = nullptr);

    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }
    // Read on every right click.
    void setMenu(std::function<QList<Entry>()> entries) { m_entries = std::move(entries); }
    // A new menu of the current entries; none when there are none.
    QMenu *buildMenu(QWidget *parent);
    // How many drags were handed to the window system (tests).
    int dragsStarted() const { return m_drags; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class State { Idle, Pressed, Dragging };
    std::function<void()> m_onClick;
    std::function<QList<Entry>()> m_entries;
    State m_state = State::Idle;
    QPointF m_pressAt;
    int m_drags = 0;
};

} // namespace doduvadiv::app
