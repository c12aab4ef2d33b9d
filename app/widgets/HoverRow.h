#pragma once

#include <QWidget>

namespace doduvadiv::app {

// A row that knows whether the pointer is over it, anywhere in its rectangle
// (padding and gaps between children included). Its HoverButtons show only
// while it is hovered. Enter sets, leave clears, without animation. Main thread.
class HoverRow : public QWidget {
    Q_OBJECT
public:
    explicit HoverRow(QWidget *parent = nullptr);
    // What the row gives its content (rowHovered).
    bool rowHovered() const { return m_hovered; }

Q_SIGNALS:
    void rowHoveredChanged(bool hovered);

protected:
    bool event(QEvent *event) override;

private:
    void setHovered(bool on);
    bool m_hovered = false;
};

} // namespace doduvadiv::app
