#pragma once

#include "widgets/NamedColors.h"

#include <QWidget>

namespace doduvadiv::app {

// A rounded ground in a named colour at a low opacity, behind whatever is laid
// out in it (the better answer in a review, the tasks' add bar). The colour is
// resolved when painting, so it follows light and dark. Main thread.
class TintedBox : public QWidget {
public:
    TintedBox(NamedColor color, qreal alpha, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    NamedColor m_color;
    qreal m_alpha;
    qreal m_radius;
};

} // namespace doduvadiv::app
