/*
 * Shows one meeting's briefing in a dialog and keeps it current while it is open. The constructor,
 * the switch between talking points and summary, and the signals of the briefings and the calendar
 * all end in refresh(), the one place that fills the widgets. It looks up the stored briefing by
 * the id the sheet was opened with and puts it in m_current, which bodyMarkdown() and upcoming()
 * then read, so that step has to come first.
 */
#include "screens/briefing/BriefingSheet.h"

#include "model/AppModel.h"
#include "richtext/MarkdownView.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include "base/DateStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace doduvadiv::app {

// Both copies start as the briefing passed in, so current() has a value from the start. The model
// is held through a QPointer because the dialog may outlive it; later uses test it first.
BriefingSheet::BriefingSheet(AppModel &model, const MeetingBriefing &briefing, QWidget *parent)
    : QDialog(parent), m_model(&model), m_given(briefing), m_current(briefing) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(briefing.title);
    resize(720, 720);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_title = new QLabel(this);
    // Titles are shown literally, even when they contain something that looks like markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(17, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_start = new QLabel(this);
    m_start->setTextFormat(Qt::PlainText);
    names->addWidget(m_title);
    names->addWidget(m_start);
    header->addLayout(names, 1);
    auto *done = new QPushButton(tr("Done"), this);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done, 0, Qt::AlignTop);
    column->addLayout(header);

    m_picker = new QWidget(this);
    auto *picker = new QHBoxLayout(m_picker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(0);
    m_points = new QPushButton(tr("Talking points"), m_picker);
    m_summary = new QPushButton(tr("Summary"), m_picker);
    for (QPushButton *b : {m_points, m_summary}) {
        b->setCheckable(true);
        picker->addWidget(b);
    }
    picker->addStretch(1);
    // The two buttons are in no group, so a click on the checked one unchecks it. setShowSummary()
    // always refreshes, which sets both check marks again from m_showSummary.
    connect(m_points, &QPushButton::clicked, this, [this] { setShowSummary(false); });
    connect(m_summary, &QPushButton::clicked, this, [this] { setShowSummary(true); });
    column->addWidget(m_picker);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new MarkdownView(scroll);
    m_body->setSoftBreaks(true);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout;
    m_footer = new QLabel(this);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(true);
    m_footer->setFont(TextStyles::caption());
    footer->addWidget(m_footer, 1);
    m_rewrite = new QPushButton(tr("Rewrite"), this);
    m_prep = new QPushButton(tr("Prep in Ask"), this);
    connect(m_rewrite, &QPushButton::clicked, this, [this] {
        // The meeting is looked up at the click, as the calendar may have moved on since the
        // button was shown.
        if (const auto event = upcoming(); event && m_model)
            m_model->briefings()->writeBriefing(*event, false);
    });
    connect(m_prep, &QPushButton::clicked, this, [this] {
        // Meeting and model are copied before accept(), and only these locals are used afterwards,
        // so the handler does not depend on what closing does to the sheet.
        const auto event = upcoming();
        QPointer<AppModel> model = m_model;
        accept();
        if (event && model)
            model->calendar()->prep(*event);
    });
    footer->addWidget(m_rewrite);
    footer->addWidget(m_prep);
    column->addLayout(footer);

    connect(model.briefings(), &Briefings::briefingsChanged, this, &BriefingSheet::refresh);
    connect(model.briefings(), &Briefings::workChanged, this, &BriefingSheet::refresh);
    connect(model.calendar(), &AppModelCalendar::upcomingChanged, this, &BriefingSheet::refresh);
    refresh();
}

void BriefingSheet::setShowSummary(bool summary) {
    m_showSummary = summary;
    refresh();
}

// Without talking points the summary text is shown, even while m_showSummary is false.
QString BriefingSheet::bodyMarkdown() const {
    if (m_current.talkingPoints && !m_showSummary)
        return *m_current.talkingPoints;
    return m_current.text;
}

// The first meeting in calendar order that has the briefing's id, or that isFor() accepts, wins.
// Empty when none matches or the model is gone; Rewrite and Prep depend on this.
std::optional<UpcomingMeeting> BriefingSheet::upcoming() const {
    if (!m_model)
        return std::nullopt;
    for (const UpcomingMeeting &event : m_model->calendar()->upcoming())
        if (event.id == m_current.id || m_current.isFor(event))
            return event;
    return std::nullopt;
}

void BriefingSheet::refresh() {
    if (!m_model)
        return;
    m_current = m_model->briefings()->briefing(m_given.id).value_or(m_given);
    const QDateTime now = m_model->now();
    m_title->setText(m_current.title);
    m_start->setText(tr("%1 \u00B7 starts %2")
                         .arg(QLocale().toString(m_current.start.toLocalTime().time(), QLocale::ShortFormat),
                              DateStyle::relativeNamed(m_current.start, now)));
    // Starts from the label's own palette, so only the text colour changes.
    QPalette secondary = m_start->palette();
    secondary.setColor(QPalette::WindowText, NamedColors::color(NamedColor::SecondaryLabel, palette()));
    m_start->setPalette(secondary);
    m_picker->setVisible(m_current.talkingPoints.has_value());
    m_points->setChecked(!m_showSummary);
    m_summary->setChecked(m_showSummary);
    m_body->setMarkdown(bodyMarkdown());
    const Briefings *briefings = m_model->briefings();
    // Work in progress comes before the provenance line, which would describe the text about to be
    // replaced.
    if (briefings->refiningBriefing().contains(m_current.id)) {
        m_footer->setText(m_current.talkingPoints
                              ? tr("Updating your talking points: the meeting or its context changed\u2026")
                              : tr("Writing your talking points from your memory and sources\u2026"));
    } else {
        // The age is that of the talking points when they have a time, otherwise that of the
        // briefing.
        const QString when = DateStyle::relativeNamed(m_current.talkingPointsAt.value_or(m_current.createdAt), now);
        // An empty list counts as no sources. Of ten sources the first eight are named.
        if (m_current.sources && !m_current.sources->isEmpty())
            m_footer->setText(tr("Written %1 from %2.").arg(when, QLocale().createSeparatedList(m_current.sources->mid(0, 8))));
        else
            m_footer->setText(tr("Written %1 from your meetings, tasks and sources.").arg(when));
    }
    const auto event = upcoming();
    m_rewrite->setVisible(event.has_value());
    m_prep->setVisible(event.has_value());
    // The two sets are asked with different ids, the meeting's and the briefing's, which can
    // differ when upcoming() matched through isFor().
    if (event)
        m_rewrite->setEnabled(!briefings->writingBriefing().contains(event->id) &&
                              !briefings->refiningBriefing().contains(m_current.id));
}

} // namespace doduvadiv::app
