/*
 * Fills one person's page from the model. Model signals and palette changes queue a refresh, while
 * a new person is drawn at once. A refresh first builds the lasting widgets if there are none or
 * the palette changed, then writes the texts into them and makes the org rows, the sources box
 * and, when they differ, the owed tasks again. The strings kept beside the widgets are filled in
 * the same pass, so the text accessors match the page. Replaced widgets are hidden first and
 * deleted once control is back in the event loop.
 */
#include "screens/people/PersonDetail.h"

#include "model/AppModel.h"
#include "model/people/PeopleNotes.h"
#include "model/ask/AskChat.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/navigation/MainNavigation.h"
#include "model/people/PeopleRules.h"
#include "model/settings/ProviderSettings.h"
#include "richtext/MarkdownView.h"
#include "richtext/SelectableText.h"
#include "widgets/GlossaryParts.h"
#include "screens/people/NoteSections.h"
#include "screens/people/OrgRows.h"
#include "widgets/PersonAvatar.h"
#include "widgets/TaskRow.h"
#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include "base/DateStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSet>

#include <algorithm>

namespace doduvadiv::app {

namespace {
// The rows are made once and reused, so this caps the meetings listed but not the number in the
// heading: with 15 shared, it says 15 above 12 rows.
constexpr int meetingRowLimit = 12;

QLabel *label(const QString &text, const QFont &font, NamedColor color, QWidget *parent, bool wrap = true) {
    return CardParts::text(text, font, NamedColors::color(color, parent->palette()), wrap, parent);
}

// Parts of a page not shown yet are hidden explicitly, or showing it shows them.
void showPart(QWidget *part, bool shown, bool fresh) {
    if (fresh)
        part->setVisible(shown);
    else
        CardParts::setShown(part, shown);
}

// A part of the page: its rows one under the other, edge to edge.
QVBoxLayout *rows(int spacing, QWidget *part = nullptr) {
    // Given a part, the layout is installed on it; without one it has no parent until the caller
    // adds it to another layout.
    auto *layout = part ? new QVBoxLayout(part) : new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}
} // namespace

PersonDetail::PersonDetail(AppModel &model, MainNavigation &nav, const Person &person, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(nav), m_person(person) {
    setMaximumWidth(720);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Many changes come in a burst (a look-up's preview, a note, the set): one redraw each turn.
    auto later = [this] {
        // The flag stands from the first signal until refresh() starts, so signals in between add
        // nothing: three in one turn give one queued call.
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        // With the page as the context object, a call still waiting is dropped if the page is
        // deleted first.
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    };
    PeopleNotes *people = model.people();
    connect(people, &PeopleNotes::lookingUpChanged, this, later);
    connect(people, &PeopleNotes::lookupPreviewChanged, this, later);
    connect(people, &PeopleNotes::orgChartChanged, this, later);
    connect(model.memory(), &WorkspaceMemory::personNotesChanged, this, later);
    connect(model.meetings(), &MeetingList::meetingsChanged, this, later);
    connect(model.data(), &WorkspaceData::workItemsChanged, this, later);
    connect(model.askChat(), &AskChat::chattingChanged, this, later);
    connect(model.providers(), &ProviderSettings::providerChanged, this, later);
    connect(model.providers(), &ProviderSettings::keysKnownChanged, this, later);
    // Called directly, not queued, so the widgets that the accessors hand out exist when the
    // constructor returns.
    refresh();
}

void PersonDetail::changeEvent(QEvent *event) {
    // Symbols and boxes are made in the colours of the palette they were made with.
    if (event->type() == QEvent::PaletteChange && m_body) {
        // Set even when a refresh is already queued: that one will see the flag and build anew, so
        // no second call is needed.
        m_remake = true;
        if (!m_refreshQueued) {
            m_refreshQueued = true;
            QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
        }
    }
    QWidget::changeEvent(event);
}

void PersonDetail::setPerson(const Person &person) {
    // An equal person costs nothing. Any other is drawn now rather than queued, so the page does
    // not show the former one for another turn; a refresh queued earlier still runs afterwards and
    // just fills the page again.
    if (person == m_person)
        return;
    m_person = person;
    refresh();
}

// isHidden() tells whether the label itself was hidden, not whether it is on screen, so the role
// is returned even while the page around it is not shown.
QString PersonDetail::roleText() const { return m_role && !m_role->isHidden() ? m_role->text() : QString(); }

void PersonDetail::openMeeting(const QString &id) {
    // Queued, so the click that led here is over before the navigation acts. The id is captured by
    // value because the row's click passes a reference into m_meetingIDs, which a refresh may
    // clear before the call runs.
    QMetaObject::invokeMethod(this, [this, id] { m_nav.openMeeting(id); }, Qt::QueuedConnection);
}

// Replaces every lasting widget, so a pointer taken from an accessor such as askButton() holds
// only until the next build.
void PersonDetail::build() {
    if (m_body) {
        // Deletion waits for the event loop; without hiding it now, the old body would share the
        // column with the new one until then.
        m_body->hide();
        m_body->deleteLater();
    }
    m_remake = false;
    // These parts are children of the old body and go with it, so refresh() must not drop them
    // again. An empty m_owedRows also makes it fill the owed tasks anew, even when the list is the
    // same.
    m_org = nullptr;
    m_sources = nullptr;
    m_owedRows = nullptr;
    m_owedShown.clear();
    m_body = new QWidget(this);
    QVBoxLayout *col = rows(18, m_body);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    m_avatar = new PersonAvatar(m_person, 52, m_body);
    header->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(3);
    m_name = label(QString(), Fonts::system(17, QFont::DemiBold), NamedColor::Label, m_body);
    names->addWidget(m_name);
    m_role = label(QString(), TextStyles::body(), NamedColor::SecondaryLabel, m_body);
    names->addWidget(m_role);
    m_email = label(QString(), TextStyles::callout(), NamedColor::TertiaryLabel, m_body);
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    names->addWidget(m_email);
    header->addLayout(names, 1);
    // Under the name, not beside it: a narrow column keeps the name on one line.
    m_ask = GlossaryParts::smallButton(QString(), QStringLiteral("bubble.left.and.text.bubble.right"), m_body);
    // m_person is read at the click, not when the button is made, so the lasting button asks about
    // whoever the page shows by then.
    connect(m_ask, &QPushButton::clicked, this, [this] {
        if (m_model) {
            m_nav.setSection(MainNavigation::Section::Ask);
            m_model->people()->askAbout(m_person);
        }
    });
    names->addSpacing(4);
    names->addWidget(m_ask, 0, Qt::AlignLeft);
    col->addLayout(header);

    // Empty layouts that hold a place: what refresh() makes later lands here, between the header
    // and the last meeting, with no index to keep.
    m_orgSlot = rows(0);
    col->addLayout(m_orgSlot);
    m_sourcesSlot = rows(0);
    col->addLayout(m_sourcesSlot);

    m_last = new QWidget(m_body);
    QVBoxLayout *last = rows(6, m_last);
    last->addWidget(label(tr("Last time"), TextStyles::headline(), NamedColor::Label, m_last));
    m_lastLine = label(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, m_last);
    last->addWidget(m_lastLine);
    m_summary = new SelectableText(TextStyles::body(), m_last);
    last->addWidget(m_summary);
    col->addWidget(m_last);

    m_owedBox = new QWidget(m_body);
    QVBoxLayout *owed = rows(6, m_owedBox);
    m_owedHeading = label(QString(), TextStyles::headline(), NamedColor::Label, m_owedBox);
    owed->addWidget(m_owedHeading);
    col->addWidget(m_owedBox);

    auto *meetings = new QVBoxLayout;
    meetings->setSpacing(6);
    m_meetingsLabel = label(QString(), TextStyles::headline(), NamedColor::Label, m_body);
    meetings->addWidget(m_meetingsLabel);
    m_noMeetings = label(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, m_body);
    meetings->addWidget(m_noMeetings);
    m_meetingButtons.clear();
    for (int i = 0; i < meetingRowLimit; ++i) {
        auto *row = new QPushButton(m_body);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(8);
        h->addWidget(CardParts::symbol(QStringLiteral("rectangle.stack"), 12,
                                       NamedColors::color(NamedColor::SecondaryLabel, palette()), row));
        // Cut short in a narrow column, the whole title its tooltip; presses fall through to the row.
        QLabel *title = CardParts::line(QString(), TextStyles::body(), NamedColors::color(NamedColor::Label, palette()), row);
        h->addWidget(title, 1);
        auto *date = label(QString(), TextStyles::body(), NamedColor::SecondaryLabel, row, false);
        date->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(date);
        // A push button sizes itself by its own text and icon and ignores a layout placed inside
        // it, so the height is set by hand: a font 17 high gives a row of at least 23.
        row->setMinimumHeight(QFontMetrics(title->font()).height() + 6);
        // The row knows only its position and looks the id up at the click, so one connection
        // serves whichever person is shown. The check covers a position beyond the current list.
        connect(row, &QPushButton::clicked, this, [this, i] {
            if (i < m_meetingIDs.size())
                openMeeting(m_meetingIDs[i]);
        });
        row->hide();
        meetings->addWidget(row);
        m_meetingButtons.push_back({row, title, date});
    }
    col->addLayout(meetings);
    col->addStretch(1);
    m_column->addWidget(m_body);
}

void PersonDetail::refresh() {
    // Cleared before anything else, so a change that arrives during this pass can queue another
    // one.
    m_refreshQueued = false;
    if (!m_model)
        return;
    // Taken before build(), which sets m_body and clears m_remake; the rest of the pass still has
    // to know that the widgets are new.
    const bool fresh = !m_body || m_remake;
    if (fresh)
        build();
    // Emptied here because the code below only adds to them when there is something to tell;
    // otherwise the former person's tasks and meetings would remain.
    m_owed.clear();
    m_meetingRows.clear();
    m_lastTime.clear();
    PeopleNotes *people = m_model->people();
    const QDateTime now = m_model->now();
    const std::optional<PersonNote> note = people->note(m_person);
    std::optional<OrgChart::Member> member;
    if (people->orgChart())
        member = people->orgChart()->member(m_person.email, m_person.name);

    m_avatar->setPerson(m_person);
    m_name->setText(m_person.name);
    const std::optional<QString> role = PeopleRules::roleLine(note, member);
    m_role->setText(role.value_or(QString()));
    showPart(m_role, role.has_value(), fresh);
    m_email->setText(m_person.email.value_or(QString()));
    showPart(m_email, m_person.email.has_value(), fresh);
    m_ask->setText(tr("Ask about %1").arg(m_person.firstName()));
    // Off while a chat is running; chattingChanged queues the refresh that turns it on again.
    m_ask->setEnabled(!m_model->askChat()->chatting());

    // The chart's rows and the sources box differ in shape from person to person: made again.
    // Later, not now: a click in the old ones may be what brought the next person.
    auto drop = [](QWidget *part) {
        if (part) {
            part->hide();
            part->deleteLater();
        }
    };
    drop(m_org);
    m_org = nullptr;
    if (people->orgChart() && member) {
        m_org = new OrgRows(*people->orgChart(), *member, *m_model, m_body);
        m_orgSlot->addWidget(m_org);
    }
    drop(m_sources);
    m_sources = sourcesBox(m_body);
    m_sourcesSlot->addWidget(m_sources);

    // Shared meetings, newest first as the model keeps them.
    std::vector<const MeetingRecord *> shared;
    if (!m_person.meetingIDs.isEmpty()) {
        // The set folds repeated ids together, so its size is the most that can be found: with two
        // ids, the walk ends at the second hit. An id without a meeting is left out, and then the
        // whole list is read. The pointers collected must stay good until the end of this pass, so
        // nothing in it may change the meetings.
        const QSet<QString> ids(m_person.meetingIDs.cbegin(), m_person.meetingIDs.cend());
        for (const MeetingRecord &m : m_model->meetings()->meetings())
            if (ids.contains(m.id) && (shared.push_back(&m), shared.size() == size_t(ids.size())))
                break;
    }
    // Newest first, whatever order the list was filled in.
    std::stable_sort(shared.begin(), shared.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt > b->startedAt; });
    if (!shared.empty()) {
        const MeetingRecord &last = *shared.front();
        m_lastTime = last.displayTitle() + QStringLiteral(" \u00B7 ") + DateStyle::relativeNamed(last.startedAt, now);
        m_lastLine->setText(m_lastTime);
        // Without a summary the widget keeps its former text but is hidden, and m_lastTime stays
        // at the title and time.
        const bool summary = last.summary && !last.summary->summary.isEmpty();
        if (summary) {
            m_summary->setText(last.summary->summary);
            m_lastTime += QLatin1Char('\n') + last.summary->summary;
        }
        showPart(m_summary, summary, fresh);
    }
    showPart(m_last, !shared.empty(), fresh);

    // Copies, unlike the meetings above, since the list is kept in m_owedShown for comparison at
    // the next refresh.
    std::vector<WorkItem> owed;
    if (!m_person.openTaskIDs.isEmpty()) {
        const QSet<QString> ids(m_person.openTaskIDs.cbegin(), m_person.openTaskIDs.cend());
        for (const WorkItem &t : m_model->data()->workItems())
            if (ids.contains(t.id))
                owed.push_back(t);
    }
    owed = WorkItem::ordered(owed);
    // Set outside the comparison below: two people can have equal task lists and still differ in
    // name.
    m_owedHeading->setText(tr("You owe %1").arg(m_person.firstName()));
    // The rows are remade only when a task or the order differs from what was last drawn, or when
    // build() left none. After a build with nothing owed this still makes an empty widget, inside
    // a box that is then hidden.
    if (owed != m_owedShown || !m_owedRows) {
        drop(m_owedRows);
        m_owedRows = new QWidget(m_owedBox);
        QVBoxLayout *list = rows(6, m_owedRows);
        // The tasks page's own row: status, due date, meeting and actions work here too.
        for (const WorkItem &t : owed)
            list->addWidget(new TaskRow(*m_model, m_nav, t, true, m_owedRows));
        m_owedBox->layout()->addWidget(m_owedRows);
        m_owedShown = owed;
    }
    for (const WorkItem &t : owed)
        m_owed << t.title;
    showPart(m_owedBox, !owed.empty(), fresh);

    showMeetings(shared, fresh);
    if (fresh)
        m_body->show(); // now, not a turn later: the page never shows empty
}

void PersonDetail::showMeetings(const std::vector<const MeetingRecord *> &shared, bool fresh) {
    m_meetingsHeading = tr("Meetings together · %1").arg(QString::number(shared.size()));
    m_meetingsLabel->setText(m_meetingsHeading);
    m_noMeetings->setText(tr("No meetings with %1 yet.").arg(m_person.firstName()));
    showPart(m_noMeetings, shared.empty(), fresh);
    // The ids are added in step with the rows, so position i means the same meeting in both. With
    // 3 shared, rows 0 to 2 are filled and 3 to 11 are hidden with whatever text they had.
    m_meetingIDs.clear();
    for (size_t i = 0; i < m_meetingButtons.size(); ++i) {
        const MeetingButton &row = m_meetingButtons[i];
        if (i < shared.size()) {
            const MeetingRecord &m = *shared[i];
            row.title->setText(m.displayTitle());
            row.date->setText(DateStyle::abbreviated(m.startedAt));
            m_meetingIDs << m.id;
            m_meetingRows << m.displayTitle();
        }
        showPart(row.button, i < shared.size(), fresh);
    }
}

QWidget *PersonDetail::sourcesBox(QWidget *parent) {
    auto *box = new TintedPanel(NamedColor::Label, 0.04, parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(8);
    PeopleNotes *people = m_model->people();
    const std::optional<PersonNote> note = people->note(m_person);
    // Both pointed into the box that refresh() has just dropped, so they are cleared before the
    // cases below set them, if they do. While a look-up runs there is no button, and m_lookUp
    // stays null.
    m_lookUp = nullptr;
    m_sections = nullptr;
    m_lookingUp = people->lookingUp().contains(m_person.id);
    auto *header = new QHBoxLayout;
    header->addWidget(label(tr("From your sources"), TextStyles::headline(), NamedColor::Label, box), 1);
    if (m_lookingUp) {
        header->addWidget(label(QStringLiteral("\u25CC"), TextStyles::caption(), NamedColor::SecondaryLabel, box, false));
        header->addWidget(label(tr("Looking up\u2026"), TextStyles::caption(), NamedColor::SecondaryLabel, box, false));
    } else {
        m_lookUp = GlossaryParts::smallButton(note ? tr("Refresh") : tr("Look up"), QStringLiteral("magnifyingglass"), box);
        // Changes of provider and of the known keys both queue a refresh, so this follows the
        // settings while the page is open.
        m_lookUp->setEnabled(m_model->providers()->isConfigured());
        m_lookUp->setToolTip(tr("Search your connected sources for their role, team and what you share. Read-only."));
        connect(m_lookUp, &QPushButton::clicked, this, [this] {
            if (m_model)
                m_model->people()->lookUp(m_person);
        });
        header->addWidget(m_lookUp);
    }
    col->addLayout(header);

    auto markdown = [&](const QString &text) {
        auto *view = new MarkdownView(box);
        view->setScale(0.95);
        view->setSoftBreaks(true);
        view->setMarkdown(text);
        col->addWidget(view);
    };
    const QString preview = people->lookupPreview().value(m_person.id);
    m_sourcesText.clear();
    // A running look-up's preview takes the place of the note. Until there is a preview the old
    // note stays, or just the header line if there is no note. The invitation is for a person with
    // neither a note nor a running look-up.
    if (m_lookingUp && !preview.isEmpty()) {
        markdown(preview);
        m_sourcesText = preview;
    } else if (!note) {
        if (!m_lookingUp) {
            m_sourcesText = tr("Look %1 up to see their role, what they work on and the threads you share.")
                                .arg(m_person.firstName());
            col->addWidget(label(m_sourcesText, TextStyles::callout(), NamedColor::SecondaryLabel, box));
        }
    } else {
        // A note that yields no sections is shown whole as Markdown instead, and m_sections stays
        // null.
        const std::vector<PersonNote::Section> sections = note->sections();
        if (!sections.empty()) {
            m_sections = new NoteSections(sections, box);
            col->addWidget(m_sections);
        } else {
            markdown(note->about);
        }
        const QString gathered = tr("Gathered %1").arg(DateStyle::relativeNamed(note->gatheredAt, m_model->now()));
        col->addWidget(label(gathered, TextStyles::caption(), NamedColor::TertiaryLabel, box));
        // The full text of the note goes in whichever way it was drawn, so sourcesText() does not
        // depend on the sections.
        m_sourcesText = note->about + QLatin1Char('\n') + gathered;
    }
    return box;
}

} // namespace doduvadiv::app
