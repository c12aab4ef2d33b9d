#pragma once

#include <QWidget>

class QToolButton;

namespace doduvadiv::app {

// The frameless floating window around the hint panel view: a 34-px top strip
// with our close button, dragging by the background moves it, its edges resize
// it. Shown without taking focus; a click into a text field gives it the
// keyboard. A close only hides it (it is never deleted on close), and accepting
// it lets the application quit while the panel is up. Main thread.
class PanelWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int topStrip = 34;
    static constexpr int resizeMargin = 6;

    explicit PanelWindow(QWidget *parent = nullptr);
    void setContent(QWidget *content);
    QToolButton *closeButton() const { return m_close; }
    // The window-system edges a press at `pos` resizes, if any.
    Qt::Edges edgesAt(const QPoint &pos) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content = nullptr;
    QToolButton *m_close;
};

} // namespace doduvadiv::app
