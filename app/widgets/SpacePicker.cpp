/*
 * Lets a meeting be moved to another space, from a submenu or from a button that shows its present
 * one. Both menus are emptied and filled again through SpaceMenu::fill each time they open, so
 * they list the spaces of that moment. Choosing an entry calls move() on the model's workspace
 * items; the meeting and space the button shows are replaced through setMeeting(). A SpaceTag
 * draws a set space, and paintEvent draws the label when there is none.
 */
#include "widgets/SpacePicker.h"

#include "widgets/MeetingParts.h"

#include "model/AppModel.h"
#include "model/meetings/WorkspaceData.h"
#include "model/workspace/WorkspaceItems.h"
#include "widgets/NamedColors.h"
#include "widgets/SpaceTag.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QPainter>

namespace doduvadiv::app {

namespace {
constexpr int noSpaceIcon = 11;
}

void SpaceMenu::fill(QMenu *menu, AppModel &model, const QString &meetingID, const std::optional<QString> &current) {
    const QColor ink = NamedColors::color(NamedColor::Label, menu->palette());
    // The menu can outlive the model; the QPointer is null then and the entry does nothing.
    QPointer<AppModel> m(&model);
    for (const Space &s : model.data()->spaces()) {
        // An empty current equals no id, so without a space no entry gets the check mark.
        const bool here = current == s.id;
        QAction *a = menu->addAction(Symbols::icon(here ? QStringLiteral("checkmark") : QStringLiteral("circle.fill"), ink),
                                     MeetingParts::menuText(s.name));
        // The id is copied because s is only valid during the loop; with menu as the context, the
        // connection ends with the menu.
        QObject::connect(a, &QAction::triggered, menu, [m, meetingID, id = s.id] {
            if (m)
                m->workspaceItems()->move(meetingID, id);
        });
    }
    if (current) {
        menu->addSeparator();
        QObject::connect(menu->addAction(QObject::tr("Remove from space")), &QAction::triggered, menu,
                         [m, meetingID] {
                             if (m)
                                 m->workspaceItems()->move(meetingID, std::nullopt);
                         });
    }
    if (model.data()->spaces().empty())
        menu->addAction(QObject::tr("Create a space from the sidebar first"))->setEnabled(false);
}

MoveToSpaceMenu::MoveToSpaceMenu(AppModel &model, const QString &meetingID, const std::optional<QString> &current,
                                 QWidget *parent)
    : QMenu(tr("Move to space"), parent), m_model(&model), m_meetingID(meetingID), m_current(current) {
    connect(this, &QMenu::aboutToShow, this, &MoveToSpaceMenu::refill);
    // Filled once now as well, so the menu has entries before it is first opened.
    refill();
}

void MoveToSpaceMenu::refill() {
    clear();
    if (m_model)
        SpaceMenu::fill(this, *m_model, m_meetingID, m_current);
}

SpacePicker::SpacePicker(AppModel *model, const QString &meetingID, const std::optional<Space> &space, QWidget *parent)
    : QToolButton(parent), m_tag(new SpaceTag(Space{}, this)) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setFont(TextStyles::caption());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Choose the space this meeting belongs to"));
    // The tag draws the label; clicks belong to the button.
    m_tag->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMenu(new QMenu(this));
    connect(menu(), &QMenu::aboutToShow, this, [this] {
        menu()->clear();
        if (m_model)
            SpaceMenu::fill(menu(), *m_model, m_meetingID, m_space ? std::optional(m_space->id) : std::nullopt);
    });
    setMeeting(model, meetingID, space);
}

void SpacePicker::setMeeting(AppModel *model, const QString &meetingID, const std::optional<Space> &space) {
    m_model = model;
    m_meetingID = meetingID;
    m_space = space;
    m_tag->setVisible(space.has_value());
    if (space) {
        m_tag->setSpace(*space);
        // Places the tag for the present size; if the layout asked for below resizes the button,
        // resizeEvent places it again.
        placeTag();
    }
    setAccessibleName(labelText());
    // Drawn by the tag or below; kept as the button's text for assistive tools.
    setText(labelText());
    updateGeometry();
    update();
}

QString SpacePicker::labelText() const { return m_space ? m_space->name : tr("No space"); }

QSize SpacePicker::sizeHint() const {
    if (m_space)
        return m_tag->sizeHint();
    // Icon, a gap of 4, the text and 2 spare: text 50 wide gives 11 + 4 + 50 + 2 = 67. paintEvent
    // must start the text at the same 15.
    return {noSpaceIcon + 4 + fontMetrics().horizontalAdvance(labelText()) + 2, fontMetrics().height() + 6};
}

void SpacePicker::placeTag() {
    const QSize size = m_tag->sizeHint();
    // Centred in height and cut to the button's width: a tag 18 high in a button 24 high starts at
    // 3.
    m_tag->setGeometry(0, (height() - size.height()) / 2, std::min(size.width(), width()), size.height());
}

void SpacePicker::resizeEvent(QResizeEvent *event) {
    QToolButton::resizeEvent(event);
    placeTag();
}

void SpacePicker::paintEvent(QPaintEvent *) {
    // The tag paints itself in this case. QToolButton's own painting is never called, so the text
    // set in setMeeting is not drawn a second time.
    if (m_space)
        return;
    QPainter p(this);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    p.drawPixmap(0, (height() - noSpaceIcon) / 2,
                 Symbols::pixmap(QStringLiteral("square.dashed"), noSpaceIcon, secondary, devicePixelRatioF()));
    p.setPen(secondary);
    p.drawText(rect().adjusted(noSpaceIcon + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, labelText());
}

} // namespace doduvadiv::app
