#pragma once

#include "memory/Person.h"

#include <QPixmap>
#include <QWidget>

namespace doduvadiv::app {

// A person's initials on a round badge, `size` wide and high: always the
// accent colour (no colour per person), the letters at 0.38 × size, semibold.
// Main thread.
class PersonAvatar : public QWidget {
    Q_OBJECT
public:
    PersonAvatar(const Person &person, qreal size, QWidget *parent = nullptr);

    void setPerson(const Person &person);
    QString initials() const { return m_initials; }
    QFont initialsFont() const;
    QSize sizeHint() const override;
    // The round badge without its letters, as painted.
    static QPixmap disc(qreal size, const QColor &accent, qreal ratio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials;
    qreal m_size;
};

} // namespace doduvadiv::app
