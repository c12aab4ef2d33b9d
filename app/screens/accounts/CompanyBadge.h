#pragma once

#include <QColor>
#include <QWidget>

namespace doduvadiv::app {

// The round coloured letter of a customer company: the first character of
// its display name on a colour worked out from its domain, so one company
// looks the same everywhere and on every run. Main thread.
class CompanyBadge : public QWidget {
    Q_OBJECT

  public:
    CompanyBadge(QString domain, qreal size, QWidget *parent = nullptr);

    // Hue from the domain, saturation 0.45, brightness 0.55.
    static QColor color(const QString &domain);
    // The letter's point size: 0.45 of the badge.
    static qreal letterSize(qreal size) { return 0.45 * size; }
    // Draws the badge of `domain` filling `rect` (a square).
    static void paint(QPainter &painter, const QRectF &rect, const QString &domain);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QString m_domain;
    qreal m_size;
};

} // namespace doduvadiv::app
