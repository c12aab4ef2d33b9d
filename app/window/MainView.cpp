#include "window/MainView.h"

#include "window/LiveStatus.h"
#include "window/SidebarRow.h"

#include "model/AppModel.h"

#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/NamedColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
QHash<int, MainView::ScreenFactory> &screens() {
    static QHash<int, MainView::ScreenFactory> map;
    return map;
}
MainView::MeetingPageFactory &meetingPage() {
    static MainView::MeetingPageFactory factory;
    return factory;
}

// Fills itself with the home palette's recessed colour, resolved when painted.
class Recessed : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), HomeColors::color(HomeColor::Recessed, palette()));
    }
};

// A section whose screen has not been built yet: its title.
QWidget *placeholder(const QString &title, const QString &detail, QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 24, 28, 24);
    auto *heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    heading->setFont(Fonts::system(22, QFont::Bold));
    layout->addWidget(heading);
    if (!detail.isEmpty()) {
        auto *line = new QLabel(detail, page);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette pal = line->palette();
        pal.setColor(QPalette::WindowText, NamedColors::color(NamedColor::SecondaryLabel, page->palette()));
        line->setPalette(pal);
        layout->addWidget(line);
    }
    layout->addStretch(1);
    return page;
}
} // namespace

void MainView::registerScreen(Section section, ScreenFactory factory) {
    screens().insert(static_cast<int>(section), std::move(factory));
}

void MainView::registerMeetingPage(MeetingPageFactory factory) { meetingPage() = std::move(factory); }

bool MainView::showsSignInSplash(bool showingSignInSplash, bool signedIn, bool setupComplete) {
    return showingSignInSplash && !signedIn && setupComplete;
}

MainView::MainView(AppModel *model, MainNavigation *nav, QWidget *parent) : QWidget(parent), m_model(model), m_nav(nav) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    outer->addWidget(m_splitter);

    // Sidebar: toolbar, sections, live status.
    m_sidebar = new Recessed(m_splitter);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    auto *side = new QVBoxLayout(m_sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(10, 6, 10, 0);
    toolbar->addStretch(1);
    m_hideButton = new SidebarGhostButton(QStringLiteral("sidebar.left"), QStringLiteral("Hide sidebar"), m_sidebar);
    connect(m_hideButton, &QAbstractButton::clicked, this, [this] { setSidebarVisible(false); });
    toolbar->addWidget(m_hideButton);
    side->addLayout(toolbar);
    // The space switcher's place; it comes with the spaces screens.
    auto *spaceSlot = new QWidget(m_sidebar);
    spaceSlot->setObjectName(QStringLiteral("spaceSwitcherSlot"));
    spaceSlot->setContentsMargins(10, 4, 10, 0);
    side->addWidget(spaceSlot);

    auto *scroll = new QScrollArea(m_sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto *groups = new QVBoxLayout(list);
    groups->setContentsMargins(10, 10, 10, 12);
    groups->setSpacing(16);
    for (const auto &group : MainNavigation::groups()) {
        auto *rows = new QVBoxLayout;
        rows->setSpacing(2);
        for (Section section : group) {
            auto *row = new SidebarRow(section, list);
            connect(row, &QAbstractButton::clicked, this, [this, section] {
                if (m_nav)
                    m_nav->setSection(section);
            });
            m_rows.insert(static_cast<int>(section), row);
            rows->addWidget(row);
        }
        groups->addLayout(rows);
    }
    groups->addStretch(1);
    scroll->setWidget(list);
    // QScrollArea fills its widget; the sidebar's own colour shows through instead.
    list->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    side->addWidget(scroll, 1);
    m_liveStatus = new LiveStatus(model, nav, m_sidebar);
    side->addWidget(m_liveStatus);

    // Detail: the show-sidebar button while the sidebar is hidden, then the screen.
    m_detailColumn = new QWidget(m_splitter);
    m_detailColumn->setAutoFillBackground(true);
    m_detailLayout = new QVBoxLayout(m_detailColumn);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->setSpacing(0);
    auto *detailBar = new QHBoxLayout;
    detailBar->setContentsMargins(10, 6, 10, 0);
    m_showButton =
        new SidebarGhostButton(QStringLiteral("sidebar.left"), QStringLiteral("Show sidebar"), m_detailColumn);
    connect(m_showButton, &QAbstractButton::clicked, this, [this] { setSidebarVisible(true); });
    m_showButton->hide();
    detailBar->addWidget(m_showButton);
    detailBar->addStretch(1);
    m_detailLayout->addLayout(detailBar);

    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detailColumn);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({sidebarIdealWidth, 830});

    if (m_nav) {
        connect(m_nav, &MainNavigation::sectionChanged, this, [this] {
            updateRows();
            rebuildDetail();
        });
        connect(m_nav, &MainNavigation::pathChanged, this, [this] {
            if (m_nav->shownSection() == Section::Meetings)
                rebuildDetail();
        });
    }
    updateRows();
    rebuildDetail();
}

bool MainView::sidebarVisible() const { return !m_sidebar->isHidden(); }

void MainView::setSidebarVisible(bool visible) {
    m_sidebar->setVisible(visible);
    // Exactly one of the two buttons exists on screen.
    m_showButton->setVisible(!visible);
}

int MainView::badge(Section section) const {
    // Unread team notices join here with the team inbox.
    Q_UNUSED(section);
    return 0;
}

void MainView::updateRows() {
    const Section shown = m_nav ? m_nav->shownSection() : Section::Home;
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        it.value()->setSelected(it.key() == static_cast<int>(shown));
        it.value()->setBadge(badge(static_cast<Section>(it.key())));
    }
}

void MainView::rebuildDetail() {
    if (m_detail) {
        m_detailLayout->removeWidget(m_detail);
        m_detail->hide();
        // Later: the old screen may be the one whose click led here.
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    const Section section = m_nav ? m_nav->shownSection() : Section::Home;
    QWidget *screen = nullptr;
    if (m_model && m_nav) {
        if (section == Section::Meetings && !m_nav->path().isEmpty()) {
            const QString id = m_nav->path().last();
            screen = meetingPage() ? meetingPage()(*m_model, *m_nav, id, m_detailColumn)
                                   : placeholder(QStringLiteral("Meeting"), id, m_detailColumn);
        } else if (const auto it = screens().find(static_cast<int>(section)); it != screens().end()) {
            screen = (*it)(*m_model, *m_nav, m_detailColumn);
        }
    }
    if (!screen)
        screen = placeholder(MainNavigation::rawValue(section), {}, m_detailColumn);
    screen->setObjectName(screen->objectName().isEmpty() ? QStringLiteral("detail") : screen->objectName());
    m_detail = screen;
    m_detailLayout->addWidget(screen, 1);
}

} // namespace doduvadiv::app
