/*
 * Shows one meeting's briefing with its attendees, slides control, ready check and footer, and
 * follows the model while open. Every signal connected in the constructor ends in refresh(), which
 * first renews m_current from the stored briefing, asks BriefingRules what applies and then shows,
 * hides and fills the widgets. The results kept in m_slides and m_ready tell the sheet what it
 * offers until the next refresh. Actions that leave the sheet copy what they need, close it and
 * only then call the model. The static follow() opens and closes the sheet to match the briefing
 * id held by the model.
 */
#include "screens/briefings/BriefingSheet.h"

#include "model/AppModel.h"
#include "model/settings/AppSettings.h"
#include "model/briefings/Briefings.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/meetings/WorkspaceData.h"
#include "model/prep/PrepPractice.h"
#include "model/settings/ProviderSettings.h"
#include "model/workspace/WorkspaceItems.h"
#include "richtext/MarkdownView.h"
#include "widgets/GlossaryParts.h"
#include "widgets/MeetingParts.h"
#include "widgets/PersonChip.h"
#include "widgets/CardParts.h"
#include "widgets/FlowLayout.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include "base/DateStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace doduvadiv::app {

namespace {
// A still glyph, not an animation. Its colour is read once from the parent's palette, so a later
// palette change has to recolour it.
QLabel *busy(QWidget *parent) {
    return CardParts::text(QStringLiteral("\u25CC"), TextStyles::caption(),
                           NamedColors::color(NamedColor::SecondaryLabel, parent->palette()), false, parent);
}
} // namespace

// Builds the widgets with their fixed texts and leaves the rest to the refresh() at the end. The
// model is held through a QPointer, as the dialog may outlive it.
BriefingSheet::BriefingSheet(AppModel &model, const MeetingBriefing &briefing, QWidget *parent)
    : QDialog(parent), m_model(&model), m_given(briefing), m_current(briefing) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(briefing.title);
    // With a fixed size the scroll area takes what the other rows leave, so showing or hiding a
    // row changes the height of the text and not that of the sheet.
    setFixedSize(720, 720);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());

    auto *header = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_title = CardParts::text(QString(), Fonts::system(17, QFont::DemiBold), NamedColors::color(NamedColor::Label, palette()),
                              true, this);
    m_start = CardParts::text(QString(), TextStyles::body(), secondary, false, this);
    names->addWidget(m_title);
    names->addWidget(m_start);
    header->addLayout(names, 1);
    auto *done = new QPushButton(tr("Done"), this);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done, 0, Qt::AlignTop);
    column->addLayout(header);

    m_chipBox = new QWidget(this);
    // Becomes the layout of m_chipBox; refreshChips() reaches it from there.
    new FlowLayout(m_chipBox, 6);
    column->addWidget(m_chipBox);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    m_picker = new QWidget(this);
    auto *picker = new QHBoxLayout(m_picker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(0);
    m_points = new QPushButton(tr("Talking points"), m_picker);
    m_summary = new QPushButton(tr("Summary"), m_picker);
    for (QPushButton *b : {m_points, m_summary}) {
        b->setCheckable(true);
        b->setFont(TextStyles::callout());
        picker->addWidget(b);
    }
    // The buttons share no group, so clicking the checked one unchecks it. The refresh in
    // setShowSummary() puts both check marks right again.
    connect(m_points, &QPushButton::clicked, this, [this] { setShowSummary(false); });
    connect(m_summary, &QPushButton::clicked, this, [this] { setShowSummary(true); });
    controls->addWidget(m_picker);
    controls->addStretch(1);
    m_presenting = new QCheckBox(tr("I'm presenting"), this);
    m_presenting->setFont(TextStyles::caption());
    m_presenting->setToolTip(tr("Presenters get a short slide deck made from the talking points. Meetings you organize "
                                "count as presenting."));
    // Connected to clicked and not to toggled: refresh() sets the check mark from code, which
    // emits toggled and would lead back into this handler.
    connect(m_presenting, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model)
            m_model->briefings()->setPresenting(m_current.id, on);
        // Sets the box to what isPresenting() answers now, whether or not the call above changed
        // anything.
        refresh();
    });
    controls->addWidget(m_presenting);
    m_slidesBusy = busy(this);
    m_slidesBusy->setToolTip(tr("Making your slides\u2026"));
    controls->addWidget(m_slidesBusy);
    m_slidesButton = new QPushButton(this);
    m_slidesButton->setFont(TextStyles::callout());
    m_slidesButton->setIcon(Symbols::icon(QStringLiteral("rectangle.on.rectangle"),
                                          NamedColors::color(NamedColor::Label, palette())));
    // One button does two jobs. What a click means is read from m_slides, set by the last
    // refresh() together with the button's text, so the label and the action agree.
    connect(m_slidesButton, &QPushButton::clicked, this, [this] {
        if (m_slides == BriefingRules::Slides::Open)
            openSlides();
        else if (m_slides == BriefingRules::Slides::Make && m_model)
            m_model->briefings()->writeSlides(m_current.id);
    });
    controls->addWidget(m_slidesButton);
    column->addLayout(controls);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::WindowText, CardParts::withAlpha(NamedColors::color(NamedColor::Label, palette()), 0.1));
    divider->setPalette(dp);
    column->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A scroll bar that came and went would change the width and wrap the text anew when switching
    // between a short and a long one.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_body = new MarkdownView(scroll);
    m_body->setSoftBreaks(true);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);

    m_readyBox = new MeetingParts::TintedBox(10, this);
    auto *ready = new QHBoxLayout(m_readyBox);
    ready->setContentsMargins(12, 12, 12, 12);
    ready->setSpacing(10);
    ready->addWidget(CardParts::symbol(QStringLiteral("graduationcap"), 18,
                                       NamedColors::color(NamedColor::Accent, palette()), m_readyBox));
    auto *readyText = new QVBoxLayout;
    readyText->setSpacing(1);
    m_readyTitle = CardParts::text(QString(), TextStyles::callout(QFont::DemiBold),
                                   NamedColors::color(NamedColor::Label, palette()), false, m_readyBox);
    m_readySubtitle = CardParts::text(QString(), TextStyles::caption(), secondary, false, m_readyBox);
    readyText->addWidget(m_readyTitle);
    readyText->addWidget(m_readySubtitle);
    ready->addLayout(readyText, 1);
    m_readyBusy = busy(m_readyBox);
    ready->addWidget(m_readyBusy);
    m_readyButton = new QPushButton(m_readyBox);
    connect(m_readyButton, &QPushButton::clicked, this, &BriefingSheet::checkReady);
    ready->addWidget(m_readyButton);
    column->addWidget(m_readyBox);

    auto *footer = new QHBoxLayout;
    m_footerBusy = busy(this);
    footer->addWidget(m_footerBusy);
    m_footer = CardParts::text(QString(), TextStyles::caption(), secondary, true, this);
    // Room for two lines and two pixels more: a line spacing of 14 gives 30. A long list of
    // sources therefore cannot take height from the body.
    m_footer->setMaximumHeight(m_footer->fontMetrics().lineSpacing() * 2 + 2);
    footer->addWidget(m_footer, 1);
    m_rewrite = new QPushButton(tr("Rewrite"), this);
    m_rewrite->setIcon(Symbols::icon(QStringLiteral("arrow.clockwise"), NamedColors::color(NamedColor::Label, palette())));
    m_prep = new QPushButton(tr("Prep in Ask"), this);
    // Looks the meeting up at the click, since it may have left the calendar's list after the
    // button was shown.
    connect(m_rewrite, &QPushButton::clicked, this, [this] {
        if (const auto event = upcoming(); event && m_model)
            m_model->briefings()->writeBriefing(*event, false);
    });
    // The meeting and the model are taken before accept(); after it the handler uses only these
    // locals, as the sheet may be on its way out.
    connect(m_prep, &QPushButton::clicked, this, [this] {
        const auto event = upcoming();
        QPointer<AppModel> model = m_model;
        accept();
        if (event && model)
            model->calendar()->prep(*event);
    });
    footer->addWidget(m_rewrite);
    footer->addWidget(m_prep);
    column->addLayout(footer);

    // The signals only say that something changed; refresh() reads all of it again. The archive
    // decides whether a deck can be opened, the practice signals feed the ready check, and the
    // provider decides whether slides can be made.
    connect(model.briefings(), &Briefings::briefingsChanged, this, &BriefingSheet::refresh);
    connect(model.briefings(), &Briefings::workChanged, this, &BriefingSheet::refresh);
    connect(model.calendar(), &AppModelCalendar::upcomingChanged, this, &BriefingSheet::refresh);
    connect(model.data(), &WorkspaceData::archiveChanged, this, &BriefingSheet::refresh);
    connect(model.practice(), &PrepPractice::writingPrepQuizChanged, this, &BriefingSheet::refresh);
    connect(model.practice(), &PrepPractice::quizHistoryChanged, this, &BriefingSheet::refresh);
    connect(model.settings(), &AppSettings::presentingOverridesChanged, this, &BriefingSheet::refresh);
    connect(model.providers(), &ProviderSettings::providerChanged, this, &BriefingSheet::refresh);
    refresh();
}

// Refreshes even when the value is the same, because a click may have changed a button's check
// mark.
void BriefingSheet::setShowSummary(bool summary) {
    m_showSummary = summary;
    refresh();
}

// A briefing without talking points shows its summary text whatever m_showSummary says.
QString BriefingSheet::bodyMarkdown() const {
    if (m_current.talkingPoints && !m_showSummary)
        return *m_current.talkingPoints;
    return m_current.text;
}

// Asks for the picker's own hidden flag. isVisible() would also be false while the sheet itself is
// not on screen.
bool BriefingSheet::pickerShown() const { return !m_picker->isHidden(); }

QList<PersonChip *> BriefingSheet::chips() const { return m_chipBox->findChildren<PersonChip *>(); }

QString BriefingSheet::footerText() const { return m_footer->text(); }

// Matches by id or through isFor(), so a meeting listed under another id can still be found. The
// first match in calendar order is returned as a copy; nothing is returned once the model is gone.
std::optional<UpcomingMeeting> BriefingSheet::upcoming() const {
    if (!m_model)
        return std::nullopt;
    for (const UpcomingMeeting &event : m_model->calendar()->upcoming())
        if (event.id == m_current.id || m_current.isFor(event))
            return event;
    return std::nullopt;
}

void BriefingSheet::openSlides() {
    if (!m_model || !m_current.deckID)
        return;
    // Model and deck id are copied because m_current belongs to the sheet, which may not last
    // beyond its closing.
    QPointer<AppModel> model = m_model;
    const QString deck = *m_current.deckID;
    // Closes before the deck opens: a window-modal sheet would block the window it belongs to. For
    // a sheet opened by follow(), this also clears the id being shown.
    accept();
    if (!model)
        return;
    model->workspaceItems()->openArchiveItem(deck);
    model->mainWindow().show(std::nullopt);
}

void BriefingSheet::checkReady() {
    if (!m_model)
        return;
    QPointer<AppModel> model = m_model;
    // The id the sheet was opened with, the same one refresh() uses to ask for the quiz being
    // written and the last round.
    const QString id = m_given.id;
    accept();
    if (model)
        model->practice()->checkReady(id);
}

// Chips are rebuilt only when the filtered list differs from the last one, as refresh() runs for
// many changes that do not touch the attendees. Without a model the list is empty, so the loop
// that dereferences m_model does not run.
void BriefingSheet::refreshChips() {
    const QStringList attendees = m_model ? BriefingRules::chipAttendees(m_current.attendees, m_model->data()->profile())
                                          : QStringList();
    // Comes before the comparison: with no attendees on the first call, both lists are empty and
    // the early return would leave the empty box showing.
    CardParts::setShown(m_chipBox, !attendees.isEmpty());
    if (attendees == m_chipAttendees)
        return;
    m_chipAttendees = attendees;
    // Deletion waits for the event loop, so a chip whose own event led here stays valid until its
    // handler has returned.
    for (PersonChip *chip : chips())
        chip->deleteLater();
    for (const QString &a : attendees)
        m_chipBox->layout()->addWidget(new PersonChip(*m_model, a, m_chipBox));
}

// Order matters: refreshChips(), bodyMarkdown() and upcoming() all read m_current, so it is
// renewed before any of them is called.
void BriefingSheet::refresh() {
    if (!m_model)
        return;
    Briefings *briefings = m_model->briefings();
    // Always looked up by the id from the opening. When the stored briefing is gone, the sheet
    // goes back to the copy it was given.
    m_current = briefings->briefing(m_given.id).value_or(m_given);
    const QDateTime now = m_model->now();
    m_title->setText(m_current.title);
    m_start->setText(tr("%1 \u00B7 starts %2")
                         .arg(DateStyle::shortTime(m_current.start),
                              DateStyle::relativeNamed(m_current.start, now)));
    refreshChips();
    const bool points = m_current.talkingPoints.has_value();
    CardParts::setShown(m_picker, points);
    m_points->setChecked(!m_showSummary);
    m_summary->setChecked(m_showSummary);
    m_body->setMarkdown(bodyMarkdown());

    const bool presenting = briefings->isPresenting(m_current.id);
    m_presenting->setChecked(presenting);
    const std::vector<ArchiveItem> &archive = m_model->data()->archive();
    // A deck id alone is not enough, since the deck may no longer be in the archive. In that case
    // the rules below can offer to make slides instead of opening them.
    const bool deck = m_current.deckID && std::any_of(archive.begin(), archive.end(), [&](const ArchiveItem &a) {
                          return a.id == *m_current.deckID;
                      });
    // Kept in a member for the button's click handler.
    m_slides = BriefingRules::slidesControl(briefings->writingSlides().contains(m_current.id), deck, points, presenting);
    CardParts::setShown(m_slidesBusy, m_slides == BriefingRules::Slides::Writing);
    CardParts::setShown(m_slidesButton, m_slides == BriefingRules::Slides::Open || m_slides == BriefingRules::Slides::Make);
    if (m_slides == BriefingRules::Slides::Open) {
        m_slidesButton->setText(tr("Slides"));
        m_slidesButton->setToolTip(tr("Open the slide deck made from these talking points"));
        m_slidesButton->setEnabled(true);
    } else if (m_slides == BriefingRules::Slides::Make) {
        m_slidesButton->setText(tr("Make slides"));
        m_slidesButton->setToolTip(QString());
        // Without a configured provider the button stays visible but disabled. The Open branch
        // enables it again, since opening a deck does not ask for a provider.
        m_slidesButton->setEnabled(m_model->providers()->isConfigured());
    }

    PrepPractice *practice = m_model->practice();
    // The questions come from the current briefing, while the writing state and the last round are
    // asked with the id from the opening.
    m_ready = BriefingRules::readyCheck(m_current.quiz, practice->writingPrepQuiz().contains(m_given.id),
                                        practice->lastPrep(m_given.id));
    CardParts::setShown(m_readyBox, m_ready.has_value());
    if (m_ready) {
        m_readyTitle->setText(m_ready->title);
        m_readySubtitle->setText(m_ready->subtitle);
        // An empty button text means the questions are still being written, so the busy mark takes
        // the button's place; one of the two is shown, not both.
        CardParts::setShown(m_readyBusy, m_ready->button.isEmpty());
        CardParts::setShown(m_readyButton, !m_ready->button.isEmpty());
        m_readyButton->setText(m_ready->button);
    }

    const bool refining = briefings->refiningBriefing().contains(m_current.id);
    CardParts::setShown(m_footerBusy, refining);
    QPalette fp = m_footer->palette();
    // The text is stronger while work is going on and fainter for the provenance line.
    fp.setColor(QPalette::WindowText,
                NamedColors::color(refining ? NamedColor::SecondaryLabel : NamedColor::TertiaryLabel, palette()));
    m_footer->setPalette(fp);
    // While refining, the footer names the work. Otherwise it gives the age of the talking points,
    // or of the briefing when they have no time of their own.
    m_footer->setText(refining ? BriefingRules::refining(points)
                               : BriefingRules::provenance(DateStyle::relativeNamed(
                                                               m_current.talkingPointsAt.value_or(m_current.createdAt), now),
                                                           m_current.sources));
    // Rewrite and Prep both need a calendar meeting to act on, so they disappear once none
    // matches.
    const auto event = upcoming();
    CardParts::setShown(m_rewrite, event.has_value());
    CardParts::setShown(m_prep, event.has_value());
    // Writing is recorded under the meeting's id and refining under the briefing's. The two can
    // differ after a match through isFor(), so each set is asked with its own.
    if (event)
        m_rewrite->setEnabled(!briefings->writingBriefing().contains(event->id) &&
                              !briefings->refiningBriefing().contains(m_current.id));
}

// Many colours are set once in the constructor and refresh() does not renew them. The recolouring
// needs the palette they came from as well as the new one, so m_shownPalette is replaced only
// afterwards.
void BriefingSheet::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange) {
        GlossaryParts::recolour(this, m_shownPalette, palette());
        m_shownPalette = palette();
    }
    QDialog::changeEvent(event);
}

// Brings the host's sheet in line with the model and can be called after any change. Without an
// id, or when this is not the place for it, an open sheet is closed; a sheet already open is left
// as it is; otherwise a new one is opened over the host's window.
void BriefingSheet::follow(AppModel &model, QPointer<QDialog> &sheet, QWidget *host, bool here) {
    Briefings *briefings = model.briefings();
    const std::optional<QString> &id = briefings->showingBriefing();
    if (!id || !here) {
        if (sheet)
            sheet->close();
        return;
    }
    if (sheet)
        return;
    // An identifier without a briefing shows an empty sheet the user closes.
    if (const auto briefing = briefings->briefing(*id))
        sheet = new BriefingSheet(model, *briefing, host->window());
    else
        sheet = new QDialog(host->window());
    sheet->setWindowModality(Qt::WindowModal);
    // Nobody deletes the sheet by hand: it goes once closed, and the QPointer passed in must be
    // tested before use.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The host can outlive the model, so the handler holds it weakly and tests it.
    QPointer<AppModel> owner = &model;
    // `sheet` is the host's member and the host is the connection's context.
    connect(sheet, &QDialog::finished, host, [owner, &sheet] {
        sheet = nullptr; // it goes; the next identifier opens a new one
        // When the sheet closes because the id was already cleared, there is nothing to reset.
        // When the user closes it, the id is cleared here, or the next follow() would open the
        // sheet again.
        if (owner && owner->briefings()->showingBriefing())
            owner->briefings()->setShowingBriefing(std::nullopt);
    });
    // Returns at once, unlike exec(), so the caller goes on and the result arrives through
    // finished.
    sheet->open();
}

} // namespace doduvadiv::app
