/*
 * Draws one action item of a shared recap and turns clicks into requests to SharedRecapState.
 * refresh() sets the widgets from m_item and the state, at construction and on each setItem(). The
 * row does not listen to the state, so its holder has to hand in the item again after a change.
 * The done box and the menu leave m_item as it is.
 */
#include "screens/sharing/ActionItemRow.h"

#include "screens/sharing/SharingInk.h"

#include "model/team/SharingRules.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace doduvadiv::app {

ActionItemRow::ActionItemRow(std::shared_ptr<SharedRecapState> state, SharedActionItem item, QWidget *parent)
    : QWidget(parent), m_state(std::move(state)), m_item(std::move(item)), m_box(new QCheckBox(this)),
      m_text(new QLabel(this)), m_menuButton(new QToolButton(this)), m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("actionItemRow"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(m_box, 0, Qt::AlignTop);
    // Markup in an item's text is shown as typed and not interpreted.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(m_text, 1);
    h->addSpacing(12);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_menuButton->setFont(TextStyles::callout());
    m_menuButton->setMenu(m_menu);
    h->addWidget(m_menuButton, 0, Qt::AlignTop);
    // The box shows the server's answer, never the click.
    connect(m_box, &QCheckBox::clicked, this, [this] {
        // Qt has already flipped the box when clicked arrives. It is put back to the known value
        // and the opposite is requested: for an open item the box returns to unticked and
        // setDone() gets true.
        const bool shown = done();
        {
            const QSignalBlocker block(m_box);
            m_box->setChecked(shown);
        }
        if (mayMarkDone())
            m_state->setDone(m_item.item, !shown);
    });
    refresh();
}

void ActionItemRow::setItem(const SharedActionItem &item) {
    m_item = item;
    refresh();
}

QString ActionItemRow::me() const { return m_state->me(); }
bool ActionItemRow::done() const { return m_item.assignment && m_item.assignment->done; }

bool ActionItemRow::mayMarkDone() const {
    // Without a shared recap the owner is an empty address, and the rule decides from the
    // assignment and the account alone.
    const QString owner = m_state->shared() ? m_state->shared()->owner.email : QString();
    return SharingRules::mayMarkDone(m_item.assignment, me(), owner);
}

QStringList ActionItemRow::menuTexts() const {
    QStringList out;
    // Undoes the doubling from refresh(), so a name stored as "A&&B" reads "A&B" again.
    for (QAction *a : m_menu->actions())
        out << (a->isSeparator() ? QString() : a->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    return out;
}

void ActionItemRow::refresh() {
    const QString you = me();
    const std::optional<Discussion::Assignment> &a = m_item.assignment;
    const bool isDone = done();
    {
        const QSignalBlocker block(m_box);
        m_box->setChecked(isDone);
    }
    // An unassigned item cannot be ticked, and it has no tooltip either, since the reason given
    // below speaks of an assignee.
    m_box->setEnabled(a && mayMarkDone());
    m_box->setToolTip(!a ? QString()
                      : mayMarkDone()
                          ? tr("Mark done")
                          : tr("Only the person it's assigned to, or who assigned it, can mark it done."));
    m_text->setText(m_item.item);
    QFont font = m_text->font();
    font.setStrikeOut(isDone);
    m_text->setFont(font);
    SharingInk::set(m_text, isDone ? NamedColor::SecondaryLabel : NamedColor::Label, palette());

    const std::optional<Discussion::Thread> &thread = m_state->thread();
    // The people to choose from come from the thread, so without one there is nothing to offer:
    // the button is hidden and the menu stays empty.
    m_menuButton->setVisible(thread.has_value());
    if (a) {
        m_menuButton->setText(a->assignee.email == you ? tr("You") : a->assignee.displayName());
        m_menuButton->setToolTip(tr("Assigned by %1").arg(a->assignedBy.displayName()));
    } else {
        m_menuButton->setText(tr("Assign"));
        m_menuButton->setToolTip(tr("Assign to someone on this recap"));
    }
    // clear() deletes the actions the menu owns and their connections with them, so repeated
    // refreshes do not pile up entries.
    m_menu->clear();
    if (!thread)
        return;
    // The menu's callbacks hold the state and a copy of the text instead of reading the row, so a
    // request names the item the menu was built for.
    std::shared_ptr<SharedRecapState> state = m_state;
    const QString item = m_item.item;
    for (const Teams::Person &p : thread->people) {
        // A name is text, never a mnemonic.
        QString title = p.email == you ? tr("%1 (you)").arg(p.displayName()) : p.displayName();
        QAction *action = m_menu->addAction(title.replace(u'&', QStringLiteral("&&")));
        connect(action, &QAction::triggered, this, [state, item, email = p.email] { state->assign(item, email); });
    }
    if (a) {
        // Only an assigned item can lose its assignment; an empty optional in place of an address
        // asks for that.
        m_menu->addSeparator();
        connect(m_menu->addAction(tr("Unassign")), &QAction::triggered, this,
                [state, item] { state->assign(item, std::nullopt); });
    }
}

} // namespace doduvadiv::app
