#pragma once

#include <QWidget>

namespace doduvadiv::app {

// A divider: the hairline colour, 1 point high, as wide as offered. Main thread.
class HomeHairline : public QWidget {
    Q_OBJECT
public:
    explicit HomeHairline(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace doduvadiv::app
