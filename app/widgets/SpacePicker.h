#pragma once

#include "records/Space.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <optional>

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class SpaceTag;

// The entries that file one meeting: every space (the current one checked),
// "Remove from space" while it has one, and a note while no space exists.
// Moving takes the meeting's tasks along. Main thread.
namespace SpaceMenu {
void fill(QMenu *menu, AppModel &model, const QString &meetingID, const std::optional<QString> &current);
} // namespace SpaceMenu

// The submenu "Move to space" of a meeting's menus. Filled each time it opens.
class MoveToSpaceMenu : public QMenu {
    Q_OBJECT
public:
    MoveToSpaceMenu(AppModel &model, const QString &meetingID, const std::optional<QString> &current,
                    QWidget *parent = nullptr);
    // Fills the entries now (opening does it too).
    void refill();

private:
    QPointer<AppModel> m_model;
    QString m_meetingID;
    std::optional<QString> m_current;
};

// A compact pop-up whose label is the meeting's space (its tag) or "No space";
// no button chrome, no arrow, its natural size. Main thread.
class SpacePicker : public QToolButton {
    Q_OBJECT
public:
    // Without a model the label shows and the menu stays empty.
    SpacePicker(AppModel *model, const QString &meetingID, const std::optional<Space> &space,
                QWidget *parent = nullptr);
    void setMeeting(AppModel *model, const QString &meetingID, const std::optional<Space> &space);
    const std::optional<Space> &space() const { return m_space; }
    // What the label reads: the space's name or "No space".
    QString labelText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTag();

    QPointer<AppModel> m_model;
    QString m_meetingID;
    std::optional<Space> m_space;
    SpaceTag *m_tag;
};

} // namespace doduvadiv::app
