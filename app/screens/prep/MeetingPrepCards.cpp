/*
 * Shows the upcoming meetings as cards, each with a mark, its texts and the buttons that fit its
 * state. Model signals and a minute timer all start one zero-interval timer, whose timeout
 * refreshes the list. The list matches cards to meetings by id, and setEvent() makes a kept card
 * redraw itself. PrepReadiness decides what is said and offered, and the card turns that into
 * widgets. Presses go to the model, except the start of a prep quiz, which is passed up as
 * beginPrep().
 */
#include "screens/prep/MeetingPrepCards.h"

#include "screens/prep/ScoreRing.h"
#include "widgets/SetupParts.h"

#include "model/AppModel.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardSurface.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// Shared by the box and the ring inside it, so the texts start at the same place whether a card
// has a ring or the calendar symbol.
constexpr int prepMarkSize = 46;

NamedColor toneColor(PrepReadiness::Tone tone) {
    // There is no default case, so a compiler can warn when a tone is added; Secondary leaves the
    // switch for the return below.
    switch (tone) {
    case PrepReadiness::Tone::Orange:
        return NamedColor::Orange;
    case PrepReadiness::Tone::Green:
        return NamedColor::Green;
    case PrepReadiness::Tone::Secondary:
        break;
    }
    return NamedColor::SecondaryLabel;
}
} // namespace

// ---- one card ---------------------------------------------------------------

MeetingPrepCard::MeetingPrepCard(AppModel &model, const UpcomingMeeting &event, QWidget *parent)
    : QWidget(parent), m_model(&model), m_event(event) {
    // Set once: setEvent() does not rename the card, so it should be given the same meeting again,
    // as MeetingPrepCards::refresh() does by looking cards up by id.
    setObjectName(QStringLiteral("prepCard:") + event.id);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    m_markBox = new QWidget(this);
    m_markBox->setFixedSize(prepMarkSize, prepMarkSize);
    auto *markLayout = new QVBoxLayout(m_markBox);
    markLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_markBox, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new ToneLabel(QString(), TextStyles::headline(), NamedColor::Label, this);
    // The label would otherwise guess the format, and a title that looks like HTML would be drawn
    // as rich text instead of as typed.
    m_title->setTextFormat(Qt::PlainText);
    // One line: a long title is cut, not wrapped.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_byline = new ToneLabel(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, this);
    m_byline->setTextFormat(Qt::PlainText);
    m_readiness = new ToneLabel(QString(), TextStyles::caption(), NamedColor::SecondaryLabel, this);
    m_readiness->setTextFormat(Qt::PlainText);
    m_readiness->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_byline);
    texts->addWidget(m_readiness);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    row->addLayout(m_actions);
    refresh();
}

void MeetingPrepCard::setEvent(const UpcomingMeeting &event) {
    m_event = event;
    // Redraws even for an equal event: the list relies on this to bring other changes, such as a
    // finished briefing, to the card.
    refresh();
}

QString MeetingPrepCard::title() const { return m_title->text(); }
QString MeetingPrepCard::byline() const { return m_byline->text(); }
QString MeetingPrepCard::readiness() const { return m_readiness->text(); }
// Null while the mark is the calendar symbol, since the cast then fails.
ScoreRing *MeetingPrepCard::ring() const { return qobject_cast<ScoreRing *>(m_mark.data()); }

// Names the action row from left to right: a button by its text, and a button without text or a
// spinner by its tooltip.
QStringList MeetingPrepCard::actions() const {
    QStringList out;
    for (int i = 0; i < m_actions->count(); ++i)
        if (QWidget *w = m_actions->itemAt(i)->widget()) {
            auto *b = qobject_cast<QPushButton *>(w);
            out << (b && !b->text().isEmpty() ? b->text() : w->toolTip());
        }
    return out;
}

// The slides button has no text, so it is found by its whole tooltip or by its accessible name.
// Spinners are not buttons and are passed over; null means no match.
QPushButton *MeetingPrepCard::button(const QString &text) const {
    for (int i = 0; i < m_actions->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(m_actions->itemAt(i)->widget()))
            if (b->text() == text || (b->text().isEmpty() && b->toolTip() == text) || b->accessibleName() == text)
                return b;
    return nullptr;
}

void MeetingPrepCard::clearActions() {
    // A button may be the one whose press led here: it goes once the press is over.
    while (QLayoutItem *item = m_actions->takeAt(0)) {
        // Taking an item out of the layout leaves its widget a child of the card, so both have to
        // go: the item at once, the widget later.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (m_mark) {
        // Out of the layout now, so the new mark gets the whole box although the old one lives
        // until the event loop runs.
        m_markBox->layout()->removeWidget(m_mark);
        m_mark->hide();
        m_mark->deleteLater();
    }
}

QPushButton *MeetingPrepCard::addButton(const QString &text, bool prominent) {
    auto *b = new QPushButton(text, this);
    if (prominent)
        SetupParts::makeProminent(b);
    m_actions->addWidget(b, 0, Qt::AlignVCenter);
    return b;
}

void MeetingPrepCard::addSpinner(const QString &tip) {
    auto *spinner = new BusyIndicator(14, this);
    spinner->setToolTip(tip);
    m_actions->addWidget(spinner, 0, Qt::AlignVCenter);
}

void MeetingPrepCard::refresh() {
    if (!m_model)
        return;
    AppModel &model = *m_model;
    const std::optional<MeetingBriefing> briefing = model.briefings()->briefing(m_event.id);
    const std::optional<Quiz::Round> last = PrepReadiness::lastRound(
        [&model](const QString &id) { return model.practice()->lastPrep(id); }, m_event, briefing);
    const PrepReadiness::State state = MeetingPrepCards::state(model);

    clearActions();
    if (last) {
        m_mark = new ScoreRing(int(last->percent()), prepMarkSize, m_markBox);
        m_markBox->layout()->addWidget(m_mark);
    } else {
        auto *symbol = new QLabel(m_markBox);
        m_mark = symbol;
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setPixmap(Symbols::pixmap(QStringLiteral("calendar"), 22,
                                          NamedColors::color(NamedColor::SecondaryLabel, palette()), devicePixelRatioF()));
        m_markBox->layout()->addWidget(symbol);
    }
    m_title->setText(m_event.title);
    m_byline->setText(PrepReadiness::byline(m_event, model.now(), model.calendar()->zone()));
    m_readiness->setText(
        PrepReadiness::readiness(briefing, last, m_event, state, model.briefings()->isPresenting(m_event.id)));
    m_tone = PrepReadiness::tone(last);
    m_readiness->setTone(toneColor(m_tone));

    const PrepReadiness::Controls c = PrepReadiness::controls(briefing, last, m_event, state);
    // The slots hold a guarded pointer and do nothing once the model is gone. Having the card as
    // context also ends the connections with the card.
    QPointer<AppModel> weak(&model);
    switch (c.lead) {
    case PrepReadiness::Controls::Lead::WritingBriefing:
        addSpinner(tr("Writing the briefing…"));
        // Without a finished briefing there are no slides or quiz to offer, so the spinner stands
        // alone; the case below returns for the same reason.
        return;
    case PrepReadiness::Controls::Lead::BriefMe: {
        QPushButton *brief = addButton(tr("Brief me"), true);
        connect(brief, &QPushButton::clicked, this, [this, weak] {
            if (weak)
                weak->briefings()->writeBriefing(m_event, false);
        });
        return;
    }
    case PrepReadiness::Controls::Lead::Briefing:
        break;
    }
    // Only Lead::Briefing gets this far, so controls() must return it only when there is a
    // briefing. The copy lets the slots below keep it after this pass.
    const MeetingBriefing b = *briefing;
    if (c.slides == PrepReadiness::Controls::Slides::Open) {
        QPushButton *slides = addButton(QString(), false);
        slides->setIcon(Symbols::icon(QStringLiteral("rectangle.on.rectangle"),
                                      NamedColors::color(NamedColor::Label, palette())));
        slides->setAccessibleName(tr("Slides"));
        slides->setToolTip(tr("Open the slides made from the talking points"));
        // deckID is read without a check, so Slides::Open must imply that it is set. On a press
        // the focus is set before the archive is shown, so the request is already in place when it
        // comes up.
        connect(slides, &QPushButton::clicked, this, [weak, deck = *b.deckID] {
            if (!weak)
                return;
            weak->workspaceItems()->setArchiveFocus(deck);
            weak->mainWindow().showArchive();
        });
    } else if (c.slides == PrepReadiness::Controls::Slides::Writing) {
        addSpinner(tr("Making your slides…"));
    }
    QPushButton *open = addButton(c.briefingLabel, false);
    connect(open, &QPushButton::clicked, this, [weak, id = b.id] {
        if (weak)
            weak->briefings()->setShowingBriefing(id);
    });
    switch (c.quiz) {
    case PrepReadiness::Controls::Quiz::Begin: {
        QPushButton *begin = addButton(c.quizLabel, true);
        // The briefing is captured by value, so the quiz begins with the one this button was made
        // for.
        connect(begin, &QPushButton::clicked, this, [this, b] { Q_EMIT beginPrep(b); });
        break;
    }
    case PrepReadiness::Controls::Quiz::Writing:
        addSpinner(tr("Writing the prep quiz…"));
        break;
    case PrepReadiness::Controls::Quiz::Write: {
        QPushButton *write = addButton(c.quizLabel, false);
        write->setEnabled(c.quizEnabled);
        connect(write, &QPushButton::clicked, this, [weak, b] {
            if (weak)
                weak->practice()->writePrepQuiz(b);
        });
        break;
    }
    }
}

void MeetingPrepCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintCardSurface(painter, QRectF(rect()), palette());
}

void MeetingPrepCard::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The symbol and the slides icon are drawn in colours taken when they are made, so a new
    // palette means making them again.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

// ---- the list ---------------------------------------------------------------

MeetingPrepCards::MeetingPrepCards(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    setObjectName(QStringLiteral("meetingPrepCards"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_heading = new QLabel(tr("Get ready for your meetings"), this);
    m_heading->setFont(TextStyles::headline());
    column->addWidget(m_heading);
    m_list = new QVBoxLayout;
    m_list->setSpacing(10);
    column->addLayout(m_list);
    column->addStretch(1);

    // Several of these change together: one redraw per turn of the loop.
    auto *coalesce = new QTimer(this);
    coalesce->setSingleShot(true);
    coalesce->setInterval(0);
    connect(coalesce, &QTimer::timeout, this, &MeetingPrepCards::refresh);
    // Starting a running timer only restarts it, so ten signals in one turn still end in a single
    // refresh.
    auto soon = [coalesce] { coalesce->start(); };
    connect(model.calendar(), &AppModelCalendar::upcomingChanged, this, soon);
    connect(model.briefings(), &Briefings::briefingsChanged, this, soon);
    connect(model.briefings(), &Briefings::workChanged, this, soon);
    connect(model.practice(), &PrepPractice::quizHistoryChanged, this, soon);
    connect(model.practice(), &PrepPractice::writingPrepQuizChanged, this, soon);
    connect(model.data(), &WorkspaceData::archiveChanged, this, soon);
    connect(model.settings(), &AppSettings::briefMeBeforeChanged, this, soon);
    connect(model.settings(), &AppSettings::presentingOverridesChanged, this, soon);
    connect(model.providers(), &ProviderSettings::keyPresenceChanged, this, soon);
    connect(model.providers(), &ProviderSettings::providerChanged, this, soon);
    // Meetings end and starts draw nearer while the page is open.
    auto *minute = new QTimer(this);
    minute->setInterval(std::chrono::minutes(1));
    connect(minute, &QTimer::timeout, this, soon);
    minute->start();
    refresh();
}

// Gathers into plain values what PrepReadiness needs to know of the model. It is static, so a card
// can take the state without knowing its list.
PrepReadiness::State MeetingPrepCards::state(const AppModel &model) {
    PrepReadiness::State s;
    s.writingBriefing = model.briefings()->writingBriefing();
    s.refiningBriefing = model.briefings()->refiningBriefing();
    s.writingSlides = model.briefings()->writingSlides();
    s.writingPrepQuiz = model.practice()->writingPrepQuiz();
    for (const ArchiveItem &item : model.data()->archive())
        s.archive.insert(item.id);
    s.briefMeBefore = model.settings()->briefMeBefore();
    s.configured = model.providers()->isConfigured();
    return s;
}

QStringList MeetingPrepCards::meetingIDs() const {
    QStringList out;
    for (MeetingPrepCard *c : m_cards)
        out << c->event().id;
    return out;
}

MeetingPrepCard *MeetingPrepCards::card(const QString &meetingID) const {
    for (MeetingPrepCard *c : m_cards)
        if (c->event().id == meetingID)
            return c;
    return nullptr;
}

void MeetingPrepCards::refresh() {
    if (!m_model)
        return;
    const std::vector<UpcomingMeeting> listed = PrepReadiness::upcoming(m_model->calendar()->upcoming(), m_model->now());
    // Cards are kept by meeting: one still listed is redrawn in its new place.
    QList<MeetingPrepCard *> kept;
    for (const UpcomingMeeting &m : listed) {
        // card() searches m_cards, which shrinks as cards are claimed, so what remains after the
        // loop belongs to meetings no longer listed. With cards A, B and C and the meetings B and
        // D, B is kept, D is made, and A and C go.
        MeetingPrepCard *c = card(m.id);
        if (c) {
            m_cards.removeOne(c);
            c->setEvent(m);
        } else {
            // A new card fills itself in its constructor, so it needs no setEvent().
            c = new MeetingPrepCard(*m_model, m, this);
            connect(c, &MeetingPrepCard::beginPrep, this, &MeetingPrepCards::beginPrep);
        }
        kept << c;
    }
    for (MeetingPrepCard *gone : std::as_const(m_cards)) {
        m_list->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_cards = kept;
    for (int i = 0; i < m_cards.size(); ++i) {
        // Positions before i are already right, so moving each card to i in turn gives the listed
        // order: B, A becomes A, B in the first step. Removing a card from the layout does not
        // delete it, and for a new card it does nothing.
        m_list->removeWidget(m_cards[i]);
        m_list->insertWidget(i, m_cards[i]);
    }
    // No meeting, no heading: the list takes no space.
    if (m_cards.isEmpty()) {
        hide();
        // Remembers that the list hid itself. The exchange below reads and clears the flag, so
        // show() only undoes this hide(), and a list hidden from outside stays hidden when
        // meetings appear.
        m_selfHidden = true;
    } else if (std::exchange(m_selfHidden, false)) {
        show();
    }
}

} // namespace doduvadiv::app
