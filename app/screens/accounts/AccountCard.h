#pragma once

#include "memory/CustomerCalls.h"

#include "base/Clock.h"
#include "widgets/paint/PaintKey.h"

#include <QAbstractButton>
#include <memory>

namespace doduvadiv::app {

// The card of one customer company in the accounts grid: badge, name,
// domain and status; meetings per week over the last 12 weeks; the people
// met and the number of meetings; when it was last met and the rhythm.
// Painted as one widget (a grid of hundreds stays cheap); clicking it is the
// screen's business. Main thread.
class AccountCard : public QAbstractButton {
    Q_OBJECT

  public:
    using Company = CustomerCalls::Company;

    static constexpr int weeks = 12;
    static constexpr int cardHeight = 181;
    static constexpr int minimumWidth = 250;
    static inline const QString stripHelp = QStringLiteral("Meetings per week, last 12 weeks");

    AccountCard(Company company, std::shared_ptr<Clock> clock, QWidget *parent = nullptr);

    const Company &company() const { return m_company; }
    bool hovered() const { return m_hovered; }

    // The texts the card shows now, top to bottom.
    QString statusText() const;
    QString countText() const;
    QString lastMetText() const;
    QString rhythmText() const;
    // Where the strip is drawn.
    QRectF stripRect() const;

    // Draws the card's picture ahead of its first paint (idle time).
    void prepare() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

  private:
    PaintKey cacheKey() const;
    QPixmap picture() const;
    void draw(QPainter &painter) const;

    Company m_company;
    std::shared_ptr<Clock> m_clock;
    bool m_hovered = false;
};

// Overlapping round initials of up to `limit` names, then "+n".
void paintFacePile(QPainter &painter, QPointF topLeft, const QStringList &names, qreal size, int limit,
                   const QPalette &palette);
// The initials of a name: the first characters of its first two words, upper-cased.
QString initials(const QString &name);

} // namespace doduvadiv::app
