/*
 * Builds the settings form for the AI provider, the learned memory and the background preparation,
 * and keeps its controls in step with the model. User actions go straight to the settings, the
 * memory or the index. Changes come back through signals to three refresh methods, each of which
 * reads the model afresh instead of trusting what a signal carries. The constructor connects those
 * signals first and then calls all three once to fill the controls. The static text helpers take
 * their input as arguments and do not touch the widgets.
 */
#include "screens/settings/AIMemoryTab.h"

#include "model/kit/Counted.h"
#include "screens/settings/MemoryCompareView.h"
#include "screens/settings/LabelledRow.h"
#include "widgets/UseInOtherApps.h"
#include "widgets/MirnToggle.h"

#include "model/AppModel.h"
#include "widgets/BusyIndicator.h"
#include "widgets/TextStyles.h"

#include "briefing/ContextIndex.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

AIMemoryTab::AIMemoryTab(AppModel &model, const ScreenTable &screens, QWidget *parent)
    : SettingsForm(parent), m_model(&model) {
    AppSettings *settings = model.settings();

    addSection(QStringLiteral("AI"))->addRow(screens.aiProviderPicker(screens, model, this));

    FormSection *memory = addSection(QStringLiteral("Memory"));
    m_learned = new QLabel(this);
    m_learned->setObjectName(QStringLiteral("learned"));
    auto *learnedRow = new QWidget(this);
    auto *learnedColumn = new QVBoxLayout(learnedRow);
    learnedColumn->setContentsMargins(0, 0, 0, 0);
    learnedColumn->setSpacing(2);
    learnedColumn->addWidget(labelledRow(QStringLiteral("Learned from past meetings"), m_learned, learnedRow));
    learnedColumn->addWidget(helpText(memoryHelp, learnedRow));
    memory->addRow(learnedRow);
    memory->addRow(new MirnToggle(model, this));
    m_recaps = new QCheckBox(QStringLiteral("Save meeting recaps to mirn"), this);
    m_recaps->setObjectName(QStringLiteral("saveRecapsToMirn"));
    // Each toggle is written to the settings, which is why showRecapSwitch has to silence the box
    // when it sets it from the stored value.
    connect(m_recaps, &QCheckBox::toggled, settings, &AppSettings::setSaveRecapsToMirn);
    m_recapRow = withHelp(m_recaps, recapHelp, 2, this);
    memory->addRow(m_recapRow);
    memory->addRow(new MemoryCompareView(model, this));
    m_forget = new QPushButton(QStringLiteral("Forget what was learned"), this);
    m_forget->setObjectName(QStringLiteral("forget"));
    QPalette destructive = m_forget->palette();
    // Only the button text role changes, with the red resolved against this button's own palette;
    // the other roles stay as they were.
    destructive.setColor(QPalette::ButtonText, NamedColors::color(NamedColor::Red, destructive));
    m_forget->setPalette(destructive);
    // At once and without asking: only the learned memory goes, nothing else.
    connect(m_forget, &QPushButton::clicked, this, [this] {
        // The pointer turns null once the model is destroyed, so a late click does nothing. The
        // label and this button are not updated here: showMemory does that when learnedChanged
        // arrives.
        if (m_model)
            m_model->memory()->keep(LearnedMemory{});
    });
    memory->addRow(leadingRow(m_forget, this));

    FormSection *background = addSection(QStringLiteral("Background context"));
    auto *stack = new QWidget(this);
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *prepare = new QCheckBox(QStringLiteral("Prepare context for tasks and meetings every hour"), stack);
    prepare->setObjectName(QStringLiteral("prepareInBackground"));
    // Set before toggled is connected, so showing the stored value does not write it back.
    prepare->setChecked(settings->prepareInBackground());
    connect(prepare, &QCheckBox::toggled, settings, &AppSettings::setPrepareInBackground);
    // The way back from the settings to the box. setChecked emits toggled only when the state
    // really changes, so a change that began at the box ends here instead of going round again.
    // With the box as context, the connection ends when the box goes.
    connect(settings, &AppSettings::prepareInBackgroundChanged, prepare,
            [prepare, settings] { prepare->setChecked(settings->prepareInBackground()); });
    column->addWidget(prepare);
    column->addWidget(helpText(backgroundHelp(), stack));
    auto *status = new QHBoxLayout();
    m_busy = new BusyIndicator(12, stack);
    status->addWidget(m_busy, 0, Qt::AlignVCenter);
    m_status = toneText(QString(), TextStyles::caption(), NamedColor::SecondaryLabel, false, stack);
    m_status->setObjectName(QStringLiteral("indexStatus"));
    status->addWidget(m_status, 0, Qt::AlignVCenter);
    status->addStretch(1);
    m_runNow = new QPushButton(QStringLiteral("Run now"), stack);
    m_runNow->setObjectName(QStringLiteral("runNow"));
    connect(m_runNow, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->index()->runIndex(true);
    });
    status->addWidget(m_runNow, 0, Qt::AlignVCenter);
    column->addLayout(status);
    background->addRow(stack);

    addSection(QStringLiteral("Use Doduvadiv in other AI apps"))->addRow(new UseInOtherApps(ProcessRunner(model.folder()), this));

    connect(model.memory(), &WorkspaceMemory::learnedChanged, this, &AIMemoryTab::showMemory);
    connect(model.memory(), &WorkspaceMemory::mirnChanged, this, &AIMemoryTab::showRecapSwitch);
    connect(settings, &AppSettings::useMirnChanged, this, &AIMemoryTab::showRecapSwitch);
    connect(settings, &AppSettings::saveRecapsToMirnChanged, this, &AIMemoryTab::showRecapSwitch);
    BackgroundIndex *index = model.index();
    // The loop needs the three signals to have the same signature, as the braced list holds one
    // pointer type. A signal with other arguments needs a connect of its own, like those below.
    for (auto signal : {&BackgroundIndex::indexingChanged, &BackgroundIndex::indexProgressChanged, &BackgroundIndex::briefsChanged})
        connect(index, signal, this, &AIMemoryTab::showStatus);
    connect(settings, &AppSettings::lastIndexRunChanged, this, &AIMemoryTab::showStatus);
    // A meeting that starts or ends changes whether "Run now" may be pressed.
    connect(model.live(), &LiveMeeting::currentChanged, this, &AIMemoryTab::showStatus);
    // The signals report only later changes, so the first state has to be read here.
    showMemory();
    showRecapSwitch();
    showStatus();
}

QString AIMemoryTab::learnedText(qsizetype terms, qsizetype notes) {
    return counted(terms, u"term", u"terms") + QStringLiteral(" · ") + counted(notes, u"note", u"notes");
}

// The number is taken from the constant in ContextIndex, so the text follows when the limit
// changes.
QString AIMemoryTab::backgroundHelp() {
    return QStringLiteral("Searches your connected sources ahead of time for open tasks and the last two weeks of "
                          "meetings, so asking about them is quick. Never during a call; up to %1 items an hour, using "
                          "your AI.")
        .arg(ContextIndex::perRun);
}

// Goes from the finest unit to the coarsest and returns at the first that fits, so the order of
// the tests matters. Under an hour it counts elapsed seconds; from there on it picks the wording
// by local calendar days.
QString AIMemoryTab::relative(const QDateTime &then, const QDateTime &now) {
    auto count = [](qint64 n, const char *unit) {
        const QString one = QLatin1String(unit);
        // The plural is made by adding an "s", so only units with a regular plural can be passed
        // in.
        return counted(n, one, one + QLatin1Char('s')) + QStringLiteral(" ago");
    };
    const qint64 seconds = then.secsTo(now);
    // A moment later than `now` gives negative seconds and also ends here, as "now".
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return count(seconds / 60, "minute");
    // Dates are compared, not spans of 24 hours. From 23:00 to 00:30 is 5400 seconds but one day,
    // hence "yesterday"; from 23:50 to 00:20 is 1800 seconds and has already returned as 30
    // minutes.
    const qint64 days = then.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days == 0)
        return count(seconds / 3600, "hour");
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return QStringLiteral("%1 days ago").arg(days);
    // 7 to 13 days are "last week"; after that whole weeks count, so 20 days give 20 / 7 = 2
    // weeks.
    if (days < 30)
        return days < 14 ? QStringLiteral("last week") : QStringLiteral("%1 weeks ago").arg(days / 7);
    // A month counts as 30 days: 59 days are still "last month", 60 days give 2 months and 364
    // days give 12.
    if (days < 365)
        return days < 60 ? QStringLiteral("last month") : QStringLiteral("%1 months ago").arg(days / 30);
    return days < 730 ? QStringLiteral("last year") : QStringLiteral("%1 years ago").arg(days / 365);
}

QString AIMemoryTab::readyText(qsizetype briefs, const std::optional<QDateTime> &lastRun, const QDateTime &now) {
    QString text = QStringLiteral("%1 ready").arg(briefs);
    if (lastRun)
        text += QStringLiteral(" · last run ") + relative(*lastRun, now);
    return text;
}

void AIMemoryTab::showMemory() {
    if (!m_model)
        return;
    const LearnedMemory &learned = m_model->memory()->learned();
    m_learned->setText(learnedText(learned.terms.size(), qsizetype(learned.facts.size())));
    // Either kind of memory is enough to enable the button; with both empty there is nothing to
    // forget.
    m_forget->setEnabled(!learned.terms.isEmpty() || !learned.facts.empty());
}

void AIMemoryTab::showRecapSwitch() {
    if (!m_model)
        return;
    // Hidden, the switch leaves the stored value as it is.
    const bool shown = m_model->memory()->mirn() && m_model->settings()->useMirn();
    // Hides the whole row, so the help text goes with the box.
    m_recapRow->setVisible(shown);
    // Without this, setChecked could emit toggled and send the value just read back to the
    // settings. It holds until the method returns.
    const QSignalBlocker quiet(m_recaps);
    m_recaps->setChecked(m_model->settings()->saveRecapsToMirn());
}

void AIMemoryTab::showStatus() {
    if (!m_model)
        return;
    BackgroundIndex *index = m_model->index();
    const bool indexing = index->indexing();
    m_busy->setVisible(indexing);
    // While a run is on, the index supplies the progress text; otherwise the line is made from the
    // briefs and the last run, measured against the model's clock.
    m_status->setText(indexing ? index->indexProgress()
                               : readyText(qsizetype(index->briefs().size()), m_model->settings()->lastIndexRun(), m_model->now()));
    // A run can't be started by hand while another is going or a meeting is live.
    m_runNow->setEnabled(!indexing && !m_model->live()->isActive());
}

} // namespace doduvadiv::app
