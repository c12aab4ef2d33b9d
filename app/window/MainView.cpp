/*
 * Builds the main window's content, a sidebar beside the current screen, and keeps it in step with
 * the navigation and the model. A row click only sets the section on the navigation; the
 * navigation's signal then marks the row and swaps the screen, so a section change from elsewhere
 * takes the same path. Model signals drive the sign-in splash and the badges. Without a model or
 * navigation the view still stands and shows a placeholder. The constructor creates the rows and
 * the detail layout before it first runs the update methods, which read them.
 */
#include "window/MainView.h"

#include "window/LiveStatus.h"
#include "window/SidebarRow.h"

#include "model/AppModel.h"
#include "richtext/TextActionSheets.h"

#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/OverlayScrollers.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The splash fades in and out over this long.
constexpr int splashFadeMs = 350;
// Fills itself with the home palette's recessed colour, resolved when painted.
class Recessed : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        // The painter is a temporary, so it ends with this statement, before the paint event
        // returns.
        QPainter(this).fillRect(rect(), HomeColors::color(HomeColor::Recessed, palette()));
    }
};

// A section without a screen in the table: its title.
QWidget *placeholder(const QString &title, QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 24, 28, 24);
    auto *heading = new QLabel(title, page);
    // The name goes on the heading, not the page, so rebuildDetail() finds the page unnamed and
    // calls it "detail".
    heading->setObjectName(QStringLiteral("sectionTitle"));
    heading->setFont(Fonts::system(22, QFont::Bold));
    layout->addWidget(heading);
    layout->addStretch(1);
    return page;
}
} // namespace

bool MainView::showsSignInSplash(bool showingSignInSplash, bool signedIn, bool setupComplete) {
    return showingSignInSplash && !signedIn && setupComplete;
}

// The screen table is held by reference and read again at later rebuilds, so it must outlive the
// view. Model and navigation are guarded pointers and may be null from the start.
MainView::MainView(AppModel *model, MainNavigation *nav, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(model), m_nav(nav), m_screens(screens) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    // Dragging the handle stops at a pane's minimum width instead of closing it. Hiding the
    // sidebar is left to setSidebarVisible(), which also brings up the button that shows it again.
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
    // The space switcher's place.
    auto *spaceSlot = new QWidget(m_sidebar);
    spaceSlot->setObjectName(QStringLiteral("spaceSwitcherSlot"));
    spaceSlot->setContentsMargins(10, 4, 10, 0);
    side->addWidget(spaceSlot);
    // The builder takes both objects by reference, so the slot stays empty when either is null.
    if (model && nav) {
        auto *slotLayout = new QVBoxLayout(spaceSlot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        slotLayout->addWidget(m_screens.spaceSwitcher(m_screens, *model, *nav, spaceSlot));
    }

    auto *scroll = new QScrollArea(m_sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list takes the viewport's width, so rows follow the sidebar as it is dragged and shorten
    // their titles themselves.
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
            // The section is captured by value, one per row. The navigation is checked at click
            // time because the guarded pointer may have become null since.
            connect(row, &QAbstractButton::clicked, this, [this, section] {
                if (m_nav)
                    m_nav->setSection(section);
            });
            // Keyed by the section's integer value; updateRows() casts the key back to find the
            // row's badge.
            m_rows.insert(static_cast<int>(section), row);
            rows->addWidget(row);
        }
        groups->addLayout(rows);
    }
    // Takes the spare height, so the groups stay together at the top of a tall sidebar.
    groups->addStretch(1);
    scroll->setWidget(list);
    // QScrollArea fills its widget; the sidebar's own colour shows through instead.
    list->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    side->addWidget(scroll, 1);
    // A short window cuts the list: a thin bar says so, and the selected row
    // is scrolled into view whole, its highlight too.
    m_rowScroll = scroll;
    OverlayScrollers::apply(scroll);
    // The first reveal, from the constructor, runs before the list is laid out. The range changes
    // once heights are known, and again when the window's height changes, so the row is brought
    // into view then.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &MainView::revealSelectedRow);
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
    // Matches the sidebar, which starts out shown; setSidebarVisible() keeps the two opposite from
    // here on.
    m_showButton->hide();
    detailBar->addWidget(m_showButton);
    detailBar->addStretch(1);
    m_detailLayout->addLayout(detailBar);

    // The order fixes the indexes used below: 0 is the sidebar, 1 the detail column. With stretch
    // 0 and 1, a wider window gives its extra width to the detail.
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detailColumn);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // 210 and 830 add up to 1040, the width of MainWindow::firstSize.
    m_splitter->setSizes({sidebarIdealWidth, 830});

    if (m_nav) {
        connect(m_nav, &MainNavigation::sectionChanged, this, [this] {
            updateRows();
            rebuildDetail();
        });
        connect(m_nav, &MainNavigation::pathChanged, this, [this] {
            // Elsewhere the screen does not depend on the path, so it is left standing with
            // whatever state it holds.
            if (m_nav->shownSection() == Section::Meetings)
                rebuildDetail();
        });
    }
    // No signal has been received yet, so the first state is drawn by hand.
    updateRows();
    rebuildDetail();
    // Fix and translate requests raised in the main window open their sheets here.
    new TextActionSheets(this, TextActions::Origin::Main);
    if (m_model) {
        for (auto changed : {&AppSettings::showingSignInSplashChanged, &AppSettings::setupCompleteChanged})
            connect(m_model->settings(), changed, this, &MainView::updateSplash);
        connect(m_model->account(), &AccountSession::accountRevisionChanged, this, &MainView::updateSplash);
        connect(m_model->inbox(), &TeamInbox::inboxChanged, this, &MainView::updateRows);
        updateSplash();
    }
}

void MainView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The splash lies over the splitter and is in no layout, so nothing else would resize it with
    // the window.
    if (m_splash)
        m_splash->setGeometry(rect());
}

void MainView::updateSplash() {
    if (!m_model)
        return;
    const bool wanted = showsSignInSplash(m_model->settings()->showingSignInSplash(), m_model->account()->signedIn(),
                                          m_model->settings()->setupComplete());
    // The pointer itself is the state: set while the splash is wanted, null as soon as it starts
    // to leave. Several signals lead here, and one that changes nothing ends at the comparison
    // below.
    const bool shown = m_splash != nullptr;
    if (wanted == shown)
        return;
    // The effect and the animation are children of the splash, and the splash is also the context
    // of the connection. If it is destroyed in mid-fade, they go with it and the closing step does
    // not run.
    auto fade = [](QWidget *splash, qreal from, qreal to, std::function<void()> then) {
        auto *effect = new QGraphicsOpacityEffect(splash);
        effect->setOpacity(from);
        splash->setGraphicsEffect(effect);
        auto *animation = new QPropertyAnimation(effect, "opacity", splash);
        animation->setDuration(splashFadeMs);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setStartValue(from);
        animation->setEndValue(to);
        QObject::connect(animation, &QPropertyAnimation::finished, splash, std::move(then));
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    };
    if (wanted) {
        // Made afresh each time: empty fields, the choice of ways in.
        m_splash = m_screens.signInSplash(*m_model, this);
        m_splash->setGeometry(rect());
        // A child made after its parent is on screen stays hidden until shown.
        m_splash->show();
        m_splash->raise();
        // Drawn through the effect only while fading.
        fade(m_splash, 0, 1, [splash = m_splash] {
            if (splash)
                splash->setGraphicsEffect(nullptr);
        });
    } else {
        // Keeps hold of the old splash for the fade, since the member is cleared below while the
        // animation still runs.
        QPointer<QWidget> leaving = m_splash;
        // Clicks reach the view underneath during the fade.
        leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        fade(leaving, 1, 0, [leaving] {
            if (leaving)
                leaving->deleteLater();
        });
        // Cleared at once, not when the fade ends: if the splash is wanted again within those 350
        // ms, updateSplash() sees none and builds a new one.
        m_splash = nullptr;
    }
}

// Asks whether the sidebar was hidden explicitly. isVisible() would also be false while the window
// itself is not on screen.
bool MainView::sidebarVisible() const { return !m_sidebar->isHidden(); }

void MainView::setSidebarVisible(bool visible) {
    m_sidebar->setVisible(visible);
    // Exactly one of the two buttons exists on screen.
    m_showButton->setVisible(!visible);
}

int MainView::badge(Section section) const {
    if (section != Section::Team || !m_model)
        return 0;
    const std::optional<Discussion::Inbox> &inbox = m_model->inbox()->inbox();
    // Zero until an inbox has arrived. The count is clamped before it is narrowed to int, so 12500
    // gives 9999 and a negative count gives 0.
    return inbox ? int(std::clamp<qint64>(inbox->unread, 0, 9999)) : 0;
}

// Hands selection and badge to all rows, whichever of the two changed; the rows' setters return
// early on an equal value, so unchanged rows are not repainted.
void MainView::updateRows() {
    const Section shown = m_nav ? m_nav->shownSection() : Section::Home;
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        it.value()->setSelected(it.key() == static_cast<int>(shown));
        it.value()->setBadge(badge(static_cast<Section>(it.key())));
    }
    revealSelectedRow();
}

void MainView::revealSelectedRow() {
    if (!m_rowScroll)
        return;
    // The margin leaves 4 pixels above or below the row. The const view keeps the loop from
    // detaching the hash.
    for (SidebarRow *row : std::as_const(m_rows))
        if (row->selected())
            m_rowScroll->ensureWidgetVisible(row, 0, 4);
}

// Takes the old screen out, picks and inserts the new one, then restores the focus. On the first
// call there is no old screen, and the focus is left alone.
void MainView::rebuildDetail() {
    // Keys typed into the old screen go on to the new one. Hiding a screen
    // that holds the focus would otherwise hand it to the next widget in the
    // chain, the sidebar's "Hide sidebar", where Space hides the sidebar.
    bool hadFocus = false;
    if (m_detail) {
        // Asked of the window, not the application, so the focus is found even while the window is
        // inactive.
        const QWidget *focused = window()->focusWidget();
        hadFocus = focused && (focused == m_detail || m_detail->isAncestorOf(focused));
        if (hadFocus)
            m_detailColumn->setFocus(Qt::OtherFocusReason);
        m_detailLayout->removeWidget(m_detail);
        m_detail->hide();
        // Later: the old screen may be the one whose click led here.
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    const Section section = m_nav ? m_nav->shownSection() : Section::Home;
    QWidget *screen = nullptr;
    if (m_model && m_nav) {
        // Tested before the table, which would otherwise answer for Meetings with its section
        // screen. The last path entry is the meeting shown; an empty path falls through to the
        // table.
        if (section == Section::Meetings && !m_nav->path().isEmpty()) {
            const QString id = m_nav->path().last();
            screen = m_screens.meetingPage(m_screens, *m_model, *m_nav, id, m_detailColumn);
        } else if (const auto it = m_screens.sections.find(section); it != m_screens.sections.end()) {
            screen = it->second(m_screens, *m_model, *m_nav, m_detailColumn);
        }
    }
    // Reached without a model or navigation, for a section absent from the table, or when a
    // builder returned null.
    if (!screen)
        screen = placeholder(MainNavigation::rawValue(section), m_detailColumn);
    // A name given by the builder is kept; only an unnamed screen becomes "detail".
    screen->setObjectName(screen->objectName().isEmpty() ? QStringLiteral("detail") : screen->objectName());
    m_detail = screen;
    m_detailLayout->addWidget(screen, 1);
    if (hadFocus) {
        // Shown now, not on the layout's later turn: a hidden widget takes no focus.
        screen->show();
        screen->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace doduvadiv::app
