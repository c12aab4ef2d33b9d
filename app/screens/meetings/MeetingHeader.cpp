/*
 * Lays one meeting out as a column of rows and throws those rows away at the next setMeeting, so a
 * widget pointer from an accessor holds only until then. The error label and its text are the
 * exception: clear() spares them, and setMeeting puts the label back at the bottom. Button clicks
 * carry values copied while the rows were built and go to the app model, while moveTo works on the
 * stored copy of the meeting. Title, facts, people and topics are read back from the live widgets
 * and are empty before the first setMeeting.
 */
#include "screens/meetings/MeetingHeader.h"

#include "model/team/SharedRecaps.h"

#include "base/DateStyle.h"
#include "model/AppModel.h"
#include "model/meetings/Format.h"
#include "model/meetings/MeetingRules.h"
#include "model/workspace/LocalWorkspaces.h"
#include "records/SampleMeeting.h"
#include "widgets/MeetingParts.h"
#include "widgets/PersonChip.h"
#include "widgets/SpacePicker.h"
#include "widgets/Chip.h"
#include "widgets/FlowLayout.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {


// Makes the error label alone; it joins the column in setMeeting, after the other rows. QLabel
// draws plain text in the WindowText role, so that is the palette entry turned red.
MeetingHeader::MeetingHeader(AppModel &model, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_screens(screens) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    m_error = MeetingParts::plain(QString(), TextStyles::caption(), this);
    m_error->setWordWrap(true);
    QPalette p = m_error->palette();
    p.setColor(QPalette::WindowText, NamedColors::color(NamedColor::Red, palette()));
    m_error->setPalette(p);
    m_error->hide();
}

// Empties the column for a rebuild. The error label is taken out first, because the loop deletes
// the widget of whatever item is left.
void MeetingHeader::clear() {
    m_column->removeWidget(m_error);
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // A rebuild can start inside the click handler of one of these widgets. deleteLater keeps
        // the button alive until control is back in the event loop.
        if (QWidget *w = item->widget())
            w->deleteLater();
        // takeAt hands the item over to the caller. The spacing below the suggestion has no
        // widget, so this delete is all it needs.
        delete item;
    }
    // Several of these are set again only under a condition, such as a suggestion or a list of
    // topics. Without the reset the accessors would return pointers to deleted widgets.
    m_suggestion = nullptr;
    m_keepHere = m_move = m_ask = m_share = nullptr;
    m_space = nullptr;
    m_title = nullptr;
    m_facts.clear();
    m_people = m_topics = nullptr;
}

// Rebuilds the rows from top to bottom, in the order they are added to the column. Once the model
// is gone it returns before clear(), so the old rows stay.
void MeetingHeader::setMeeting(const MeetingRecord &meeting) {
    if (!m_model)
        return;
    clear();
    // The workspace menu and moveTo run long after this call, when the caller's reference may be
    // gone, so they read this copy.
    m_meeting = meeting;
    const bool sample = SampleMeeting::isSample(meeting);
    const QColor accent = NamedColors::color(NamedColor::Accent, palette());
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());

    // Workspace suggestion, when it names a workspace that still exists.
    if (meeting.suggestedWorkspace) {
        const QList<LocalWorkspace> all = LocalWorkspaces::all();
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const LocalWorkspace &w) { return w.id == *meeting.suggestedWorkspace; });
        if (it != all.end()) {
            m_suggestion = new MeetingParts::TintedBox(10, this);
            auto *row = new QHBoxLayout(m_suggestion);
            row->setContentsMargins(12, 12, 12, 12);
            row->setSpacing(10);
            auto *icon = new QLabel(m_suggestion);
            icon->setPixmap(Symbols::pixmap(QStringLiteral("arrow.right.square"), 14, accent, devicePixelRatioF()));
            row->addWidget(icon);
            QLabel *text = MeetingParts::plain(QStringLiteral("This call sounds like it belongs in ") + it->name +
                                                   QStringLiteral(": its people and terms are from there."),
                                               TextStyles::callout(), m_suggestion);
            text->setWordWrap(true);
            row->addWidget(text, 1);
            m_keepHere = new QPushButton(QStringLiteral("Keep Here"), m_suggestion);
            m_move = new QPushButton(QStringLiteral("Move to ") + MeetingParts::menuText(it->name), m_suggestion);
            m_move->setDefault(true);
            row->addWidget(m_keepHere);
            row->addWidget(m_move);
            const QString id = meeting.id;
            connect(m_keepHere, &QPushButton::clicked, this, [this, id] {
                if (m_model)
                    m_model->placement()->keepHere(id);
            });
            // The id is copied into the handler because `it` points into the local list, which
            // ends with this block.
            connect(m_move, &QPushButton::clicked, this, [this, ws = it->id] { moveTo(ws); });
            m_column->addWidget(m_suggestion);
            m_column->addSpacing(8);
        }
    }

    // Title and actions.
    auto *titleRow = new QWidget(this);
    auto *tr = new QHBoxLayout(titleRow);
    tr->setContentsMargins(0, 0, 0, 0);
    m_title = MeetingParts::plain(meeting.displayTitle().left(1000), Fonts::system(24, QFont::Bold), titleRow);
    m_title->setWordWrap(true);
    // Ignored leaves the label's own width out of the layout, so a long title wraps in the space
    // it gets instead of forcing the header wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tr->addWidget(m_title, 1);
    m_ask = new QPushButton(Symbols::icon(QStringLiteral("bubble.left.and.text.bubble.right"), palette().color(QPalette::ButtonText)),
                            QStringLiteral("Ask about this meeting"), titleRow);
    tr->addWidget(m_ask, 0, Qt::AlignTop);
    connect(m_ask, &QPushButton::clicked, this, [this, id = meeting.id] {
        if (m_model)
            m_model->askChat()->askAbout(id);
    });
    m_share = new QPushButton(titleRow);
    tr->addWidget(m_share, 0, Qt::AlignTop);
    // Personal meetings open the sheet too: it offers to make them work meetings.
    m_share->setToolTip(meeting.personal.value_or(false)
                            ? QStringLiteral("Personal meetings stay on your computer; open to make it a work meeting "
                                             "and share it")
                            : QStringLiteral("Share the recap with your workspace or through a link"));
    auto showShared = [this, id = meeting.id] {
        const bool shared = m_model && m_model->shares()->share(id).has_value();
        m_share->setText(shared ? QStringLiteral("Shared") : QStringLiteral("Share"));
        m_share->setIcon(Symbols::icon(shared ? QStringLiteral("person.2.fill") : QStringLiteral("square.and.arrow.up"),
                                       palette().color(QPalette::ButtonText)));
    };
    // The signal reports later changes only, so the first text and icon are set by hand.
    showShared();
    // The button is the context object, so the connection ends with it and rebuilds do not pile up
    // handlers.
    connect(m_model->shares(), &SharedRecaps::mySharesChanged, m_share, showShared);
    // Captures the whole meeting by value: the sheet gets it as it was when this header was built.
    connect(m_share, &QPushButton::clicked, this, [this, meeting] {
        if (m_model)
            m_screens.shareRecap(m_screens, *m_model, meeting, this);
    });
    m_column->addWidget(titleRow);

    // Facts.
    auto *facts = new QWidget(this);
    auto *fr = new FlowLayout(facts, 8);
    auto chip = [&](const QString &text, const QString &symbol) {
        auto *c = new Chip(text.left(200), secondary, symbol, facts);
        c->show(); // a hidden item counts as empty when the flow measures
        fr->addWidget(c);
        // Kept in the order shown, which is the order factTexts returns.
        m_facts << c;
    };
    chip(DateStyle::abbreviatedWithTime(meeting.startedAt), QStringLiteral("calendar"));
    // The length is worked out against the present time once per rebuild; the chip does not tick
    // in between.
    chip(Format::duration(MeetingRules::length(meeting, m_model->now())), QStringLiteral("clock"));
    if (!sample)
        chip(meeting.app, Format::appSymbol(meeting.app));
    const auto space = m_model->workspaceItems()->space(meeting.spaceID);
    m_space = new SpacePicker(m_model, meeting.id, space, facts);
    m_space->show();
    // The picker fills its spaces first; the other workspaces follow.
    QMenu *menu = m_space->menu();
    // Runs at each opening, so workspaces added or removed since the last rebuild are taken into
    // account.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        if (!m_model || !m_meeting)
            return;
        if (SampleMeeting::isSample(*m_meeting))
            return;
        const QString active = LocalWorkspaces::active().id;
        QList<LocalWorkspace> others;
        for (const LocalWorkspace &w : LocalWorkspaces::all())
            if (w.id != active)
                others << w;
        // The active workspace was left out above, so when it is the only one neither the
        // separator nor an empty submenu appears.
        if (others.isEmpty())
            return;
        menu->addSeparator();
        QMenu *sub = menu->addMenu(QStringLiteral("Move to Workspace"));
        for (const LocalWorkspace &w : others)
            connect(sub->addAction(MeetingParts::menuText(w.name)), &QAction::triggered, this, [this, id = w.id] { moveTo(id); });
    });
    fr->addWidget(m_space);
    m_facts << m_space;
    if (!sample && meeting.endReason)
        chip(*meeting.endReason, QStringLiteral("stop.circle"));
    m_column->addWidget(facts);

    // People other than the user and groups.
    const QStringList people = MeetingRules::visibleAttendees(meeting.attendees, m_model->data()->profile());
    if (!people.isEmpty()) {
        m_people = new QWidget(this);
        auto *flow = new FlowLayout(m_people, 6);
        for (const QString &p : people) {
            auto *c = new PersonChip(*m_model, p, m_people);
            // The chip can be found by the attendee's string as stored, whatever display name it
            // shows.
            c->setObjectName(p);
            c->show();
            flow->addWidget(c);
        }
        m_column->addWidget(m_people);
    }
    // Topics of the recap.
    if (meeting.summary && !meeting.summary->topics.isEmpty()) {
        m_topics = new QWidget(this);
        auto *flow = new FlowLayout(m_topics, 6);
        for (const QString &t : meeting.summary->topics) {
            // Line breaks become spaces to keep the chip on one line: "a\nb" reads "a b". The
            // length stays the same, so the cut at 200 is unaffected.
            auto *c = new Chip(QString(t).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(200), accent, QStringLiteral("tag"), m_topics);
            c->show();
            flow->addWidget(c);
        }
        m_column->addWidget(m_topics);
    }
    m_column->addWidget(m_error);
    // A reason stored by moveTo outlives the rebuild and shows again; it stays until another
    // moveTo finds its workspace.
    m_error->setVisible(!m_errorText.isEmpty());
}

// Looks the workspace up afresh, since it may have gone after the button or menu was built. An
// unknown id changes nothing, not even an earlier error.
void MeetingHeader::moveTo(const QString &workspaceID) {
    if (!m_model || !m_meeting)
        return;
    for (const LocalWorkspace &w : LocalWorkspaces::all())
        if (w.id == workspaceID) {
            // The result is empty on success and holds the reason otherwise, so a successful move
            // also wipes the last error.
            const std::optional<QString> problem = m_model->placement()->move(m_meeting->id, w);
            m_errorText = problem.value_or(QString());
            m_error->setText(m_errorText);
            m_error->setVisible(problem.has_value());
            return;
        }
}

QString MeetingHeader::titleText() const { return m_title ? m_title->text() : QString(); }

// Chips and tool buttons have different text accessors, hence the two casts; a widget of another
// kind would be left out.
QStringList MeetingHeader::factTexts() const {
    QStringList out;
    for (QWidget *w : m_facts) {
        if (auto *c = qobject_cast<Chip *>(w))
            out << c->text();
        else if (auto *b = qobject_cast<QToolButton *>(w))
            out << b->text();
    }
    return out;
}

QStringList MeetingHeader::peopleTexts() const {
    QStringList out;
    for (PersonChip *c : personChips())
        out << c->displayName();
    return out;
}

// m_people is null when no attendee is left to show, which gives an empty list here and in
// peopleTexts.
QList<PersonChip *> MeetingHeader::personChips() const {
    return m_people ? m_people->findChildren<PersonChip *>() : QList<PersonChip *>();
}

QStringList MeetingHeader::topicTexts() const {
    QStringList out;
    if (m_topics)
        for (Chip *c : m_topics->findChildren<Chip *>())
            out << c->text();
    return out;
}

QMenu *MeetingHeader::spaceMenu() const {
    if (!m_space)
        return nullptr;
    // Sends the signal by hand so that the handlers filling the menu run without opening it on
    // screen.
    Q_EMIT m_space->menu()->aboutToShow();
    return m_space->menu();
}

QString MeetingHeader::errorText() const { return m_errorText; }

} // namespace doduvadiv::app
