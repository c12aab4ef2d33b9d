/*
 * Builds the settings for listening, answers, the minimized panel, calendars and what happens
 * before and after meetings. The plain switches go through bind(), which ties a check box to a
 * getter, a setter and a change signal of AppSettings. The silence stepper, the hint threshold and
 * the notifications warning each have a show method that redraws them from the stored values,
 * called once while building and again on their signals. The values themselves stay in
 * AppSettings, so a change made elsewhere reaches the page the same way as one made here.
 */
#include "screens/settings/MeetingsTab.h"

#include "screens/settings/CalendarSettings.h"
#include "screens/settings/SettingsView.h"

#include "model/AppModel.h"
#include "model/briefings/AppNotifications.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace doduvadiv::app {

namespace {
// These labels are also how toggle() finds a check box, so no two boxes on the page should share
// one.
const QString autoDetectLabel = QStringLiteral("Start automatically when a call uses the mic");
const QString transcribeMicLabel = QStringLiteral("Transcribe my microphone too");
const QString transcribeMicHelp = QStringLiteral(
    "Your side of the call is transcribed on this computer, for your tasks and answer coaching. Works best with "
    "headphones.");
const QString thresholdHelp = QStringLiteral(
    "Lower shows more hints; higher shows only terms you very likely don't know. Applies from the next meeting.");
const QString researchLabel = QStringLiteral("Look up new terms as they come up");
const QString researchHelp = QStringLiteral(
    "During a call, each new term is searched in your sources in the background, one at a time, so opening it shows "
    "the people, links and context right away. Read-only; uses your AI.");
const QString learnLabel = QStringLiteral("Learn from each day");
const QString learnHelp = QStringLiteral(
    "Each evening (or the next time you open Doduvadiv) it looks back over the day's work meetings, Ask chats and "
    "ratings: remembers new facts, drops outdated ones, corrects term meanings, stops hinting terms you clearly know, "
    "and keeps a few lessons for tomorrow's hints and answers. Read-only; uses your AI once a day.");
const QString investigateLabel = QStringLiteral("Search your sources for questions");
const QString investigateHelp = QStringLiteral(
    "When a question needs more than Doduvadiv already knows, it searches your memory, past meetings and connected "
    "sources in the background, at most 4 rounds and 14 seconds, and shows where it found the answer. Read-only.");
const QString briefLabel = QStringLiteral("Brief me before each meeting");
const QString briefHelp = QStringLiteral(
    "15 minutes before a calendar event, Doduvadiv writes who's coming, what happened last time, what you owe and "
    "what might come up, and notifies you 5 minutes before. A few minutes before work meetings it also gathers their "
    "context from your sources, so the call starts with it. Uses your AI.");
const QString draftLabel = QStringLiteral("Draft a follow-up after each meeting");
const QString draftHelp = QStringLiteral(
    "A ready-to-send recap for the attendees, in the meeting's Recap tab. Doduvadiv never sends it.");
const QString remindLabel = QStringLiteral("Remind me before tasks are due");
const QString remindHelp =
    QStringLiteral("A notification at 9:00 the working day before a task's deadline, when the deadline names a day.");

// The fixed size keeps the two buttons equal although their signs differ in width.
QToolButton *stepButton(const QString &text, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    button->setAutoRaise(false);
    button->setFixedSize(24, 22);
    return button;
}
} // namespace

// Shows whole minutes by cutting off the fraction: a stored 2.5 reads "2 min" but stays 2.5 in the
// settings.
QString MeetingsTab::silenceLabel(double minutes) {
    return QStringLiteral("Stop after %1 min without speech").arg(qint64(std::trunc(minutes)));
}

QString MeetingsTab::thresholdLabel(qint64 threshold) {
    return QStringLiteral("Show hints from score %1").arg(threshold);
}

// Turns a score into the number of the nearest step, counted from the minimum. Clamping first
// keeps a stored value outside the range on the slider; the division is done in double because a
// whole-number one would round down instead of to the nearest.
int MeetingsTab::sliderPosition(qint64 threshold) {
    const qint64 clamped = std::clamp<qint64>(threshold, thresholdMinimum, thresholdMaximum);
    return int(std::lround(double(clamped - thresholdMinimum) / thresholdStep));
}

// The way back from sliderPosition(). A score that lies on a step survives the round trip, one
// between two steps comes back as the nearer one. The clamp holds the last position at the maximum
// when the range isn't a whole number of steps.
qint64 MeetingsTab::thresholdAt(int position) {
    return std::clamp<qint64>(thresholdMinimum + qint64(position) * thresholdStep, thresholdMinimum, thresholdMaximum);
}

// An empty optional is not equal to false, so as long as the permission is unknown there is no
// warning. A known refusal gives one when at least one of the two notifying features is on:
// (false, true, false) warns, (false, false, false) doesn't.
bool MeetingsTab::showsNotificationsWarning(std::optional<bool> allowed, bool briefMeBefore, bool remindTasks) {
    return allowed == false && (briefMeBefore || remindTasks);
}

// m_model is set in the initialiser list because bind() uses it while the sections are built.
// Signals report changes only, so the parts that depend on a stored value are also filled once by
// hand after they are connected.
MeetingsTab::MeetingsTab(AppModel &model, SettingsView &frame, QWidget *parent)
    : SettingsForm(parent), m_model(&model), m_frame(&frame) {
    AppSettings *settings = model.settings();

    FormSection *listening = addSection(QStringLiteral("Listening"));
    listening->addRow(bind(autoDetectLabel, &AppSettings::autoDetect, &AppSettings::setAutoDetect,
                           &AppSettings::autoDetectChanged));
    listening->addRow(withHelp(bind(transcribeMicLabel, &AppSettings::transcribeMic, &AppSettings::setTranscribeMic,
                                    &AppSettings::transcribeMicChanged),
                               transcribeMicHelp, 2));

    auto *stepper = new QWidget(listening);
    auto *steps = new QHBoxLayout(stepper);
    steps->setContentsMargins(0, 0, 0, 0);
    // Created empty; showSilence() below supplies the text.
    m_silence = toneText(QString(), TextStyles::body(), NamedColor::Label, false, stepper);
    m_silence->setObjectName(QStringLiteral("silence"));
    steps->addWidget(m_silence);
    steps->addStretch(1);
    m_less = stepButton(QStringLiteral("−"), QStringLiteral("silenceLess"), stepper);
    m_more = stepButton(QStringLiteral("+"), QStringLiteral("silenceMore"), stepper);
    steps->addWidget(m_less);
    steps->addWidget(m_more);
    listening->addRow(stepper);
    // One minute a click inside 1 to 10; a stored 2.5 steps to 3.5 and 1.5.
    connect(m_less, &QAbstractButton::clicked, this, [this] {
        // Counts from the stored value, not from the rounded text. At 1.5 a step down would give
        // 0.5 and is held at 1.
        if (m_model)
            m_model->settings()->setSilenceMinutes(std::max(silenceMinimum, m_model->settings()->silenceMinutes() - 1));
    });
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        // The same at the upper end: 9.5 becomes 10, not 10.5.
        if (m_model)
            m_model->settings()->setSilenceMinutes(std::min(silenceMaximum, m_model->settings()->silenceMinutes() + 1));
    });
    connect(settings, &AppSettings::silenceMinutesChanged, this, &MeetingsTab::showSilence);
    showSilence();

    auto *slider = new QWidget(listening);
    auto *sliderColumn = new QVBoxLayout(slider);
    sliderColumn->setContentsMargins(0, 0, 0, 0);
    auto *sliderLine = new QHBoxLayout;
    m_threshold = toneText(QString(), TextStyles::body(), NamedColor::Label, false, slider);
    m_threshold->setObjectName(QStringLiteral("threshold"));
    // The width is reserved for a sample score of 90 plus 4 pixels, so the slider beside it
    // doesn't shift when the text gets shorter.
    m_threshold->setMinimumWidth(m_threshold->fontMetrics().horizontalAdvance(thresholdLabel(90)) + 4);
    sliderLine->addWidget(m_threshold);
    m_slider = new QSlider(Qt::Horizontal, slider);
    m_slider->setObjectName(QStringLiteral("thresholdSlider"));
    // The slider counts steps, not scores, so it can't stop between two steps; thresholdAt() turns
    // a position into the score.
    m_slider->setRange(0, sliderPosition(thresholdMaximum));
    m_slider->setSingleStep(1);
    // Qt's default page step is 10; with 1, a click beside the handle or a Page key also moves by
    // a single step.
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(1);
    sliderLine->addWidget(m_slider, 1);
    sliderColumn->addLayout(sliderLine);
    sliderColumn->addWidget(helpText(thresholdHelp, slider));
    listening->addRow(slider);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // Only a move by the user stores; showing a stored value does not.
        if (m_model && !m_showingThreshold && m_model->settings()->threshold() != thresholdAt(position))
            m_model->settings()->setThreshold(thresholdAt(position));
    });
    connect(settings, &AppSettings::thresholdChanged, this, &MeetingsTab::showThreshold);
    showThreshold();

    listening->addRow(withHelp(bind(researchLabel, &AppSettings::researchTermsAhead, &AppSettings::setResearchTermsAhead,
                                    &AppSettings::researchTermsAheadChanged),
                               researchHelp, 4));
    // agentRevisionChanged serves this box and the one for background searches. bind() reads the
    // box's own value again when it arrives, so a signal raised for another setting changes
    // nothing here.
    listening->addRow(withHelp(
        bind(learnLabel, &AppSettings::learnDaily, &AppSettings::setLearnDaily, &AppSettings::agentRevisionChanged),
        learnHelp, 4));

    FormSection *answers = addSection(QStringLiteral("Answer mode"));
    answers->addRow(frame.screens().answerModeToggle(model, answers));
    // The row with its help text is kept, not just the check box, so that both are dimmed
    // together.
    m_investigate = withHelp(bind(investigateLabel, &AppSettings::investigateInBackground,
                                  &AppSettings::setInvestigateInBackground, &AppSettings::agentRevisionChanged),
                             investigateHelp, 4);
    answers->addRow(m_investigate);
    // Dimmed while answer mode is off; the stored value stays.
    auto followAnswerMode = [this] {
        if (m_model)
            m_investigate->setEnabled(m_model->settings()->answerMode());
    };
    connect(settings, &AppSettings::answerModeChanged, this, followAnswerMode);
    // The first state has to be set by hand, as answerModeChanged reports later changes only.
    followAnswerMode();

    FormSection *pill = addSection(QStringLiteral("Minimized panel"));
    // The picker's callback gets a weak pointer of its own instead of this tab, and does nothing
    // once the model is gone.
    QPointer<AppModel> weak(&model);
    pill->addRow(frame.screens().pillStylePicker(
        [weak] {
            if (weak)
                weak->panel().restyle();
        },
        pill));
    pill->setFooter(SettingsView::pillFooter);

    FormSection *calendars = addSection(QStringLiteral("Calendars"));
    calendars->addRow(new CalendarSettings(&model, calendars));

    FormSection *around = addSection(QStringLiteral("Before and after meetings"));
    around->addRow(withHelp(bind(briefLabel, &AppSettings::briefMeBefore, &AppSettings::setBriefMeBefore,
                                 &AppSettings::briefMeBeforeChanged),
                            briefHelp, 4));
    around->addRow(withHelp(bind(draftLabel, &AppSettings::draftFollowUps, &AppSettings::setDraftFollowUps,
                                 &AppSettings::draftFollowUpsChanged),
                            draftHelp, 4));
    around->addRow(withHelp(bind(remindLabel, &AppSettings::remindTasks, &AppSettings::setRemindTasks,
                                 &AppSettings::remindTasksChanged),
                            remindHelp, 4));
    // The row is built in any case and showWarning() decides whether it is seen, so it can come
    // and go while the page is open.
    m_warning = new QWidget(around);
    m_warning->setObjectName(QStringLiteral("notificationsWarning"));
    auto *warning = new QHBoxLayout(m_warning);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->addWidget(new SymbolView(QStringLiteral("bell.slash"), 14, NamedColor::Orange, m_warning));
    warning->addWidget(toneText(notificationsOff, TextStyles::callout(), NamedColor::Orange, true, m_warning), 1);
    auto *open = new QPushButton(QStringLiteral("Open Notification settings"), m_warning);
    open->setObjectName(QStringLiteral("openNotificationSettings"));
    open->setFont(TextStyles::caption());
    warning->addWidget(open, 0, Qt::AlignVCenter);
    connect(open, &QAbstractButton::clicked, this, [] { AppNotifications::openNotificationSettings(); });
    around->addRow(m_warning);
    // The warning depends on three values, the two switches and the permission the window reports,
    // and each of them brings it up to date.
    connect(settings, &AppSettings::briefMeBeforeChanged, this, &MeetingsTab::showWarning);
    connect(settings, &AppSettings::remindTasksChanged, this, &MeetingsTab::showWarning);
    connect(&frame, &SettingsView::notificationsAllowedChanged, this, &MeetingsTab::showWarning);
    showWarning();
}

// Read, write and changed are pointers to members of AppSettings, so one method serves all the
// plain switches. It uses m_model without a test and is therefore for the constructor, where the
// model is known to exist.
QCheckBox *MeetingsTab::bind(const QString &label, Read read, Write write, Changed changed) {
    auto *box = new QCheckBox(label, this);
    // Set before the connections, so showing the stored value isn't taken for a click.
    box->setChecked((m_model->settings()->*read)());
    connect(box, &QCheckBox::toggled, this, [this, read, write](bool on) {
        // Also stops the echo: when the change signal sets the box, toggled fires, but the stored
        // value already matches and nothing is written.
        if (m_model && (m_model->settings()->*read)() != on)
            (m_model->settings()->*write)(on);
    });
    // The box is the connection's context, so the connection ends with the box that the lambda
    // points to.
    connect(m_model->settings(), changed, box, [this, box, read] {
        if (m_model)
            box->setChecked((m_model->settings()->*read)());
    });
    return box;
}

// Searches children at all depths, those of nested widgets included, and returns the first whose
// text matches exactly, or null.
QCheckBox *MeetingsTab::toggle(const QString &label) const {
    for (QCheckBox *box : findChildren<QCheckBox *>())
        if (box->text() == label)
            return box;
    return nullptr;
}

// At a limit the button leading past it is disabled. A stored 1.5 still allows a step down, since
// it lies above the minimum of 1.
void MeetingsTab::showSilence() {
    if (!m_model)
        return;
    const double minutes = m_model->settings()->silenceMinutes();
    m_silence->setText(silenceLabel(minutes));
    m_less->setEnabled(minutes > silenceMinimum);
    m_more->setEnabled(minutes < silenceMaximum);
}

// The text shows the exact stored score, while the slider stands at the nearest step.
void MeetingsTab::showThreshold() {
    if (!m_model)
        return;
    const qint64 threshold = m_model->settings()->threshold();
    m_threshold->setText(thresholdLabel(threshold));
    // setValue() emits valueChanged before it returns, so the flag covers exactly this call.
    // Without it a score between two steps would be overwritten by the rounded one just by being
    // shown.
    m_showingThreshold = true;
    m_slider->setValue(sliderPosition(threshold));
    m_showingThreshold = false;
}

// Needs the window as well as the model, because the permission is asked of the window; if either
// is gone, the row stays as it was.
void MeetingsTab::showWarning() {
    if (!m_model || !m_frame)
        return;
    const AppSettings *settings = m_model->settings();
    m_warning->setVisible(showsNotificationsWarning(m_frame->notificationsAllowed(), settings->briefMeBefore(),
                                                    settings->remindTasks()));
}

} // namespace doduvadiv::app
