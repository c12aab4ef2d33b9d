#pragma once

#include "memory/Person.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class Chip;

// One meeting attendee as a capsule. A person the system knows is also a
// button: a click opens a card under the chip (role, meetings together,
// tasks owed, "Open in People", "Look up" while there is no note) that a
// click elsewhere or Escape closes. Anyone else is the label alone. Main thread.
class PersonChip : public QWidget {
    Q_OBJECT
public:
    PersonChip(AppModel &model, const QString &attendee, QWidget *parent = nullptr);
    ~PersonChip() override;

    const QString &attendee() const { return m_attendee; }
    QString displayName() const { return m_name; }
    const std::optional<Person> &person() const { return m_person; }
    bool showing() const { return m_card; }
    // The open card, none while closed.
    QFrame *card() const { return m_card; }
    void open();
    void close();
    // The card's texts, top to bottom, while it is open.
    QStringList cardTexts() const;
    QPushButton *openButton() const { return m_open; }
    QPushButton *lookUpButton() const { return m_lookUp; }

    QSize sizeHint() const override;
    Chip *chip() const { return m_chip; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshCard();

    QPointer<AppModel> m_model;
    QString m_attendee;
    QString m_name;
    std::optional<Person> m_person;
    Chip *m_chip;
    QPointer<QFrame> m_card;
    QLabel *m_role = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_owed = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_lookUp = nullptr;
};

} // namespace doduvadiv::app
