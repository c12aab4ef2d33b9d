/*
 * Stacks three kinds of view: a short panel for people without an account or a team, the
 * two-column team page, and a pushed recap in front of either. Changes in the account or the teams
 * run the follow methods, which start loads when the sign-in or the active team differs from what
 * was last seen, then updateFace and updateHeader, which read the model afresh. Server results
 * land in a shared page state that the header and two of the sections are built on. The coroutines
 * hold that state or a QPointer to the model instead of the widget, so they can finish after the
 * view is gone.
 */
#include "screens/team/TeamView.h"

#include "widgets/ClampedText.h"
#include "widgets/HomeLook.h"
#include "screens/team/OrgChartSheet.h"
#include "screens/team/TeamAnalyticsView.h"
#include "widgets/TeamParts.h"
#include "screens/team/TeamSections.h"

#include "model/AppModel.h"
#include "model/settings/AppSettings.h"
#include "model/navigation/MainNavigation.h"
#include "model/team/TeamPageModels.h"

#include "base/Settings.h"
#include "demo/DemoServerRecords.h"
#include "team/AccountClient.h"
#include "widgets/FacePile.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/HomeHairline.h"
#include "widgets/PageColumn.h"
#include "widgets/SplitColumns.h"
#include "widgets/TextStyles.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
constexpr int teamMaxWidth = 1240;
constexpr int headerBesideFrom = 760; // as the page's two columns
constexpr int teamDividerPadding = 28;


// Both page columns have a spacing of 0, so these two gaps of 28 are the whole distance between a
// section and the line.
void addTeamDivider(QVBoxLayout *column, QWidget *parent) {
    column->addSpacing(teamDividerPadding);
    column->addWidget(new HomeHairline(parent));
    column->addSpacing(teamDividerPadding);
}

// A failed request counts as no result: the page keeps quiet about it.
template <typename T> QCoro::Task<std::optional<T>> quietlyOrNone(QCoro::Task<T> task) {
    // The task is moved into this frame, which keeps it alive until it ends. Whatever it throws
    // stops here, so the caller can await the result late without a try block of its own.
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

// The team page's load, holding the page state and never the page.
QCoro::Task<void> loadTeamPage(std::shared_ptr<TeamPageState> state, QPointer<AppModel> model) {
    // The QPointer turns null when the model is destroyed. It has to be tested again after every
    // await below, since the model may go while the coroutine is suspended.
    if (!model)
        co_return;
    // This branch ends before begin() and never turns loading on, so it has nothing to turn off.
    if (model->services().demo) {
        // The demo's made-up recaps and rules; no server is asked.
        state->setRecaps(Demo::recaps(model->now()));
        state->setRules(Demo::rules(model->now()));
        co_return;
    }
    // A copy, because the active team may change during the awaits; everything below then still
    // concerns the team this load began with.
    const std::optional<QString> id = model->teams()->activeTeamID();
    // Taken before the sign-in test, so that a load that ends early, as after signing out, also
    // outdates an older one that is still waiting for its answers.
    const quint64 generation = state->begin();
    if (!id || !model->account()->signedIn()) {
        state->setRecaps({});
        state->setRules(std::nullopt);
        // An outdated load returns without touching the flag it had set, so the newer one has to
        // clear it even when it requests nothing.
        state->setLoading(false);
        co_return;
    }
    state->setLoading(true);
    const QString token = model->account()->token();
    // Both requests start now and run while the model's loads go on.
    QCoro::Task<std::optional<std::vector<Shares::Listed>>> recaps = quietlyOrNone(Shares::list(*id, token));
    QCoro::Task<std::optional<TeamTools::Rules>> rules = quietlyOrNone(TeamTools::rules(*id, token));
    // The open workspace can still be the previous team, or none, right after a switch. When it
    // already matches, opening it again is skipped.
    if (!model->teams()->openTeam() || model->teams()->openTeam()->id != *id)
        co_await model->teams()->openWorkspace(*id);
    if (model)
        co_await model->glossary()->loadTeamGlossary();
    if (model)
        co_await model->guides()->loadGuides();
    // From here on the model isn't used: the two results need just the state, so they are stored
    // even if the model has gone meanwhile.
    const std::optional<std::vector<Shares::Listed>> listed = co_await std::move(recaps);
    const std::optional<TeamTools::Rules> record = co_await std::move(rules);
    // Switching from team A to team B while A's requests run leaves two loads under way. A's
    // answers may come last, and without this test they would replace B's recaps and rules.
    if (!state->newest(generation))
        co_return;
    // A failed list becomes an empty one, while failed rules stay nullopt, so the state can tell
    // missing rules from a record that was received.
    state->setRecaps(listed.value_or(std::vector<Shares::Listed>{}));
    state->setRules(record);
    state->setLoading(false);
}

// Runs after signing out as well as in, since followSignIn reacts to a change in either direction.
// The inbox waits until the teams have loaded.
QCoro::Task<void> teamSignInLoads(QPointer<AppModel> model) {
    if (!model)
        co_return;
    co_await model->teams()->loadTeams();
    if (model)
        co_await model->inbox()->loadInbox();
}

// Item and token are taken by value: the caller's reference may be gone by the time the request
// ends, and the reload can replace the list the item came from.
QCoro::Task<void> markAssignedDone(QPointer<AppModel> model, Discussion::Assigned item, QString token) {
    try {
        co_await Discussion::setDone(item.shareId, item.item, true, token);
    } catch (...) {
        // The item stays open; the reload shows what the server holds.
    }
    // Outside the try block on purpose: the inbox is loaded again after success and after failure
    // alike.
    if (model)
        co_await model->inbox()->loadInbox();
}

// open() returns at once and the sheet deletes itself on closing. That clears the caller's guarded
// pointer, which is what lets the same sheet be opened again.
void presentTeamSheet(QDialog *sheet) {
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

QPushButton *teamHeaderButton(const QString &text, const QString &help, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setToolTip(help);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace


// The order matters: both faces are built first, since the handlers and the first updates write to
// their widgets, and the page state must exist before buildPage hands it to two sections by
// reference. Signals are connected next, and last the current state is followed once by hand.
TeamView::TeamView(AppModel &model, MainNavigation &nav, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav), m_screens(screens), m_state(std::make_shared<TeamPageState>()),
      m_faces_stack(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("teamView"));
    setWindowTitle(tr("Team"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_faces_stack);
    m_faces_stack->addWidget(buildPanel());
    m_faces_stack->addWidget(buildPage());

    // followActiveTeam is needed here too, because it counts a signed-out user as having no team
    // even when the team model itself reports no change.
    connect(model.account(), &AccountSession::accountRevisionChanged, this, [this] {
        followSignIn();
        followActiveTeam();
        updateFace();
        updateHeader();
    });
    // Opening a workspace matters as much as a changed team list: until the open team matches the
    // active one, team() is empty and the header has no members or buttons to show.
    for (auto signal : {&TeamState::teamsChanged, &TeamState::openTeamChanged})
        connect(model.teams(), signal, this, [this] {
            followActiveTeam();
            updateFace();
            updateHeader();
        });
    connect(model.glossary(), &TeamGlossary::teamGlossaryChanged, this, &TeamView::updateHeader);
    // The pulse figures are computed from the recap rows, so the header follows single insertions
    // and removals as well as a full reset.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_state->recaps(), signal, this, &TeamView::updateHeader);
    connect(m_state->recaps(), &QAbstractItemModel::modelReset, this, &TeamView::updateHeader);
    connect(model.inbox(), &TeamInbox::openSharedRecapChanged, this, &TeamView::followOpenRequest);

    m_signedIn = !model.account()->signedIn(); // so the first follow runs
    followSignIn();
    followActiveTeam();
    // A recap may have been requested before this view existed, when nobody was connected to the
    // signal.
    followOpenRequest();
    model.calendar()->refreshUpcoming(false);
    updateFace();
    updateHeader();
}

// The sheets have this view as parent, so QWidget's destructor would delete them after the view's
// own members are gone. They are deleted here instead, and disconnected first so that nothing they
// emit on the way out reaches the view.
TeamView::~TeamView() {
    for (QDialog *sheet : {m_sheet.data(), m_orgSheet.data(), m_analyticsSheet.data()})
        if (sheet) {
            sheet->disconnect(this);
            delete sheet;
        }
}

// One panel serves both the signed-out and the no-team face; updateFace fills in the texts.
QWidget *TeamView::buildPanel() {
    m_panel = new QWidget(this);
    auto *c = new QVBoxLayout(m_panel);
    c->setContentsMargins(40, 40, 40, 40);
    c->setSpacing(10);
    // With the stretch of 2 at the bottom, the block sits above the middle: of 300 spare points,
    // 100 go above it and 200 below.
    c->addStretch(1);
    m_panelTitle = HomeLook::text(Fonts::system(20, QFont::Bold), 1, {}, m_panel);
    m_panelText = HomeLook::text(TextStyles::body(), 0, HomeLook::ink(HomeColor::Muted), m_panel);
    m_panelTitle->setObjectName(QStringLiteral("panelTitle"));
    m_panelText->setObjectName(QStringLiteral("panelText"));
    m_panelButton = new QPushButton(tr("Open Team Settings"), m_panel);
    connect(m_panelButton, &QPushButton::clicked, this, &TeamView::openSettings);
    // A column of at most 460 points between stretches: wrapped text gets
    // the height its width needs (an aligned item would keep one line).
    auto *row = new QHBoxLayout;
    auto *inner = new QWidget(m_panel);
    inner->setMaximumWidth(460);
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(m_panelTitle);
    v->addWidget(m_panelText);
    v->addSpacing(6);
    v->addWidget(m_panelButton, 0, Qt::AlignLeft);
    // Stretches of 1, 4 and 1 give the text about 400 of 600 points; in a wider row it stops at
    // its maximum of 460 and the sides take the rest.
    row->addStretch(1);
    row->addWidget(inner, 4);
    row->addStretch(1);
    c->addLayout(row);
    c->addStretch(2);
    return m_panel;
}

QWidget *TeamView::buildPage() {
    m_scroll = new QScrollArea(this);
    const auto [page, content, column] = PageColumn::in(m_scroll, teamMaxWidth);

    // A plain QBoxLayout, because eventFilter turns its direction when the column gets narrow.
    m_header = new QBoxLayout(QBoxLayout::LeftToRight);
    m_header->setSpacing(12);
    m_headerColumn = content;
    content->installEventFilter(this);
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    m_badge = new TeamBadge(content);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    m_title = HomeLook::text(Fonts::system(26, QFont::Bold), 1, {}, content);
    m_title->setObjectName(QStringLiteral("teamTitle"));
    // Two lines: a narrow window wraps the figures instead of cutting the last ones.
    m_pulse = HomeLook::text(TextStyles::callout(), 2, HomeLook::ink(HomeColor::Muted), content);
    m_pulse->setObjectName(QStringLiteral("pulse"));
    names->addWidget(m_title);
    names->addWidget(m_pulse);
    header->addLayout(names, 1);
    m_header->addLayout(header, 1);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(16);
    m_faces = new FacePile(28, 5, content);
    actions->addWidget(m_faces, 0, Qt::AlignVCenter);
    m_analytics = teamHeaderButton(tr("Analytics"),
                               tr("How the team uses Doduvadiv: meetings, shared recaps and who's active"), content);
    m_invite = teamHeaderButton(tr("Invite…"), tr("Invite people to this team by email"), content);
    connect(m_invite, &QPushButton::clicked, this, &TeamView::showInvite);
    connect(m_analytics, &QPushButton::clicked, this, &TeamView::showAnalytics);
    actions->addWidget(m_analytics, 0, Qt::AlignVCenter);
    actions->addWidget(m_invite, 0, Qt::AlignVCenter);
    m_header->addLayout(actions);
    // Keeps the faces and buttons together at the left once the header is stacked, where they
    // would otherwise spread over the full width.
    m_header->setAlignment(actions, Qt::AlignLeft | Qt::AlignVCenter);
    column->addLayout(m_header);
    // Watched for its first Show event, which starts a demo scene; the stack keeps it hidden while
    // another view is in front.
    m_scroll->installEventFilter(this);

    auto *split = new QWidget(content);
    // The minWidth repeats headerBesideFrom. Change them together, or the header and the columns
    // will fold at different widths.
    auto *columns = new SplitColumns(
        SplitColumns::Geometry{.ratio = 0.6, .spacing = 32, .minWidth = 760, .stackedSpacing = 28}, split);
    auto *left = new QWidget(split);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    AppModel &model = *m_model;
    m_needsYou = new NeedsYouSection(model, *this, left);
    m_sharedNotes = new SharedNotesSection(model, *this, *m_state, left);
    m_meetings = new MeetingsTogetherSection(model, *this, left);
    leftColumn->addWidget(m_needsYou);
    addTeamDivider(leftColumn, left);
    m_guides = m_screens.guidesSection(model, left);
    leftColumn->addWidget(m_guides);
    addTeamDivider(leftColumn, left);
    leftColumn->addWidget(m_sharedNotes);
    addTeamDivider(leftColumn, left);
    leftColumn->addWidget(m_meetings);
    leftColumn->addStretch(1);

    auto *right = new QWidget(split);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    m_people = new PeopleSection(model, *m_nav, *this, right);
    m_org = new OrgSection(model, *m_nav, *this, right);
    m_glossary = new GlossarySection(model, *this, right);
    m_automations = new AutomationsSection(*this, *m_state, right);
    rightColumn->addWidget(m_people);
    addTeamDivider(rightColumn, right);
    rightColumn->addWidget(m_org);
    addTeamDivider(rightColumn, right);
    rightColumn->addWidget(m_glossary);
    addTeamDivider(rightColumn, right);
    rightColumn->addWidget(m_automations);
    rightColumn->addStretch(1);
    columns->addWidget(left);
    columns->addWidget(right);
    column->addWidget(split);
    column->addStretch(1);
    m_scroll->setWidget(page);
    return m_scroll;
}

TeamView::Face TeamView::face() const {
    if (!m_model || !m_model->account()->signedIn())
        return Face::SignedOut;
    // No value means the team list hasn't arrived, which is not the same as an empty list. The
    // page is shown meanwhile, so "No team yet" doesn't appear before it is known to be true.
    const std::optional<Teams::Overview> &teams = m_model->teams()->teams();
    return teams && teams->workspaces.empty() ? Face::NoTeam : Face::Page;
}

// Gives the open workspace just when it is the active one. After a switch from A to B it returns
// nothing while A is still open, so A's members and role never show under B's name.
std::optional<Teams::Workspace> TeamView::team() const {
    if (!m_model)
        return std::nullopt;
    const std::optional<Teams::Workspace> &open = m_model->teams()->openTeam();
    const std::optional<QString> active = m_model->teams()->activeTeamID();
    return open && active && open->id == *active ? open : std::nullopt;
}

// A pushed recap stays in front whatever face() says, until the path is emptied.
void TeamView::updateFace() {
    if (!m_path.isEmpty() && m_pushed) {
        m_faces_stack->setCurrentWidget(m_pushed);
        return;
    }
    const Face f = face();
    if (f == Face::Page) {
        m_faces_stack->setCurrentWidget(m_scroll);
        return;
    }
    if (f == Face::SignedOut) {
        m_panelTitle->setText(tr("Work with your team"));
        m_panelText->setText(tr("Sign in to your Doduvadiv account, then create or join a team to see the recaps your "
                                "team shares."));
    } else {
        m_panelTitle->setText(tr("No team yet"));
        m_panelText->setText(tr("Create a team and invite people, or accept an invite, under Settings \u203A Team."));
    }
    m_faces_stack->setCurrentWidget(m_panel);
}

QString TeamView::titleText() const { return m_title->text(); }
QString TeamView::pulseText() const { return m_pulse->text(); }

void TeamView::updateHeader() {
    if (!m_model)
        return;
    const QString name = m_model->teams()->activeTeamName();
    m_badge->setName(name);
    m_title->setText(name.isEmpty() ? tr("Team") : name);
    const std::optional<Teams::Workspace> t = team();
    const TeamActivity::Pulse pulse = TeamActivity::pulse(m_state->recaps()->rows(), m_model->now());
    // Without an active team the count is 0, whatever rows the glossary still holds.
    const qint64 terms = m_model->teams()->activeTeamID() ? qint64(m_model->glossary()->termRows()->rows().size()) : 0;
    m_pulse->setText(TeamPageRules::pulseLine(t ? qint64(t->members.size()) : 0, pulse, terms));
    QStringList names;
    if (t)
        for (const Teams::Member &m : t->members)
            names << m.displayName();
    m_faces->setNames(names);
    // The role comes from the open workspace, so both buttons stay hidden until it has loaded.
    const bool manage = t && Teams::canManage(t->role);
    m_analytics->setVisible(manage);
    m_invite->setVisible(manage);
    setWindowTitle(m_model->teams()->activeTeamID() ? name : tr("Team"));
}

void TeamView::followSignIn() {
    if (!m_model)
        return;
    const bool signedIn = m_model->account()->signedIn();
    if (signedIn == m_signedIn)
        return;
    // Stored before the loads start, so that further account signals arriving while they run don't
    // start them again.
    m_signedIn = signedIn;
    QCoro::connect(teamSignInLoads(m_model), this, [] {});
}

void TeamView::followActiveTeam() {
    if (!m_model)
        return;
    const std::optional<QString> id =
        m_model->account()->signedIn() ? m_model->teams()->activeTeamID() : std::optional<QString>();
    // The outer optional says whether any load was started, the inner one for which team. The
    // first call therefore loads even without a team, and signing out and back in to the same team
    // loads twice, since "no team" comes in between.
    if (m_loadedFor && *m_loadedFor == id)
        return;
    // Must be set before load(): the load itself opens the workspace, and the resulting signal
    // leads back here, where the equal ID ends it.
    m_loadedFor = id;
    QCoro::connect(load(), this, [] {});
}

void TeamView::followOpenRequest() {
    if (!m_model)
        return;
    const std::optional<QString> id = m_model->inbox()->openSharedRecap();
    if (!id)
        return;
    setPath({*id});
    // Clearing marks the request as handled. If that signals a change and calls this method again,
    // the empty request ends the second call.
    m_model->inbox()->setOpenSharedRecap(std::nullopt);
}

// Not a coroutine itself: it passes copies of the two pointers on, so no suspended frame refers to
// this view.
QCoro::Task<void> TeamView::load() { return loadTeamPage(m_state, m_model); }

void TeamView::finish(const Discussion::Assigned &item) {
    if (!m_model)
        return;
    QCoro::connect(markAssignedDone(m_model, item, m_model->account()->token()), m_model.data(), [] {});
}

void TeamView::openSettings() {
    // Stored before the section switches, so the tab is already in place when Settings comes up.
    // openGlossary does the same with its filter.
    AppSettings::setSettingsTab(QStringLiteral("team"));
    if (m_nav)
        m_nav->setSection(MainNavigation::Section::Settings);
}

void TeamView::openGlossary() {
    Settings::setValue(glossaryFilterKey, QStringLiteral("Team"));
    if (m_nav)
        m_nav->setSection(MainNavigation::Section::Glossary);
}

void TeamView::showInvite() {
    // m_sheet is set for as long as a sheet is open, so a second click doesn't put another one on
    // top.
    if (!m_model || !m_nav || m_sheet)
        return;
    m_sheet = m_screens.inviteSheet(*m_model, *m_nav, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Closing and finished may both ask for the deletion; Qt deletes the object once however often
    // deleteLater is called.
    connect(m_sheet, &QDialog::finished, m_sheet, &QObject::deleteLater);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->open();
}

void TeamView::showOrgChart() {
    if (!m_model || m_orgSheet)
        return;
    const std::optional<Teams::Workspace> t = team();
    // While the active team is still opening, the chart opens with an empty member list.
    m_orgSheet = new OrgChartSheet(*m_model, t ? t->members : std::vector<Teams::Member>{}, this);
    presentTeamSheet(m_orgSheet);
}

void TeamView::showAnalytics() {
    if (!m_model || m_analyticsSheet)
        return;
    m_analyticsSheet = new TeamAnalyticsView(*m_model, this);
    presentTeamSheet(m_analyticsSheet);
}

void TeamView::setPath(const QStringList &path) {
    if (path == m_path)
        return;
    m_path = path;
    // The stack is brought up to date before the signal, so listeners already find the new view in
    // front.
    showPushed();
    Q_EMIT pathChanged();
}

void TeamView::showPushed() {
    if (m_pushed) {
        m_faces_stack->removeWidget(m_pushed);
        // Not a plain delete: the back button belongs to this widget, and its click handler is
        // still running when it leads here through setPath.
        m_pushed->deleteLater();
        m_pushed = nullptr;
    }
    if (!m_path.isEmpty() && m_model) {
        auto *holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("pushedRecap"));
        auto *c = new QVBoxLayout(holder);
        c->setContentsMargins(16, 10, 16, 0);
        auto *back = new QPushButton(tr("\u2039 Team"), holder);
        back->setObjectName(QStringLiteral("back"));
        back->setFlat(true);
        back->setCursor(Qt::PointingHandCursor);
        // Goes back to the team page in one step, however long the path is.
        connect(back, &QPushButton::clicked, this, [this] { setPath({}); });
        c->addWidget(back, 0, Qt::AlignLeft);
        // Just the last entry gets a page: the path {a, b} shows b, and a is not built.
        c->addWidget(m_screens.sharedRecapPage(*m_model, m_path.last(), holder), 1);
        m_pushed = holder;
        m_faces_stack->addWidget(holder);
    }
    updateFace();
}

bool TeamView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_headerColumn && event->type() == QEvent::Resize) {
        // Below the width the two page columns need, the faces and buttons go under the name.
        const auto direction = m_headerColumn->width() >= headerBesideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Setting the direction lays the header out again, so it is done just when the width
        // crosses the limit: 760 keeps the buttons beside the name, 759 puts them under it.
        if (m_header->direction() != direction)
            m_header->setDirection(direction);
    }
    // The page is shown again each time the user returns from a recap or the panel; the flag keeps
    // the demo sheet from opening more than once.
    if (watched == m_scroll && event->type() == QEvent::Show && !m_headerShown) {
        m_headerShown = true;
        const QString scene = m_model && m_model->services().demo ? m_model->services().demoScene.value_or(QString())
                                                                   : QString();
        if (scene == QLatin1String("analytics"))
            QTimer::singleShot(demoSheetDelay, this, &TeamView::showAnalytics);
        else if (scene == QLatin1String("invite"))
            QTimer::singleShot(demoSheetDelay, this, &TeamView::showInvite);
    }
    // The events are watched, not consumed, so both widgets still handle them as usual.
    return QWidget::eventFilter(watched, event);
}

// The color is looked up from the palette at every paint, so a changed palette needs no stored
// color to be renewed.
void TeamView::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), HomeColors::color(HomeColor::Background, palette()));
}

} // namespace doduvadiv::app
