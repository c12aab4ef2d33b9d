#pragma once

#include <QWidget>

namespace doduvadiv::app {

// A plain area whose whole rectangle, empty space included, is one click
// target (a plain-style button around a column of texts). Main thread.
class ClickArea : public QWidget {
    Q_OBJECT
public:
    explicit ClickArea(QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace doduvadiv::app
