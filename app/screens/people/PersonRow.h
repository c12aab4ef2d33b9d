#pragma once

#include "memory/Person.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class OneLineLabel;
class PersonAvatar;

// One person in the people list: initials, name, the subtitle (role, chart
// title or meetings together) and the count of open tasks that mention them.
// Main thread.
class PersonRow : public QWidget {
    Q_OBJECT
public:
    explicit PersonRow(AppModel &model, QWidget *parent = nullptr);

    void show(const Person &person, bool selected);
    const Person &person() const { return m_person; }
    QString subtitleText() const;
    // Empty without open tasks.
    QString badgeText() const;
    QString badgeToolTip() const;

Q_SIGNALS:
    void clicked(const QString &personID);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<AppModel> m_model;
    Person m_person;
    bool m_selected = false;
    PersonAvatar *m_avatar;
    OneLineLabel *m_name;
    OneLineLabel *m_subtitle;
    QLabel *m_badge;
};

} // namespace doduvadiv::app
