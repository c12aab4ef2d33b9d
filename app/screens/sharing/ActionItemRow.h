#pragma once

#include "model/team/SharedRecapState.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QToolButton;

namespace doduvadiv::app {

// One action item of a shared recap: its done box, its text and the menu
// that assigns it to someone on the recap or takes the assignment away.
// Keeps nothing of its own: drawn from the page's state, which its changes
// go through. Main thread.
class ActionItemRow : public QWidget {
    Q_OBJECT
public:
    ActionItemRow(std::shared_ptr<SharedRecapState> state, SharedActionItem item, QWidget *parent = nullptr);

    void setItem(const SharedActionItem &item);
    const SharedActionItem &item() const { return m_item; }

    // The signed-in account's address (empty without one).
    QString me() const;
    bool done() const;
    bool mayMarkDone() const;

    QCheckBox *doneBox() const { return m_box; }
    QLabel *textLabel() const { return m_text; }
    QToolButton *menuButton() const { return m_menuButton; }
    // The menu as it is offered now: its entries' texts ("" for the divider).
    QMenu *menu() const { return m_menu; }
    QStringList menuTexts() const;

private:
    void refresh();

    std::shared_ptr<SharedRecapState> m_state;
    SharedActionItem m_item;
    QCheckBox *m_box;
    QLabel *m_text;
    QToolButton *m_menuButton;
    QMenu *m_menu;
};

} // namespace doduvadiv::app
