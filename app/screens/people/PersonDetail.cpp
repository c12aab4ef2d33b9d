#include "screens/people/PersonDetail.h"

#include "model/AppModel.h"
#include "model/aftercall/PeopleNotes.h"
#include "model/ask/AskChat.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/navigation/MainNavigation.h"
#include "model/people/PeopleRules.h"
#include "model/settings/ProviderSettings.h"
#include "richtext/MarkdownView.h"
#include "richtext/SelectableText.h"
#include "screens/glossary/GlossaryParts.h"
#include "screens/people/NoteSections.h"
#include "screens/people/OrgRows.h"
#include "screens/people/PersonAvatar.h"
#include "screens/tasks/TaskRow.h"
#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include "base/DateStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <algorithm>

namespace doduvadiv::app {

namespace {
constexpr int meetingRowLimit = 12;

QLabel *label(const QString &text, const QFont &font, NamedColor color, QWidget *parent, bool wrap = true) {
    return CardParts::text(text, font, NamedColors::color(color, parent->palette()), wrap, parent);
}
} // namespace

PersonDetail::PersonDetail(AppModel &model, MainNavigation &nav, const Person &person, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(nav), m_person(person) {
    setMaximumWidth(720);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Many changes come in a burst (a look-up's preview, a note, the set): one redraw each turn.
    auto later = [this] {
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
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
    refresh();
}

void PersonDetail::changeEvent(QEvent *event) {
    // Symbols and boxes are made in the colours of the palette they were made with.
    if (event->type() == QEvent::PaletteChange && !m_refreshQueued) {
        m_refreshQueued = true;
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    }
    QWidget::changeEvent(event);
}

void PersonDetail::setPerson(const Person &person) {
    if (person == m_person)
        return;
    m_person = person;
    refresh();
}

QString PersonDetail::roleText() const { return m_role && !m_role->isHidden() ? m_role->text() : QString(); }

void PersonDetail::openMeeting(const QString &id) {
    QMetaObject::invokeMethod(this, [this, id] { m_nav.openMeeting(id); }, Qt::QueuedConnection);
}

void PersonDetail::refresh() {
    m_refreshQueued = false;
    if (!m_model)
        return;
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_role = nullptr;
    m_ask = m_lookUp = nullptr;
    m_org = nullptr;
    m_sections = nullptr;
    m_owed.clear();
    m_meetingRows.clear();
    m_lastTime.clear();
    m_body = new QWidget(this);
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(18);
    PeopleNotes *people = m_model->people();
    const QDateTime now = m_model->now();
    const std::optional<PersonNote> note = people->note(m_person);
    std::optional<OrgChart::Member> member;
    if (people->orgChart())
        member = people->orgChart()->member(m_person.email, m_person.name);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new PersonAvatar(m_person, 52, m_body), 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(3);
    names->addWidget(label(m_person.name, Fonts::system(17, QFont::DemiBold), NamedColor::Label, m_body));
    const std::optional<QString> role = PeopleRules::roleLine(note, member);
    m_role = label(role.value_or(QString()), TextStyles::body(), NamedColor::SecondaryLabel, m_body);
    m_role->setVisible(role.has_value());
    names->addWidget(m_role);
    if (m_person.email) {
        auto *email = label(*m_person.email, TextStyles::callout(), NamedColor::TertiaryLabel, m_body);
        email->setTextInteractionFlags(Qt::TextSelectableByMouse);
        names->addWidget(email);
    }
    header->addLayout(names, 1);
    m_ask = GlossaryParts::smallButton(tr("Ask about %1").arg(m_person.firstName()),
                                       QStringLiteral("bubble.left.and.text.bubble.right"), m_body);
    m_ask->setEnabled(!m_model->askChat()->chatting());
    connect(m_ask, &QPushButton::clicked, this, [this] {
        if (m_model) {
            m_nav.setSection(MainNavigation::Section::Ask);
            m_model->people()->askAbout(m_person);
        }
    });
    header->addWidget(m_ask, 0, Qt::AlignVCenter);
    col->addLayout(header);

    if (people->orgChart() && member) {
        m_org = new OrgRows(*people->orgChart(), *member, *m_model, m_body);
        col->addWidget(m_org);
    }
    col->addWidget(sourcesBox(m_body));

    // Shared meetings, newest first as the model keeps them.
    std::vector<const MeetingRecord *> shared;
    for (const MeetingRecord &m : m_model->meetings()->meetings())
        if (m_person.meetingIDs.contains(m.id))
            shared.push_back(&m);
    // Newest first, whatever order the list was filled in.
    std::stable_sort(shared.begin(), shared.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt > b->startedAt; });
    if (!shared.empty()) {
        const MeetingRecord &last = *shared.front();
        auto *box = new QVBoxLayout;
        box->setSpacing(6);
        box->addWidget(label(tr("Last time"), TextStyles::headline(), NamedColor::Label, m_body));
        m_lastTime = last.displayTitle() + QStringLiteral(" \u00B7 ") + DateStyle::relativeNamed(last.startedAt, now);
        box->addWidget(label(m_lastTime, TextStyles::callout(), NamedColor::SecondaryLabel, m_body));
        if (last.summary && !last.summary->summary.isEmpty()) {
            auto *summary = new SelectableText(TextStyles::body(), m_body);
            summary->setText(last.summary->summary);
            box->addWidget(summary);
            m_lastTime += QLatin1Char('\n') + last.summary->summary;
        }
        col->addLayout(box);
    }

    std::vector<WorkItem> owed;
    for (const WorkItem &t : m_model->data()->workItems())
        if (m_person.openTaskIDs.contains(t.id))
            owed.push_back(t);
    if (!owed.empty()) {
        auto *box = new QVBoxLayout;
        box->setSpacing(6);
        box->addWidget(label(tr("You owe %1").arg(m_person.firstName()), TextStyles::headline(), NamedColor::Label, m_body));
        for (const WorkItem &t : WorkItem::ordered(owed)) {
            // The tasks page's own row: status, due date, meeting and actions work here too.
            box->addWidget(new TaskRow(*m_model, m_nav, t, true, m_body));
            m_owed << t.title;
        }
        col->addLayout(box);
    }

    auto *meetings = new QVBoxLayout;
    meetings->setSpacing(6);
    m_meetingsHeading = tr("Meetings together · %1").arg(QString::number(shared.size()));
    meetings->addWidget(label(m_meetingsHeading, TextStyles::headline(), NamedColor::Label, m_body));
    for (size_t i = 0; i < shared.size() && int(i) < meetingRowLimit; ++i) {
        const MeetingRecord &m = *shared[i];
        auto *row = new QPushButton(m_body);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(8);
        h->addWidget(CardParts::symbol(QStringLiteral("rectangle.stack"), 12,
                                       NamedColors::color(NamedColor::SecondaryLabel, palette()), row));
        auto *title = label(m.displayTitle(), TextStyles::body(), NamedColor::Label, row, false);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(title, 1);
        auto *date = label(DateStyle::abbreviated(m.startedAt), TextStyles::body(),
                           NamedColor::SecondaryLabel, row, false);
        date->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(date);
        row->setMinimumHeight(title->sizeHint().height() + 6);
        const QString id = m.id;
        connect(row, &QPushButton::clicked, this, [this, id] { openMeeting(id); });
        meetings->addWidget(row);
        m_meetingRows << m.displayTitle();
    }
    col->addLayout(meetings);
    col->addStretch(1);
    m_column->addWidget(m_body);
    m_body->show(); // now, not a turn later: the page never shows empty
}

QWidget *PersonDetail::sourcesBox(QWidget *parent) {
    auto *box = new TintedPanel(NamedColor::Label, 0.04, parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(8);
    PeopleNotes *people = m_model->people();
    const std::optional<PersonNote> note = people->note(m_person);
    m_lookingUp = people->lookingUp().contains(m_person.id);
    auto *header = new QHBoxLayout;
    header->addWidget(label(tr("From your sources"), TextStyles::headline(), NamedColor::Label, box, false));
    header->addStretch(1);
    if (m_lookingUp) {
        header->addWidget(label(QStringLiteral("\u25CC"), TextStyles::caption(), NamedColor::SecondaryLabel, box, false));
        header->addWidget(label(tr("Looking up\u2026"), TextStyles::caption(), NamedColor::SecondaryLabel, box, false));
    } else {
        m_lookUp = GlossaryParts::smallButton(note ? tr("Refresh") : tr("Look up"), QStringLiteral("magnifyingglass"), box);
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
        const std::vector<PersonNote::Section> sections = note->sections();
        if (!sections.empty()) {
            m_sections = new NoteSections(sections, box);
            col->addWidget(m_sections);
        } else {
            markdown(note->about);
        }
        const QString gathered = tr("Gathered %1").arg(DateStyle::relativeNamed(note->gatheredAt, m_model->now()));
        col->addWidget(label(gathered, TextStyles::caption(), NamedColor::TertiaryLabel, box));
        m_sourcesText = note->about + QLatin1Char('\n') + gathered;
    }
    return box;
}

} // namespace doduvadiv::app
