#include "screens/spaces/SpaceSwitcher.h"

#include "widgets/MeetingParts.h"
#include "screens/spaces/ManageSpaces.h"
#include "screens/spaces/SpaceEditor.h"

#include "model/AppModel.h"
#include "model/meetings/WorkspaceData.h"
#include "model/navigation/MainNavigation.h"
#include "model/workspace/WorkspaceItems.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/NamedColors.h"
#include "widgets/SidebarColors.h"
#include "widgets/SpaceTag.h"
#include "widgets/Symbols.h"
#include "widgets/paint/RasterBands.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

namespace {
constexpr int padX = 8;
constexpr int badge = 18;
constexpr int spacing = 8;
constexpr int chevron = 9;
} // namespace

SpaceSwitcher::SpaceSwitcher(AppModel &model, MainNavigation &nav, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav), m_menu(new QMenu(this)) {
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(tr("Space: what every page is filtered to"));
    setAccessibleName(tr("Space"));
    // The menu is built when asked for; an open one follows the changes.
    connect(model.data(), &WorkspaceData::spacesChanged, this, [this] {
        keepSelectionValid();
        refreshOpenMenu();
        update();
    });
    connect(&nav, &MainNavigation::spaceChanged, this, [this] {
        refreshOpenMenu();
        update();
    });
    // A stored selection is read here first: one naming no space means all spaces.
    keepSelectionValid();
}

void SpaceSwitcher::refreshOpenMenu() {
    if (m_menu->isVisible())
        rebuildMenu();
}

std::optional<Space> SpaceSwitcher::selected() const {
    if (!m_model || !m_nav)
        return std::nullopt;
    return m_model->workspaceItems()->space(m_nav->space());
}

QString SpaceSwitcher::labelText() const {
    const auto space = selected();
    return space ? space->name : tr("All spaces");
}

QString SpaceSwitcher::badgeSymbol() const {
    // The symbol follows the selection, the colour what it resolves to.
    return m_nav && m_nav->space() ? QStringLiteral("folder") : QStringLiteral("square.grid.2x2");
}

QColor SpaceSwitcher::badgeColor() const {
    const auto space = selected();
    return space ? SpaceTag::tintColor(space->color, palette())
                 : NamedColors::color(NamedColor::SecondaryLabel, palette());
}

void SpaceSwitcher::keepSelectionValid() {
    if (m_model && m_nav && m_nav->space() && !m_model->workspaceItems()->space(m_nav->space()))
        m_nav->setSpace(std::nullopt);
}

QMenu *SpaceSwitcher::menu() {
    rebuildMenu();
    return m_menu;
}

void SpaceSwitcher::rebuildMenu() {
    m_menu->clear();
    if (!m_model || !m_nav)
        return;
    const QColor ink = NamedColors::color(NamedColor::Label, m_menu->palette());
    const std::optional<QString> current = m_nav->space();
    QPointer<MainNavigation> nav = m_nav;
    QAction *all = m_menu->addAction(
        Symbols::icon(current ? QStringLiteral("square.grid.2x2") : QStringLiteral("checkmark"), ink), tr("All spaces"));
    connect(all, &QAction::triggered, this, [nav] {
        if (nav)
            nav->setSpace(std::nullopt);
    });
    const std::vector<Space> &spaces = m_model->data()->spaces();
    if (!spaces.empty())
        m_menu->addSeparator();
    for (const Space &s : spaces) {
        QAction *a = m_menu->addAction(
            Symbols::icon(current == s.id ? QStringLiteral("checkmark") : QStringLiteral("circle.fill"), ink),
            MeetingParts::menuText(s.name));
        connect(a, &QAction::triggered, this, [nav, id = s.id] {
            if (nav)
                nav->setSpace(id);
        });
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(Symbols::icon(QStringLiteral("plus"), ink), tr("New space\u2026")), &QAction::triggered,
            this, &SpaceSwitcher::newSpace);
    QAction *manage =
        m_menu->addAction(Symbols::icon(QStringLiteral("slider.horizontal.3"), ink), tr("Manage spaces\u2026"));
    manage->setEnabled(!spaces.empty());
    connect(manage, &QAction::triggered, this, &SpaceSwitcher::manageSpaces);
}

void SpaceSwitcher::newSpace() {
    if (!m_model)
        return;
    delete m_editor;
    QPointer<MainNavigation> nav = m_nav;
    m_editor = new SpaceEditor(*m_model, Space::makeNew(),
                               [nav](const Space &saved) {
                                   if (nav)
                                       nav->setSpace(saved.id);
                               },
                               window());
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
}

void SpaceSwitcher::manageSpaces() {
    if (!m_model)
        return;
    delete m_manager;
    m_manager = new ManageSpaces(*m_model, window());
    m_manager->setAttribute(Qt::WA_DeleteOnClose);
    m_manager->setWindowModality(Qt::WindowModal);
    m_manager->open();
}

QSize SpaceSwitcher::sizeHint() const { return {180, 30}; }

void SpaceSwitcher::popup() { menu()->popup(mapToGlobal(QPoint(0, height() + 2))); }

void SpaceSwitcher::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        popup();
}

void SpaceSwitcher::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        popup();
    else
        QWidget::keyPressEvent(event);
}

void SpaceSwitcher::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    QPainterPath back;
    back.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(QPen(SidebarColors::color(SidebarColor::Line, pal), 1));
    // In bands: the first window draws it, and whole its outline would wait for the raster engine's pool.
    RasterBands::paint(p, rect(), [&] {
        p.fillPath(back, SidebarColors::color(SidebarColor::Hover, pal));
        p.drawPath(back);
    });

    // The badge: a rounded square in a gradient of the colour, a white symbol on it.
    const QRectF square(padX, (height() - badge) / 2.0, badge, badge);
    const QColor color = badgeColor();
    QLinearGradient gradient(square.topLeft(), square.bottomLeft());
    gradient.setColorAt(0, color.lighter(115));
    gradient.setColorAt(1, color.darker(108));
    QPainterPath badgePath;
    badgePath.addRoundedRect(square, 4, 4);
    p.fillPath(badgePath, gradient);
    const int symbol = 10;
    p.drawPixmap(QPointF(square.center().x() - symbol / 2.0, square.center().y() - symbol / 2.0),
                 Symbols::pixmap(badgeSymbol(), symbol, Qt::white, devicePixelRatioF()));

    const int chevronX = width() - padX - chevron;
    p.drawPixmap(chevronX, (height() - chevron) / 2,
                 Symbols::pixmap(QStringLiteral("chevron.up.chevron.down"), chevron,
                                 HomeColors::color(HomeColor::Muted, pal), devicePixelRatioF()));
    const QFont font = Fonts::system(13, QFont::Medium);
    p.setFont(font);
    p.setPen(HomeColors::color(HomeColor::Strong, pal));
    const int textX = padX + badge + spacing;
    const QRect text(textX, 0, chevronX - spacing - textX, height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(labelText(), Qt::ElideRight, text.width()));
}

SpaceEditor *SpaceSwitcher::editor() const { return m_editor; }

ManageSpaces *SpaceSwitcher::manager() const { return m_manager; }

} // namespace doduvadiv::app
