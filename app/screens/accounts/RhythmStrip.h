#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace doduvadiv::app {

// Meetings per week as bars, oldest week at the left, bottom-aligned: the
// busiest week fills the height, a week with meetings is at least 6 high, an
// empty week a 3-high line in the border colour. Main thread.
class RhythmStrip : public QWidget {
    Q_OBJECT

  public:
    static constexpr qreal gap = 4;

    RhythmStrip(QList<int> counts, QColor color, QWidget *parent = nullptr);

    const QList<int> &counts() const { return m_counts; }
    QColor color() const { return m_color; }
    void setCounts(QList<int> counts, QColor color);
    // The bars of `counts` in `rect`, left to right.
    static QList<QRectF> bars(const QList<int> &counts, const QRectF &rect);
    static void paint(QPainter &painter, const QRectF &rect, const QList<int> &counts, const QColor &color,
                      const QPalette &palette);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QList<int> m_counts;
    QColor m_color;
};

} // namespace doduvadiv::app
