#pragma once

#include <QWidget>

namespace doduvadiv::app {

// A home card's background: a rounded rectangle filled with the surface
// colour and outlined inside its edge with the hairline colour. Content goes
// into its layout with its own padding. Colours resolve at paint. Main thread.
class HomeSurface : public QWidget {
    Q_OBJECT
public:
    explicit HomeSurface(qreal radius = 12, QWidget *parent = nullptr);
    qreal radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qreal m_radius;
};

} // namespace doduvadiv::app
