/*
 * Builds the sections of the team page: open items and notices, shared notes, meetings with
 * teammates, people, org chart, glossary and automations. Each section's constructor lays out its
 * widgets once, connects the model signals it depends on to its own refresh(), and ends by calling
 * refresh() itself, because signals only report later changes. Keyed lists go through
 * LazyRows::column, which takes one callback to create a row and one to refill it; meetings, org
 * bars and glossary chips are deleted and rebuilt on each refresh. Clicks are passed to TeamView
 * or MainNavigation. Sections and rows keep plain references to the model and the view, so both
 * must outlive them.
 */
#include "screens/team/TeamSections.h"

#include "widgets/ClampedText.h"
#include "widgets/ClickArea.h"
#include "widgets/HomeLook.h"
#include "widgets/LazyRows.h"
#include "widgets/TeamParts.h"
#include "screens/team/TeamView.h"

#include "model/AppModel.h"
#include "model/navigation/MainNavigation.h"
#include "model/team/MemberRuleRuns.h"
#include "model/team/TeamPageModels.h"

#include "base/DateStyle.h"
#include "base/Settings.h"
#include "widgets/ChipFlow.h"
#include "widgets/FacePile.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/HomeSectionHeader.h"
#include "widgets/Initials.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

namespace doduvadiv::app {

using namespace TeamPageRules;

namespace {

// The layout is installed on w by its constructor, and a widget takes only one layout, so w must
// not have one yet. The margins are zeroed so that a section's edges line up with its neighbours
// and spacing alone sets the gaps.
QVBoxLayout *teamColumn(QWidget *w, int spacing) {
    auto *c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(spacing);
    return c;
}

QLabel *teamMutedLabel(const QString &text, const QFont &font, QWidget *parent) {
    return new MutedLabel(text, font, parent);
}

// An open action item: a check box that marks it done, and its text and
// where it came from, which open its recap.
class TeamAssignedRow : public QWidget {
public:
    TeamAssignedRow(const Discussion::Assigned &item, TeamView &view, QWidget *parent)
        : QWidget(parent), m_item(item), m_box(new QToolButton(this)),
          m_text(HomeLook::text(TextStyles::callout(), 0, {}, this)),
          m_caption(HomeLook::text(TextStyles::caption(), 0, HomeLook::ink(HomeColor::Muted), this)) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(10);
        m_box->setText(QStringLiteral("\u25A1"));
        m_box->setAutoRaise(true);
        m_box->setToolTip(tr("Mark done"));
        m_box->setObjectName(QStringLiteral("markDone"));
        // Both click handlers read m_item when the click comes rather than the constructor's item.
        // A row refilled through setItem() therefore finishes, or opens, the item it shows now.
        QObject::connect(m_box, &QToolButton::clicked, this, [this, &view] { view.finish(m_item); });
        auto *open = new ClickArea(this);
        auto *texts = teamColumn(open, 2);
        texts->addWidget(m_text);
        texts->addWidget(m_caption);
        QObject::connect(open, &ClickArea::clicked, this, [this, &view] { view.setPath({m_item.shareId}); });
        row->addWidget(m_box, 0, Qt::AlignTop);
        row->addWidget(open, 1);
        // Fills the labels through the same path as a later refill, so a new row and a reused one
        // can't differ.
        setItem(item);
    }
    // Called again by the section's update callback when the row's record changes. m_item has to
    // change together with the texts, since the check box and the link act on it.
    void setItem(const Discussion::Assigned &item) {
        m_item = item;
        m_text->setText(item.item);
        m_caption->setText(assignedCaption(item));
    }
    // Hides QObject::tr. The class has no Q_OBJECT macro, so the inherited tr would look the
    // string up under QWidget's context instead of "TeamPage".
    static QString tr(const char *t) { return QCoreApplication::translate("TeamPage", t); }

private:
    Discussion::Assigned m_item;
    QToolButton *m_box;
    ClampedText *m_text;
    ClampedText *m_caption;
};

// One org group: its name, a bar as long as its share of the largest, its count.
class OrgBarRow : public QWidget {
public:
    // max is the largest count among the groups and is raised to at least 1, because eventFilter()
    // divides by it and a chart of zero counts would otherwise divide by zero.
    OrgBarRow(const QString &name, qint64 count, qint64 max, QWidget *parent)
        : QWidget(parent), m_count(count), m_max(std::max<qint64>(max, 1)) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        auto *label = new ClampedText(name, this);
        label->setFont(TextStyles::callout());
        label->setMaxLines(1);
        // A fixed name width here and a fixed number width below leave the same stretch for the
        // bar in every row, so bar lengths can be compared from row to row.
        label->setFixedWidth(110);
        m_bar = new QWidget(this);
        m_bar->setMinimumHeight(14);
        // The bar is a plain QWidget painted from this row's event filter, which saves a subclass
        // just for its paintEvent. m_bar is already assigned here, so the filter has a valid
        // pointer to compare with.
        m_bar->installEventFilter(this);
        auto *number = teamMutedLabel(QString::number(count), TextStyles::callout(), this);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setFixedWidth(44);
        row->addWidget(label);
        row->addWidget(m_bar, 1);
        row->addWidget(number);
    }

protected:
    // Painting m_bar from here works because the filter runs while its paint event is being
    // delivered. Returning true ends that event; other events go on to the base class.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_bar && event->type() == QEvent::Paint) {
            QPainter p(m_bar);
            p.setRenderHint(QPainter::Antialiasing);
            QColor accent = HomeColors::color(HomeColor::Accent, palette());
            accent.setAlphaF(0.55);
            // The length is the count's share of the largest, but at least 6 px, so a tiny group
            // still shows as a round dot. On a 200 px bar with a largest count of 20, a count of 5
            // gives 50 px, while a count of 0 gives 6 px.
            const double w = std::max(double(m_bar->width()) * double(m_count) / double(m_max), 6.0);
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            // The strip is 6 px thick and centred vertically: at the minimum height of 14 it
            // starts at y = 4. The radius of 3 is half the thickness, which makes the ends fully
            // round.
            p.drawRoundedRect(QRectF(0, (m_bar->height() - 6) / 2.0, w, 6), 3, 3);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    qint64 m_count;
    qint64 m_max;
    QWidget *m_bar;
};

// A team term on a capsule of the recessed colour, edged by a hairline.
class TeamTermChip : public QWidget {
public:
    // The font is set on the widget itself so that sizeHint() and paintEvent() measure with the
    // same one; with different fonts the text could be cut although the chip had asked for enough
    // room.
    TeamTermChip(const QString &text, QWidget *parent) : QWidget(parent), m_text(text) { setFont(TextStyles::caption()); }
    QString text() const { return m_text; }
    // The text counts for at most 320 px, plus 10 px of padding on each side: a 100 px term asks
    // for 120 px, and a 500 px term for 340 px. The 20 here must match the 20 taken off in
    // paintEvent(), or terms that fit would be elided.
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return QSize(std::min(m.horizontalAdvance(m_text), 320) + 20, m.height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so that the 1 px outline falls on whole pixels and stays inside
        // the widget; on the bare rect it would be blurred and partly clipped.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(HomeColors::color(HomeColor::Hairline, palette()), 1));
        p.setBrush(HomeColors::color(HomeColor::Recessed, palette()));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(HomeColors::color(HomeColor::Text, palette()));
        // Elided against the real width, since the layout may give the chip less than its size
        // hint. text() still returns the full term.
        const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 20);
        p.drawText(rect(), Qt::AlignCenter, shown);
    }

private:
    QString m_text;
};

// A dot for a rule: the accent while on, muted while off.
class TeamRuleDot : public QWidget {
public:
    // The 7 px circle drawn at (1.5, 4.5) has its centre at (5, 8), the middle of this 10 × 16
    // box. Changing the size means moving the circle too.
    TeamRuleDot(bool on, QWidget *parent) : QWidget(parent), on(on) { setFixedSize(10, 16); }
    bool on;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = on ? HomeColors::color(HomeColor::Accent, palette()) : HomeColors::color(HomeColor::Muted, palette());
        // An enabled rule is a filled disc without an outline and a disabled one an empty ring, so
        // the two states differ in shape as well as in colour.
        p.setPen(on ? Qt::NoPen : QPen(c, 1.2));
        p.setBrush(on ? QBrush(c) : QBrush(Qt::NoBrush));
        p.drawEllipse(QRectF(1.5, 4.5, 7, 7));
    }
};

// One automation rule: its dot, what it does and, below in muted text, what triggers it. The
// constructor fills the texts through setRule(), which the list also uses to refill the row.
class TeamRuleRow : public QWidget {
public:
    TeamRuleRow(const TeamTools::Rule &rule, QWidget *parent)
        : QWidget(parent), m_dot(new TeamRuleDot(rule.enabled, this)),
          m_action(HomeLook::text(TextStyles::callout(), 1, {}, this)),
          m_trigger(HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted), this)) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(m_action);
        texts->addWidget(m_trigger);
        row->addWidget(m_dot, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        setRule(rule);
    }
    void setRule(const TeamTools::Rule &rule) {
        m_dot->on = rule.enabled;
        m_dot->setToolTip(rule.enabled ? QCoreApplication::translate("TeamPage", "On")
                                       : QCoreApplication::translate("TeamPage", "Off"));
        // The dot's `on` is a plain field with no setter, so changing it schedules no repaint.
        // Without this call the dot could keep its old look after a rule is switched.
        m_dot->update();
        m_action->setText(MemberRuleRuns::actionTitle(rule));
        m_trigger->setText(triggerTitle(rule.trigger));
    }

private:
    TeamRuleDot *m_dot;
    ClampedText *m_action;
    ClampedText *m_trigger;
};

} // namespace

// ---- Needs you ----

NeedsYouSection::NeedsYouSection(AppModel &model, TeamView &view, QWidget *parent)
    : QWidget(parent), m_model(model), m_view(view), m_open(new OpenItems(model.inbox()->assignedRows(), this)),
      m_header(new HomeSectionHeader(tr("Needs you"), this)),
      m_caughtUp(mutedLine(tr("You're all caught up. Mentions, comments and action items assigned to you show up here."),
                           0, this)),
      m_showAll(new TeamLink(tr("Show All"), this)) {
    // The section stacks the header, the caught-up line, the assigned items, the notices and the
    // Show All link. Items and notices come from two separate lists, so refresh() has to look at
    // both before it calls the user caught up.
    setObjectName(QStringLiteral("needsYou"));
    auto *c = teamColumn(this, 6);
    c->addWidget(m_header);
    c->addWidget(m_caughtUp);
    // INT_MAX means the assigned items are not cut off; only the notices below have a short and a
    // long form. The cast in the update callback holds because the create callback makes nothing
    // but TeamAssignedRow.
    m_items = LazyRows::column(
        m_open, teamRecordRole, INT_MAX,
        [this](int row, QWidget *parent) -> QWidget * { return new TeamAssignedRow(m_open->item(row), m_view, parent); },
        [this](QWidget *w, int row) { static_cast<TeamAssignedRow *>(w)->setItem(m_open->item(row)); }, this);
    c->addWidget(m_items);
    // A layout of its own keeps the notices' place between the items and the Show All link.
    // makeNotices() can then replace the column without working out its position.
    m_noticeSlot = new QVBoxLayout;
    m_noticeSlot->setContentsMargins(0, 0, 0, 0);
    c->addLayout(m_noticeSlot);
    c->addWidget(m_showAll, 0, Qt::AlignLeft);
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        // m_all is set before refresh() because refresh() hides the link by it. Nothing here sets
        // it back, so the longer list stays for as long as the section lives.
        m_all = true;
        makeNotices(noticesAll);
        refresh();
    });
    makeNotices(noticesShown);
    connect(model.inbox(), &TeamInbox::inboxChanged, this, &NeedsYouSection::refresh);
    connect(model.inbox(), &TeamInbox::assignedChanged, this, &NeedsYouSection::refresh);
    // The item list is watched as well as the inbox, because the caught-up line depends on the row
    // count of m_open, which has to be read after the rows have really changed.
    connect(m_open, &QAbstractItemModel::rowsInserted, this, &NeedsYouSection::refresh);
    connect(m_open, &QAbstractItemModel::rowsRemoved, this, &NeedsYouSection::refresh);
    connect(m_open, &QAbstractItemModel::modelReset, this, &NeedsYouSection::refresh);
    refresh();
}

// A column's limit is fixed when it is made, so showing more notices means deleting the column and
// building another. Deleting the widget also takes it out of m_noticeSlot, which leaves the slot
// empty for the new one.
void NeedsYouSection::makeNotices(int limit) {
    delete m_notices;
    KeyedRows<Discussion::Notice> *rows = m_model.inbox()->noticeRows();
    // The rows' clock callback holds a QPointer instead of the reference. A row that asks for the
    // time after the model is gone gets a null QDateTime and doesn't touch a destroyed object.
    QPointer<AppModel> model(&m_model);
    m_notices = LazyRows::column(
        rows, teamRecordRole, limit,
        [this, rows, model](int row, QWidget *parent) -> QWidget * {
            auto *w = new NoticeRow(rows->rows()[size_t(row)], [model] { return model ? model->now() : QDateTime(); },
                                    parent);
            connect(w, &TeamRowButton::clicked, this, [this, w] {
                // Taken as a copy, because marking the notice read can change the list and refill
                // this row. The share id used on the line after that must still belong to the
                // notice that was clicked.
                const Discussion::Notice notice = w->notice();
                m_model.inbox()->markNoticesRead(QStringList{notice.id});
                m_view.setPath({notice.shareId});
            });
            return w;
        },
        [rows](QWidget *w, int row) { static_cast<NoticeRow *>(w)->setNotice(rows->rows()[size_t(row)]); }, this);
    m_noticeSlot->addWidget(m_notices);
}

// isVisibleTo(this) asks whether the label would show if the section did. The answer follows
// refresh() even while the page is hidden or not yet on screen, where isVisible() would be false.
// The other sections' text and shown getters use it for the same reason.
bool NeedsYouSection::caughtUpShown() const { return m_caughtUp->isVisibleTo(this); }

// An inbox that hasn't been loaded counts as zero notices with nothing unread. The unread number
// decides the header's text and action, while Show All depends on the number of notices, read ones
// included: with everything read the header is bare but the link can still show.
void NeedsYouSection::refresh() {
    const std::optional<Discussion::Inbox> &inbox = m_model.inbox()->inbox();
    const qsizetype notices = inbox ? qsizetype(inbox->notifications.size()) : 0;
    if (inbox && inbox->unread > 0) {
        m_header->setTrailing(tr("%1 unread").arg(inbox->unread));
        m_header->setAction(tr("Mark All as Read"), [this] { m_model.inbox()->markNoticesRead(std::nullopt); });
    } else {
        m_header->setTrailing(std::nullopt);
        m_header->setAction(std::nullopt);
    }
    m_caughtUp->setVisible(notices == 0 && m_open->rowCount() == 0);
    m_showAll->setVisible(!m_all && notices > noticesShown);
}

// ---- Shared notes ----

SharedNotesSection::SharedNotesSection(AppModel &model, TeamView &view, TeamPageState &state, QWidget *parent)
    : QWidget(parent), m_model(model), m_view(view), m_state(state),
      m_filtered(new RecapFilter(state.recaps(), this)), m_segments(new QButtonGroup(this)), m_loading(new QWidget(this)),
      m_empty(mutedLine(QString(), 0, this)), m_showAll(new TeamLink(QString(), this)) {
    // The filter buttons use int(NotesFilter) as their group id. That is what lets idClicked be
    // cast straight back to a filter and segment() find a button by its filter.
    setObjectName(QStringLiteral("sharedNotes"));
    auto *c = teamColumn(this, 6);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 6);
    auto *title = new QLabel(tr("Shared notes"), this);
    title->setFont(TextStyles::headline());
    head->addWidget(title, 0, Qt::AlignBaseline);
    head->addStretch(1);
    head->setSpacing(0);
    for (NotesFilter f : {NotesFilter::All, NotesFilter::Teammates, NotesFilter::Mine}) {
        auto *b = new QToolButton(this);
        b->setText(TeamPageRules::title(f));
        b->setCheckable(true);
        b->setChecked(f == NotesFilter::All);
        b->setFont(TextStyles::caption());
        m_segments->addButton(b, int(f));
        head->addWidget(b, 0, Qt::AlignBaseline);
    }
    m_segments->setExclusive(true);
    // idClicked comes only from a user's click and not from setChecked(), so setFilter() can check
    // the button itself without being called again.
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { setFilter(NotesFilter(id)); });
    c->addLayout(head);
    auto *loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(teamMutedLabel(tr("Loading…"), TextStyles::callout(), m_loading));
    loadingRow->addStretch(1);
    c->addWidget(m_loading);
    c->addWidget(m_empty);
    m_rowSlot = new QVBoxLayout;
    m_rowSlot->setContentsMargins(0, 0, 0, 0);
    c->addLayout(m_rowSlot);
    c->addWidget(m_showAll, 0, Qt::AlignLeft);
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        m_all = true;
        makeRows(notesAll);
        refresh();
    });
    // The rows must exist before the first refresh(), which calls setVisible() on m_rows. Show All
    // keeps the same order: new rows first, then refresh().
    makeRows(notesShown);
    // These two signals share one signature and so fit in one list. modelReset and layoutChanged
    // have other parameters and are connected separately below.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_filtered, signal, this, &SharedNotesSection::refresh);
    connect(m_filtered, &QAbstractItemModel::modelReset, this, &SharedNotesSection::refresh);
    connect(m_filtered, &QAbstractItemModel::layoutChanged, this, &SharedNotesSection::refresh);
    connect(&state, &TeamPageState::loadingChanged, this, &SharedNotesSection::refresh);
    refresh();
}

// Replaces the whole column, since its limit can't be changed afterwards. The rows read from
// m_filtered, so a row number is a position among the recaps that pass the filter, not among all
// of the team's recaps.
void SharedNotesSection::makeRows(int limit) {
    delete m_rows;
    QPointer<AppModel> model(&m_model);
    m_rows = LazyRows::column(
        m_filtered, teamRecordRole, limit,
        [this, model](int row, QWidget *parent) -> QWidget * {
            auto *w = new RecapRow(m_filtered->recap(row), [model] { return model ? model->now() : QDateTime(); }, parent);
            connect(w, &TeamRowButton::clicked, this, [this, w] { m_view.setPath({w->recap().id}); });
            return w;
        },
        [this](QWidget *w, int row) { static_cast<RecapRow *>(w)->setRecap(m_filtered->recap(row)); }, this);
    m_rowSlot->addWidget(m_rows);
}

// Serves both the buttons and callers in code. After a click the button is already checked and
// setChecked() changes nothing; for a call from code it brings the buttons in line with the list.
void SharedNotesSection::setFilter(NotesFilter filter) {
    if (QAbstractButton *b = segment(filter))
        b->setChecked(true);
    m_filtered->setFilter(filter);
    // Needed even though the row signals also lead to refresh(): going from one filter without
    // matches to another inserts and removes nothing, yet the empty text depends on the filter.
    refresh();
}

QAbstractButton *SharedNotesSection::segment(NotesFilter filter) const { return m_segments->button(int(filter)); }

bool SharedNotesSection::loadingShown() const { return m_loading->isVisibleTo(this); }

QString SharedNotesSection::emptyText() const { return m_empty->isVisibleTo(this) ? m_empty->text() : QString(); }

void SharedNotesSection::refresh() {
    // Loading is shown only while the unfiltered list is empty, so a reload leaves the present
    // rows in place. With 12 recaps loaded and none passing the filter, the section shows the
    // empty text, not the loading line, even during a reload.
    const bool loading = m_state.loading() && m_state.recaps()->rowCount() == 0;
    const int count = m_filtered->rowCount();
    m_loading->setVisible(loading);
    m_empty->setText(emptyNotesText(m_filtered->filter()));
    m_empty->setVisible(!loading && count == 0);
    m_rows->setVisible(!loading);
    // The number is how many recaps pass the filter, not how many the team has, so it changes with
    // the selected button.
    m_showAll->setText(tr("Show all %1").arg(count));
    m_showAll->setVisible(!loading && !m_all && count > notesShown);
}

// ---- Meetings with teammates ----

MeetingsTogetherSection::MeetingsTogetherSection(AppModel &model, TeamView &view, QWidget *parent)
    : QWidget(parent), m_model(model), m_view(view), m_empty(mutedLine(QString(), 0, this)) {
    setObjectName(QStringLiteral("meetingsTogether"));
    auto *c = teamColumn(this, 6);
    c->addWidget(new HomeSectionHeader(tr("Meetings with teammates"), this));
    c->addWidget(m_empty);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    c->addLayout(m_rows);
    // The list depends on the calendar, on the team's members and on the user's own addresses, and
    // a change in one of them can add or drop a meeting. The loading signal matters only for the
    // wording of the empty line.
    connect(model.calendar(), &AppModelCalendar::upcomingChanged, this, &MeetingsTogetherSection::refresh);
    connect(model.calendar(), &AppModelCalendar::loadingUpcomingChanged, this, &MeetingsTogetherSection::refresh);
    connect(model.teams(), &TeamState::openTeamChanged, this, &MeetingsTogetherSection::refresh);
    connect(model.teams(), &TeamState::teamsChanged, this, &MeetingsTogetherSection::refresh);
    connect(model.data(), &WorkspaceData::profileChanged, this, &MeetingsTogetherSection::refresh);
    refresh();
}

QStringList MeetingsTogetherSection::rowTexts() const { return m_texts; }
QString MeetingsTogetherSection::emptyText() const { return m_empty->isVisibleTo(this) ? m_empty->text() : QString(); }

// Starts over each time: it matches the upcoming meetings against the members, deletes the old
// rows and builds up to meetingsShown new ones. Without an open team the member list is empty, and
// a profile without emails counts as an empty set.
void MeetingsTogetherSection::refresh() {
    const std::optional<Teams::Workspace> team = m_view.team();
    const std::vector<Teams::Member> members = team ? team->members : std::vector<Teams::Member>{};
    const QSet<QString> mine = m_model.data()->profile().emails.value_or(QSet<QString>{});
    const std::vector<TeamActivity::MeetingTeammates> found =
        TeamActivity::meetingsWithTeammates(m_model.calendar()->upcoming(), members, mine);
    // takeAt() only detaches an item from the layout. The widget still belongs to the section and
    // would stay on screen, so the widget and its layout item are each deleted.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_texts.clear();
    m_empty->setText(m_model.calendar()->loadingUpcoming() ? tr("Reading your calendar…")
                                                           : tr("No meetings with teammates in the next two days."));
    m_empty->setVisible(found.empty());
    // The model's clock, converted to local time, decides the day, so rows agree with the rest of
    // the app about what today is. At 23:00 on the 10th, a meeting at 09:00 on the 11th reads
    // "Tomorrow"; one that began late on the 9th still reads "Today".
    const QDate today = m_model.now().toLocalTime().date();
    for (size_t i = 0; i < found.size() && int(i) < meetingsShown; ++i) {
        const TeamActivity::MeetingTeammates &m = found[i];
        QStringList names;
        for (const Teams::Member &t : m.teammates)
            names << t.displayName();
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(12);
        auto *when = new QVBoxLayout;
        when->setSpacing(1);
        auto *time = new QLabel(DateStyle::shortTime(m.meeting.start), row);
        time->setFont(TextStyles::callout(QFont::Medium));
        // The fixed width lines the titles up under each other, whatever the length of the time.
        time->setFixedWidth(64);
        when->addWidget(time);
        when->addWidget(teamMutedLabel(m.meeting.start.toLocalTime().date() <= today ? tr("Today") : tr("Tomorrow"),
                                   TextStyles::caption(), row));
        h->addLayout(when);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        ClampedText *title = HomeLook::text(TextStyles::callout(), 1, {}, row);
        title->setText(m.meeting.title);
        ClampedText *who = HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted), row);
        who->setText(names.join(QStringLiteral(", ")));
        texts->addWidget(title);
        texts->addWidget(who);
        h->addLayout(texts, 1);
        auto *faces = new FacePile(22, 5, row);
        faces->setNames(names);
        h->addWidget(faces, 0, Qt::AlignVCenter);
        m_rows->addWidget(row);
        row->show(); // made while the section may be on screen
        // Kept next to the widgets as "title|name, name" for rowTexts(), and cleared with them
        // above, so the two lists stay in the same order.
        m_texts << m.meeting.title + u'|' + names.join(QStringLiteral(", "));
    }
}

// ---- People ----

namespace {
// A member with avatar, name, role or job line and, when they are also known as a person, the date
// last met. The row looks that person up itself in setMember() and takes its second line from the
// section, which reads the org chart.
class TeamMemberRow : public TeamRowButton {
public:
    TeamMemberRow(PeopleSection &section, AppModel &model, QWidget *parent)
        : TeamRowButton(parent), m_section(section), m_model(model), m_avatar(new Initials(QString(), this)),
          m_name(HomeLook::text(TextStyles::callout(QFont::Medium), 1, {}, this)),
          m_you(teamMutedLabel(QCoreApplication::translate("TeamPage", "You"), TextStyles::callout(), this)),
          m_second(HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted), this)),
          m_met(teamMutedLabel(QString(), TextStyles::caption(), this)) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(10);
        auto *first = new QHBoxLayout;
        first->setSpacing(6);
        first->addWidget(m_name);
        first->addWidget(m_you);
        first->addStretch(1);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addLayout(first);
        texts->addWidget(m_second);
        row->addWidget(m_avatar, 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
        row->addWidget(m_met, 0, Qt::AlignVCenter);
        m_met->setToolTip(QCoreApplication::translate("TeamPage", "Last met"));
    }
    void setMember(const Teams::Member &member) {
        m_member = member;
        m_avatar->setText(member.displayName());
        m_name->setText(member.displayName());
        m_you->setVisible(member.you);
        m_second->setText(m_section.secondLine(member));
        // Rows are refilled for other members, so the earlier match has to go first. Otherwise a
        // member without a match would keep the previous one's date and stay clickable.
        m_person.reset();
        const QString email = member.email.toLower();
        for (const Person &p : m_model.people()->people())
            if (p.email && p.email->toLower() == email) {
                m_person = p;
                break;
            }
        m_met->setVisible(m_person.has_value());
        if (m_person)
            m_met->setText(DateStyle::relativeNamed(m_person->lastMet, m_model.now()));
        // Tooltip and cursor follow the same condition as the click handler in makeRows(): without
        // a matching person the row offers nothing to open.
        setToolTip(m_person ? QCoreApplication::translate("TeamPage", "Open in People") : QString());
        setCursor(m_person ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    const std::optional<Person> &person() const { return m_person; }

private:
    PeopleSection &m_section;
    AppModel &m_model;
    Teams::Member m_member;
    std::optional<Person> m_person;
    Initials *m_avatar;
    ClampedText *m_name;
    QLabel *m_you;
    ClampedText *m_second;
    QLabel *m_met;
};
} // namespace

// Needs m_order and a layout on m_rowBox, since the new column goes in through layout(). The click
// handler asks for person() at the time of the click, because setMember() may have changed it
// since the row was made.
void PeopleSection::makeRows(int limit) {
    delete m_rows;
    m_rows = LazyRows::column(
        m_order, teamRecordRole, limit,
        [this](int row, QWidget *parent) -> QWidget * {
            auto *w = new TeamMemberRow(*this, m_model, parent);
            w->setMember(m_order->member(row));
            connect(w, &TeamRowButton::clicked, this, [this, w] {
                if (w->person())
                    m_nav.setSection(MainNavigation::Section::People);
            });
            return w;
        },
        [this](QWidget *w, int row) { static_cast<TeamMemberRow *>(w)->setMember(m_order->member(row)); }, m_rowBox);
    m_rowBox->layout()->addWidget(m_rows);
}

PeopleSection::PeopleSection(AppModel &model, MainNavigation &nav, TeamView &view, QWidget *parent)
    : QWidget(parent), m_model(model), m_nav(nav), m_view(view),
      m_order(new MemberOrder(model.teams()->memberRows(), this)), m_header(new HomeSectionHeader(tr("People"), this)),
      m_rowBox(new QWidget(this)), m_showAll(new TeamLink(QString(), this)),
      m_invite(new TeamLink(tr("+ Invite people…"), this)), m_pending(mutedLine(QString(), 1, this)) {
    setObjectName(QStringLiteral("people"));
    auto *c = teamColumn(this, 6);
    c->addWidget(m_header);
    // Gives m_rowBox its layout, which makeRows() on the next line uses. The rows in turn must
    // exist before refresh(), which walks them.
    teamColumn(m_rowBox, 0)->setContentsMargins(0, 0, 0, 0);
    makeRows(peopleShown);
    c->addWidget(m_rowBox);
    c->addWidget(m_showAll, 0, Qt::AlignLeft);
    c->addWidget(m_invite, 0, Qt::AlignLeft);
    c->addWidget(m_pending);
    connect(m_showAll, &QPushButton::clicked, this, [this] { m_view.showOrgChart(); });
    connect(m_invite, &QPushButton::clicked, this, [this] { m_view.showInvite(); });
    connect(model.teams(), &TeamState::openTeamChanged, this, &PeopleSection::refresh);
    connect(model.teams(), &TeamState::teamsChanged, this, &PeopleSection::refresh);
    connect(model.people(), &PeopleNotes::orgChartChanged, this, &PeopleSection::refresh);
    refresh();
}

QString PeopleSection::pendingText() const { return m_pending->isVisibleTo(this) ? m_pending->text() : QString(); }

// Joins title and department from the org chart, leaving out whichever is missing or empty:
// "Designer · Product", or just "Product". If neither is there, or the chart has no entry for the
// member, the team role is used, so the line isn't left blank.
QString PeopleSection::secondLine(const Teams::Member &member) const {
    QStringList parts;
    if (const std::optional<OrgChart> &chart = m_model.people()->orgChart())
        if (const std::optional<OrgChart::Member> entry = chart->member(member.email, member.name)) {
            if (entry->title && !entry->title->isEmpty())
                parts << *entry->title;
            if (entry->department && !entry->department->isEmpty())
                parts << *entry->department;
        }
    const QString joined = parts.join(QStringLiteral(" \u00B7 "));
    return joined.isEmpty() ? Teams::title(member.role) : joined;
}

// Member count, invites and the right to manage all come from the open team; without one the rows,
// the Manage action and the invite link are hidden. The rows are refilled at the end because an
// org chart change alters their second line without changing m_order, so the list itself would not
// ask for an update.
void PeopleSection::refresh() {
    const std::optional<Teams::Workspace> team = m_view.team();
    const qsizetype members = team ? qsizetype(team->members.size()) : 0;
    const bool manage = team && Teams::canManage(team->role);
    m_header->setTrailing(members > 0 ? std::optional(QString::number(members)) : std::nullopt);
    if (manage)
        m_header->setAction(tr("Manage"), [this] { m_view.openSettings(); });
    else
        m_header->setAction(std::nullopt);
    m_rowBox->setVisible(team.has_value());
    m_showAll->setText(tr("Show all ") + QString::number(members));
    m_showAll->setVisible(members > peopleShown && !m_expanded);
    m_invite->setVisible(manage);
    const qsizetype pending = team && team->invites ? qsizetype(team->invites->size()) : 0;
    m_pending->setText(counted(pending, tr("invite pending"), tr("invites pending")));
    m_pending->setVisible(pending > 0);
    // The rows' second lines read the org chart.
    for (int r = 0; r < m_rows->rowCount(); ++r)
        static_cast<TeamMemberRow *>(m_rows->widgetForRow(r))->setMember(m_order->member(r));
}

// ---- Org chart ----

OrgSection::OrgSection(AppModel &model, MainNavigation &nav, TeamView &view, QWidget *parent)
    : QWidget(parent), m_model(model), m_view(view), m_header(new HomeSectionHeader(tr("Org chart"), this)),
      m_import(new QWidget(this)) {
    setObjectName(QStringLiteral("orgChart"));
    auto *c = teamColumn(this, 6);
    c->addWidget(m_header);
    m_bars = new QVBoxLayout;
    m_bars->setSpacing(2);
    c->addLayout(m_bars);
    auto *imp = teamColumn(m_import, 6);
    imp->addWidget(mutedLine(
        tr("Import your HR export (Rippling, Gusto, BambooHR) under People to see who reports to whom."), 0, m_import));
    auto *go = new TeamLink(tr("Go to People"), m_import);
    go->setObjectName(QStringLiteral("goToPeople"));
    // The lambda copies this pointer rather than capturing the constructor's reference parameter.
    // The navigation object must outlive the section.
    MainNavigation *navigation = &nav;
    connect(go, &QPushButton::clicked, this, [navigation] { navigation->setSection(MainNavigation::Section::People); });
    imp->addWidget(go, 0, Qt::AlignLeft);
    c->addWidget(m_import);
    connect(model.people(), &PeopleNotes::orgChartChanged, this, &OrgSection::refresh);
    connect(model.teams(), &TeamState::openTeamChanged, this, &OrgSection::refresh);
    refresh();
}

QStringList OrgSection::barTexts() const { return m_texts; }
bool OrgSection::importShown() const { return m_import->isVisibleTo(this); }

// The old bars and texts are cleared before the early return, so that a chart that has been
// removed leaves none of its bars behind. A chart without members still names its source in the
// header but shows the import hint in place of bars.
void OrgSection::refresh() {
    const std::optional<OrgChart> &chart = m_model.people()->orgChart();
    m_header->setTrailing(chart ? std::optional(chart->source) : std::nullopt);
    while (QLayoutItem *item = m_bars->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_texts.clear();
    const std::optional<Teams::Workspace> team = m_view.team();
    // Open is offered when there is a chart or, failing that, at least one team member, so it can
    // appear together with the import hint.
    if (chart || (team && !team->members.empty()))
        m_header->setAction(tr("Open"), [this] { m_view.showOrgChart(); });
    else
        m_header->setAction(std::nullopt);
    const bool bars = chart && !chart->members.empty();
    m_import->setVisible(!bars);
    if (!bars)
        return;
    const auto groups = orgGroups(*chart, orgGroupsShown);
    for (const auto &[name, count] : groups) {
        // The first group's count is the full length of the scale, which relies on orgGroups()
        // returning the largest group first. With counts of 40 and 10, the second bar is a quarter
        // of the first. With no groups the loop body doesn't run, so front() isn't called on an
        // empty list.
        auto *bar = new OrgBarRow(name, count, groups.front().second, this);
        m_bars->addWidget(bar);
        bar->show();
        m_texts << name + u' ' + QString::number(count);
    }
}

// ---- Team glossary ----

GlossarySection::GlossarySection(AppModel &model, TeamView &view, QWidget *parent)
    : QWidget(parent), m_model(model), m_header(new HomeSectionHeader(tr("Team glossary"), this)),
      m_empty(mutedLine(tr("Add the words your team uses (product names, acronyms, customers) and hints use them in "
                           "every member's meetings."),
                        0, this)),
      m_chips(new QWidget(this)), m_flow(new ChipFlow(m_chips, 6)) {
    setObjectName(QStringLiteral("teamGlossary"));
    auto *c = teamColumn(this, 6);
    c->addWidget(m_header);
    c->addWidget(m_empty);
    c->addWidget(m_chips);
    m_header->setAction(tr("Open"), [&view] { view.openGlossary(); });
    KeyedRows<TeamTools::Term> *rows = model.glossary()->termRows();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &GlossarySection::refresh);
    connect(rows, &QAbstractItemModel::modelReset, this, &GlossarySection::refresh);
    // The chips hold copies of the term and its meaning, so an edit in place has to rebuild them
    // just as an added or removed term does.
    connect(rows, &QAbstractItemModel::dataChanged, this, &GlossarySection::refresh);
    refresh();
}

// The children of m_chips include its layout, which the cast filters out. It is a dynamic_cast
// because TeamTermChip has no Q_OBJECT macro, which qobject_cast needs. Children are listed in the
// order they were made, the order in which refresh() adds the chips.
QStringList GlossarySection::chipTexts() const {
    QStringList out;
    for (QObject *o : m_chips->children())
        if (auto *chip = dynamic_cast<TeamTermChip *>(o))
            out << chip->text();
    return out;
}

QStringList GlossarySection::chipHelp() const {
    QStringList out;
    for (QObject *o : m_chips->children())
        if (auto *chip = dynamic_cast<TeamTermChip *>(o))
            out << chip->toolTip();
    return out;
}

bool GlossarySection::emptyShown() const { return m_empty->isVisibleTo(this); }

void GlossarySection::refresh() {
    const std::vector<TeamTools::Term> &terms = m_model.glossary()->termRows()->rows();
    while (QLayoutItem *item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Shows the last chipsShown terms in the list's order. With a cap of 12, 30 terms would start
    // at index 18. The comparison comes first because the sizes are unsigned: 5 minus 12 would
    // wrap to a huge index instead of going below zero.
    const size_t first = terms.size() > size_t(chipsShown) ? terms.size() - size_t(chipsShown) : 0;
    for (size_t i = first; i < terms.size(); ++i) {
        auto *chip = new TeamTermChip(terms[i].term, m_chips);
        chip->setToolTip(terms[i].meaning + u'\n' + tr("Added by ") + terms[i].addedBy.displayName());
        m_flow->addWidget(chip);
        chip->show();
    }
    // Counts every term, not just those with a chip, so the header can give a higher number than
    // there are chips.
    m_header->setTrailing(terms.empty() ? std::nullopt
                                        : std::optional(counted(qint64(terms.size()), tr("term"), tr("terms"))));
    m_empty->setVisible(terms.empty());
    m_chips->setVisible(!terms.empty());
}

// ---- Automations ----

AutomationsSection::AutomationsSection(TeamView &view, TeamPageState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_header(new HomeSectionHeader(tr("Automations"), this)),
      m_empty(mutedLine(tr("Post shared recaps to Slack, or turn action items into Linear or Jira issues, automatically."),
                        0, this)),
      m_lastRun(HomeLook::text(TextStyles::caption(), 2, HomeLook::ink(HomeColor::Muted), this)) {
    setObjectName(QStringLiteral("automations"));
    auto *c = teamColumn(this, 6);
    c->addWidget(m_header);
    c->addWidget(m_empty);
    KeyedRows<TeamTools::Rule> *rules = state.rules();
    // The rows follow the rules model by themselves, up to rulesShown. Only the header, the empty
    // line and the last run are left to refresh(), which rulesChanged calls.
    m_rows = LazyRows::column(
        rules, teamRecordRole, rulesShown,
        [rules](int row, QWidget *parent) -> QWidget * { return new TeamRuleRow(rules->rows()[size_t(row)], parent); },
        [rules](QWidget *w, int row) { static_cast<TeamRuleRow *>(w)->setRule(rules->rows()[size_t(row)]); }, this);
    c->addWidget(m_rows);
    c->addWidget(m_lastRun);
    m_header->setAction(tr("Manage"), [&view] { view.openSettings(); });
    connect(&state, &TeamPageState::rulesChanged, this, &AutomationsSection::refresh);
    refresh();
}

QString AutomationsSection::lastRunText() const { return m_lastRun->isVisibleTo(this) ? m_lastRun->text() : QString(); }
bool AutomationsSection::emptyShown() const { return m_empty->isVisibleTo(this); }

// Reads the whole record, so the header counts enabled rules beyond the rows shown: three rules
// with two enabled give "2 on", and three disabled ones give "0 on". Without a record, or without
// rules, the number is left out and the empty line appears.
void AutomationsSection::refresh() {
    const std::optional<TeamTools::Rules> &record = m_state.rulesRecord();
    const std::vector<TeamTools::Rule> rules = record ? record->rules : std::vector<TeamTools::Rule>{};
    const qint64 on = std::count_if(rules.begin(), rules.end(), [](const TeamTools::Rule &r) { return r.enabled; });
    m_header->setTrailing(rules.empty() ? std::nullopt : std::optional(QString::number(on) + tr(" on")));
    m_empty->setVisible(rules.empty());
    // Guards front() below, which must not be called on an empty list. The first run is taken as
    // the latest, so the record has to keep its runs newest first.
    const bool ran = record && !record->runs.empty();
    m_lastRun->setVisible(ran);
    if (ran) {
        const TeamTools::Run &last = record->runs.front();
        m_lastRun->setText(TeamPageRules::lastRunText(last));
        // The ink is set for both outcomes, because the label is reused: after a failed run in
        // orange, a later successful one must turn it back to muted.
        m_lastRun->setInk(last.ok ? HomeLook::ink(HomeColor::Muted) : HomeLook::ink(NamedColor::Orange));
    }
}

} // namespace doduvadiv::app
