#pragma once

#include "records/Hint.h"

#include <QColor>
#include <QWidget>

namespace doduvadiv::app {

// The capsule on a hint card that says how new the term likely is, with the
// score and the reason in its tooltip. Main thread.
class RatingBadge : public QWidget {
    Q_OBJECT
public:
    explicit RatingBadge(const Hint &hint, QWidget *parent = nullptr);

    void setHint(const Hint &hint);
    QString text() const { return Hint::label(m_rating); }

    // The band's colour and symbol (also the accent of the hint card).
    static QColor color(Hint::Rating rating, const QPalette &palette);
    static QString symbol(Hint::Rating rating);
    static QString toolTipFor(const Hint &hint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Draws the badge with a painter set up for it.
    void paint(QPainter &p) const;

private:
    Hint::Rating m_rating = Hint::Rating::ProbablyKnown;
    bool m_rated = false;
};

} // namespace doduvadiv::app
