/*
 * Builds and runs the modal sheet that shares one meeting's recap with a team, through a link, or
 * both. Widgets write what the user picks into a shared state object, and that state's signals,
 * like those of the meetings, account, teams and shares models, lead back to a single refresh that
 * redraws the sheet from current data. On opening, a background task loads teams and shares and
 * then fills the state with the starting choices. Saving runs as a second task that holds the
 * state itself, so a request can finish after the sheet is gone. Of four contents (personal, form,
 * sign-in, no recap) one is chosen on each refresh, and the height is then fitted to it.
 */
#include "screens/sharing/ShareRecapSheet.h"

#include "screens/sharing/SharingInk.h"

#include "model/AppModel.h"
#include "model/meetings/MeetingList.h"
#include "model/recap/MeetingUpkeep.h"
#include "model/workspace/AccountSession.h"
#include "model/team/SharedRecaps.h"
#include "model/team/TeamState.h"
#include "base/DateStyle.h"
#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// Plain text format keeps markup characters in a text from being rendered. A secondary label gets
// its colour through SharingInk rather than a bare palette, which is what changeEvent relies on
// when the palette changes.
QLabel *sheetLabel(const QString &text, const QFont &font, bool secondary, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    if (secondary)
        SharingInk::set(label, NamedColor::SecondaryLabel, parent->palette());
    return label;
}

// A symbol beside a secondary line.
QWidget *sheetSymbolLine(const QString &symbol, const QString &text, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    // Top alignment keeps the symbol beside the first line when the text wraps; the label takes
    // the stretch and so the remaining width.
    h->addWidget(CardParts::symbol(symbol, 13, NamedColors::color(NamedColor::SecondaryLabel, parent->palette()), row),
                 0, Qt::AlignTop);
    h->addWidget(sheetLabel(text, TextStyles::body(), true, row), 1);
    return row;
}

void copyPlainText(const QString &text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

// The record is kept as the sheet's own copy, so its id and title stay usable even if the meeting
// leaves the list. Order matters here: build creates the widgets that refresh writes to, and the
// signals are connected before openingLoad starts, so its results reach the sheet. The first
// refresh shows the sheet from the state's defaults while loading runs.
ShareRecapSheet::ShareRecapSheet(AppModel &model, MeetingRecord meeting, const ScreenTable &screens, QWidget *parent)
    : QDialog(parent), m_model(&model), m_screens(screens), m_meeting(std::move(meeting)), m_state(std::make_shared<ShareSheetState>()) {
    setObjectName(QStringLiteral("shareRecapSheet"));
    setWindowTitle(tr("Share Recap"));
    build();
    connect(m_state.get(), &ShareSheetState::updated, this, &ShareRecapSheet::refresh);
    connect(m_state.get(), &ShareSheetState::done, this, &QDialog::accept);
    connect(model.meetings(), &MeetingList::meetingsChanged, this, &ShareRecapSheet::refresh);
    connect(model.account(), &AccountSession::accountRevisionChanged, this, &ShareRecapSheet::refresh);
    connect(model.teams(), &TeamState::teamsChanged, this, &ShareRecapSheet::refresh);
    connect(model.shares(), &SharedRecaps::mySharesChanged, this, &ShareRecapSheet::refresh);
    connect(model.shares(), &SharedRecaps::shareLinksChanged, this, &ShareRecapSheet::refresh);
    refresh();
    openingLoad();
}

// Cancels only the opening load, whose coroutine checks the token after its awaits. A save in
// progress is not held in m_load and carries on with its own reference to the state.
ShareRecapSheet::~ShareRecapSheet() { m_load.cancel(); }

// Returns at once, since open() does not wait for the user. The sheet deletes itself when closed,
// so a caller that keeps the pointer should hold it in a QPointer and must not delete it.
ShareRecapSheet *ShareRecapSheet::present(AppModel &model, const MeetingRecord &meeting, const ScreenTable &screens,
                                          QWidget *parent) {
    auto *sheet = new ShareRecapSheet(model, meeting, screens, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

void ShareRecapSheet::build() {
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(24, 24, 24, 24);
    c->setSpacing(16);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(Fonts::system(17, QFont::DemiBold));
    c->addWidget(m_title);

    // Personal.
    m_personal = new QWidget(this);
    auto *pc = new QVBoxLayout(m_personal);
    pc->setContentsMargins(0, 0, 0, 0);
    pc->setSpacing(10);
    pc->addWidget(sheetSymbolLine(QStringLiteral("lock.fill"),
                             tr("This is marked as a personal meeting, so it stays on your computer."), m_personal));
    m_work = new QPushButton(tr("Make It a Work Meeting"), m_personal);
    m_work->setToolTip(tr("Work meetings can be shared with your team"));
    // Push buttons in a dialog are auto-default unless told otherwise, and would take Return when
    // focused. Turning that off on the secondary buttons leaves Return to m_main, the one default
    // button.
    m_work->setAutoDefault(false);
    pc->addWidget(m_work, 0, Qt::AlignLeft);
    // Nothing is redrawn here: the change goes to the model, and meetingsChanged brings refresh,
    // which reads the personal flag through live().
    connect(m_work, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->upkeep()->setPersonal(false, m_meeting.id);
    });
    c->addWidget(m_personal);

    // The form.
    m_form = new QWidget(this);
    auto *fc = new QVBoxLayout(m_form);
    fc->setContentsMargins(0, 0, 0, 0);
    fc->setSpacing(8);
    // Created without a text because it names the active team, which may change while the sheet is
    // open; refresh fills it in.
    m_team = new QCheckBox(m_form);
    fc->addWidget(m_team);
    m_noTeam = sheetLabel(tr("This account isn't in a team, so the recap can only be shared through a link. Create or "
                          "join a team under Settings \u203A Team."),
                       TextStyles::caption(), true, m_form);
    fc->addWidget(m_noTeam);
    m_transcript = new QCheckBox(tr("Include the transcript"), m_form);
    fc->addWidget(m_transcript);
    m_link = new QCheckBox(tr("Anyone with the link can view"), m_form);
    fc->addWidget(m_link);

    m_linkRow = new QWidget(m_form);
    auto *lc = new QVBoxLayout(m_linkRow);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(4);
    auto *urlRow = new QHBoxLayout;
    urlRow->setSpacing(8);
    m_url = new QLabel(m_linkRow);
    m_url->setTextFormat(Qt::PlainText);
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::caption().pointSizeF());
    m_url->setFont(mono);
    m_url->setMinimumWidth(80);
    // An ignored horizontal size hint stops a long link from demanding more than the sheet's fixed
    // width. The label takes what the row has left, and refresh elides the link to fit.
    m_url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    urlRow->addWidget(m_url, 1);
    m_copy = new QPushButton(m_linkRow);
    m_copy->setAutoDefault(false);
    urlRow->addWidget(m_copy);
    m_newLink = new QPushButton(tr("New Link"), m_linkRow);
    m_newLink->setToolTip(tr("Makes a new link; the old one stops working."));
    m_newLink->setAutoDefault(false);
    urlRow->addWidget(m_newLink);
    lc->addLayout(urlRow);
    m_expiry = sheetLabel(QString(), TextStyles::caption(), true, m_linkRow);
    lc->addWidget(m_expiry);
    fc->addWidget(m_linkRow);

    m_daysRow = new QWidget(m_form);
    auto *dc = new QHBoxLayout(m_daysRow);
    dc->setContentsMargins(0, 0, 0, 0);
    dc->addWidget(new QLabel(tr("Link works for"), m_daysRow));
    dc->addStretch(1);
    m_days = new QComboBox(m_daysRow);
    // Each item carries its number of days as data, with 0 for a link that lasts until sharing
    // stops. The items go in before the signal is connected, because adding the first one moves
    // the index from -1 to 0 and would otherwise overwrite linkDays.
    m_days->addItem(tr("7 days"), 7);
    m_days->addItem(tr("30 days"), 30);
    m_days->addItem(tr("Until I stop sharing"), 0);
    dc->addWidget(m_days);
    fc->addWidget(m_daysRow);

    m_note = sheetLabel(QString(), TextStyles::caption(), true, m_form);
    fc->addWidget(m_note);
    c->addWidget(m_form);

    connect(m_team, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_model)
            return;
        // Ticking stores the id of the team active at that moment; unticking clears it, which
        // leaves the link as the only way to share.
        m_state->workspace = on ? m_model->teams()->activeTeamID() : std::nullopt;
        m_state->changed();
    });
    connect(m_transcript, &QCheckBox::toggled, this, [this](bool on) {
        m_state->withTranscript = on;
        m_state->changed();
    });
    connect(m_link, &QCheckBox::toggled, this, [this](bool on) {
        m_state->linkOn = on;
        m_state->changed();
    });
    connect(m_days, &QComboBox::currentIndexChanged, this, [this] {
        m_state->linkDays = m_days->currentData().toInt();
        m_state->changed();
    });
    connect(m_copy, &QPushButton::clicked, this, &ShareRecapSheet::copyLink);
    connect(m_newLink, &QPushButton::clicked, this,
            [this] { save(m_state->workspace, Shares::LinkMode::New); });

    // Signed out.
    m_signIn = new QWidget(this);
    auto *sc = new QVBoxLayout(m_signIn);
    sc->setContentsMargins(0, 0, 0, 0);
    sc->setSpacing(10);
    sc->addWidget(
        sheetLabel(tr("Sign in to your Doduvadiv account to share recaps with your team."), TextStyles::callout(), false,
                m_signIn));
    sc->addWidget(m_screens.accountSignIn(*m_model, m_signIn));
    c->addWidget(m_signIn);

    m_noRecap = sheetSymbolLine(QStringLiteral("sparkles"), tr("Write the recap first; sharing sends the recap."), this);
    c->addWidget(m_noRecap);

    m_problem = new TeamProblemRow(QString(), this);
    c->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    m_stop = new QPushButton(tr("Stop Sharing"), this);
    m_stop->setAutoDefault(false);
    QPalette red = m_stop->palette();
    red.setColor(QPalette::ButtonText, NamedColors::color(NamedColor::Red, palette()));
    m_stop->setPalette(red);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_main = new QPushButton(this);
    m_main->setDefault(true);
    buttons->addWidget(m_main);
    c->addLayout(buttons);

    // No team and link mode Off together leave nothing shared, so stopping is an ordinary save
    // with both turned off.
    connect(m_stop, &QPushButton::clicked, this, [this] { save(std::nullopt, Shares::LinkMode::Off); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_main, &QPushButton::clicked, this, [this] {
        // Uses the same test that enables the button in refresh, here against the state at the
        // moment of the click. A ticked link box asks to keep the link; only the New Link button
        // asks for a new one.
        if (SharingRules::canSave(m_state->working, m_state->workspace, m_state->linkOn))
            save(m_state->workspace, m_state->linkOn ? Shares::LinkMode::Keep : Shares::LinkMode::Off);
    });
    setFixedWidth(sheetWidth);
}

// Prefers the list's current record, so a change made while the sheet is open is seen, and falls
// back to the copy from opening. The reference may point into the meeting list: use it at once and
// don't store it.
const MeetingRecord &ShareRecapSheet::live() const {
    if (m_model)
        if (const MeetingRecord *record = m_model->meetings()->find(m_meeting.id))
            return *record;
    return m_meeting;
}

ShareRecapSheet::Content ShareRecapSheet::content() const {
    const bool signedIn = m_model && m_model->account()->signedIn();
    return SharingRules::shareContent(live().personal.value_or(false), m_meeting.summary.has_value(), signedIn);
}

QString ShareRecapSheet::titleText() const { return m_title->text(); }
QString ShareRecapSheet::noteText() const { return m_note->text(); }
// The tooltip holds the full link while the label's text may be elided. isVisibleTo asks whether
// the row would show if the sheet did, so the answer is also right before the sheet is on screen.
QString ShareRecapSheet::linkText() const { return m_linkRow->isVisibleTo(this) ? m_url->toolTip() : QString(); }
QString ShareRecapSheet::expiryText() const { return m_expiry->isVisibleTo(this) ? m_expiry->text() : QString(); }
std::optional<QString> ShareRecapSheet::problemText() const { return m_state->problem; }

// Redraws the whole sheet from the state and the models, and can be called at any time and
// repeatedly, since it keeps nothing between calls.
void ShareRecapSheet::refresh() {
    if (!m_model)
        return;
    const ShareSheetState &s = *m_state;
    const Content shown = content();
    m_title->setText(tr("Share \u201C%1\u201D").arg(m_meeting.displayTitle()));
    m_personal->setVisible(shown == Content::Personal);
    m_form->setVisible(shown == Content::Form);
    m_signIn->setVisible(shown == Content::SignIn);
    m_noRecap->setVisible(shown == Content::NoRecap);

    const std::optional<QString> team = m_model->teams()->activeTeamID();
    m_team->setVisible(team.has_value());
    m_noTeam->setVisible(!team);
    {
        // Setting the boxes and the picker from the state would fire their signals, which write to
        // the state and call changed() again. Blocking them for this scope keeps the flow one way;
        // the blockers release at the closing brace.
        const QSignalBlocker b1(m_team), b2(m_transcript), b3(m_link), b4(m_days);
        if (team) {
            m_team->setText(tr("Share with %1").arg(m_model->teams()->activeTeamName()));
            // Ticked only if the recap's team is the active one: with workspace "A" and active
            // team "B" the box stays empty.
            m_team->setChecked(s.workspace == team);
        }
        m_transcript->setChecked(s.withTranscript);
        m_link->setChecked(s.linkOn);
        m_days->setCurrentIndex(m_days->findData(s.linkDays));
    }
    const std::optional<QString> link = m_model->shares()->shareLink(m_meeting.id);
    const std::optional<Shares::Mine> share = m_model->shares()->share(m_meeting.id);
    // With the link box ticked, an existing link shows the link row and a missing one shows the
    // duration picker, so the two are never visible together. Unticked, both are hidden.
    m_linkRow->setVisible(s.linkOn && link);
    m_daysRow->setVisible(s.linkOn && !link);
    if (link) {
        m_url->setToolTip(*link);
        // Elides in the middle so both ends of the link stay readable. The floor of 80 matches the
        // label's minimum width and covers a refresh that runs before the layout has given it a
        // real one.
        m_url->setText(m_url->fontMetrics().elidedText(*link, Qt::ElideMiddle, qMax(80, m_url->width())));
    }
    m_copy->setText(s.copied ? tr("Copied") : tr("Copy Link"));
    const std::optional<QDateTime> expiry = share ? share->linkExpiry() : std::nullopt;
    m_expiry->setVisible(expiry.has_value());
    if (expiry)
        m_expiry->setText(tr("Works until %1.").arg(DateStyle::abbreviated(expiry->toLocalTime())));
    m_note->setText(tr("Shared: the recap, key points, action items and terms explained%1. Never shared: hints you "
                       "got, answer coaching or your own tasks. It updates when the recap is rewritten.")
                        .arg(s.withTranscript ? tr(", and the transcript") : QString()));

    m_problem->setProblem(s.problem.value_or(QString()));
    m_problem->setVisible(s.problem.has_value());
    m_stop->setVisible(share.has_value());
    m_stop->setEnabled(!s.working);
    m_main->setVisible(shown == Content::Form);
    m_main->setText(share ? tr("Update") : tr("Share"));
    m_main->setEnabled(SharingRules::canSave(s.working, s.workspace, s.linkOn));
    // Wrapped lines decide the height at the sheet's one width; the layouts'
    // cached heights are from before the texts changed.
    for (QWidget *w : findChildren<QWidget *>())
        w->updateGeometry();
    for (QLayout *l : findChildren<QLayout *>())
        l->invalidate();
    layout()->invalidate();
    // Runs last, after texts and visibility are settled and the caches dropped. The fixed height
    // makes the sheet grow and shrink with its content, measured at the same width build fixed.
    setFixedHeight(layout()->totalHeightForWidth(sheetWidth));
}

void ShareRecapSheet::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        SharingInk::follow(this);
}

void ShareRecapSheet::openingLoad() {
    // Weak pointers, because the sheet or the model may be destroyed while the task is suspended;
    // each is tested again after an await before it is used.
    QPointer<ShareRecapSheet> self(this);
    QPointer<AppModel> model = m_model;
    m_load = TaskHandle::start([self, model](CancelToken cancel) -> QCoro::Task<void> {
        if (!model)
            co_return;
        // Teams come first because the starting choices below need the active team's id. They are
        // fetched only if not already loaded, while shares are loaded on each opening.
        if (!model->teams()->teams()) {
            auto loading = model->teams()->loadTeams();
            co_await std::move(loading);
        }
        if (cancel.isCancelled() || !model)
            co_return;
        auto shares = model->shares()->loadShares();
        co_await std::move(shares);
        if (cancel.isCancelled() || !self || !model)
            co_return;
        const SharingRules::ShareInputs inputs =
            SharingRules::initialInputs(model->shares()->share(self->m_meeting.id), model->teams()->activeTeamID());
        ShareSheetState &s = *self->m_state;
        s.workspace = inputs.workspace;
        s.withTranscript = inputs.withTranscript;
        s.linkOn = inputs.linkOn;
        self->m_loaded = true;
        s.changed();
    });
}

void ShareRecapSheet::save(std::optional<QString> workspace, Shares::LinkMode link) {
    if (!m_model)
        return;
    std::shared_ptr<ShareSheetState> state = m_state;
    state->working = true;
    state->problem.reset();
    const std::optional<Shares::Mine> share = m_model->shares()->share(m_meeting.id);
    // The mode sent depends on the requested one and on whether the share already has a link; with
    // no share yet, that second input is false.
    const Shares::LinkMode effective = SharingRules::effectiveLink(link, share && share->hasLink);
    // Announced before the request starts, so the sheet shows the busy state and drops the
    // previous problem while waiting.
    state->changed();
    QPointer<AppModel> model = m_model;
    // The id, transcript choice and days are copied now, so toggling a box during the request does
    // not alter what is sent.
    const QString meetingID = m_meeting.id;
    const bool withTranscript = state->withTranscript;
    const int days = state->linkDays;
    TaskHandle::start([state, model, meetingID, workspace, withTranscript, effective,
                       days](CancelToken) -> QCoro::Task<void> {
        if (!model)
            co_return;
        auto sharing = model->shares()->shareRecap(meetingID, workspace, withTranscript, effective, days);
        const std::optional<QString> problem = co_await std::move(sharing);
        state->problem = problem;
        state->working = false;
        // On a problem the sheet stays open with the text shown and the buttons usable again,
        // since working was cleared just above.
        if (problem || !model) {
            state->changed();
            co_return;
        }
        if (SharingRules::closesAfter(effective)) {
            // The state is announced before done, because done accepts the dialog and closes it.
            state->changed();
            Q_EMIT state->done();
            co_return;
        }
        // Reached when the sheet stays open after a successful save: the link is read back from
        // the shares model, put on the clipboard, and the copy button then reads "Copied".
        if (const std::optional<QString> url = model->shares()->shareLink(meetingID)) {
            copyPlainText(*url);
            state->copied = true;
        }
        state->changed();
    });
}

void ShareRecapSheet::copyLink() {
    if (!m_model)
        return;
    // Looks the link up afresh instead of taking the label's text, which may be elided. Without a
    // link, the clipboard and the state are left alone.
    if (const std::optional<QString> url = m_model->shares()->shareLink(m_meeting.id)) {
        copyPlainText(*url);
        m_state->copied = true;
        m_state->changed();
    }
}

} // namespace doduvadiv::app
