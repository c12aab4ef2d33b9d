/*
 * Offers the interface language, a switch for the AI's language and the language meetings are
 * transcribed in. The last two live in AppSettings: user input goes to a setter, and the change
 * signals bring a value set elsewhere back into the widgets. The interface language is written
 * through AppLanguage as an override, and m_choice keeps the latest pick so that the restart row
 * can appear when it differs from the override the program was launched with.
 */
#include "screens/settings/LanguageSettings.h"

#include "screens/settings/LabelledRow.h"
#include "widgets/SettingsForm.h"

#include "model/AppModel.h"
#include "model/settings/AppLanguage.h"
#include "model/settings/MeetingLanguage.h"

#include "base/Settings.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace doduvadiv::app {

LanguageSettings::LanguageSettings(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    // When AppLanguage::code() has no result for the stored text, the choice becomes the empty
    // code, the same one the system entry carries.
    m_choice = AppLanguage::code(Settings::string(QStringLiteral("appLanguage"))).value_or(QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("appLanguage"));
    m_language->addItem(systemChoice, QString());
    // The separator takes index 1, so the languages start at 2; this is why entries are looked up
    // by their data and not by counting.
    m_language->insertSeparator(1);
    for (const QString &code : AppLanguage::codes())
        m_language->addItem(AppLanguage::nativeName(code), code);
    // findData() gives -1 for a code not in the list, which max() turns into 0, the system entry.
    m_language->setCurrentIndex(std::max(0, m_language->findData(m_choice)));
    layout->addWidget(labelledRow(QStringLiteral("Doduvadiv's language"), m_language, this));
    // Only a change by the user writes the override, not the first showing.
    connect(m_language, &QComboBox::activated, this, [this](int index) { choose(m_language->itemData(index).toString()); });

    m_restartRow = new QWidget(this);
    m_restartRow->setObjectName(QStringLiteral("restartRow"));
    auto *restart = new QHBoxLayout(m_restartRow);
    restart->setContentsMargins(0, 0, 0, 0);
    restart->addWidget(helpText(restartText, m_restartRow), 1, Qt::AlignVCenter);
    auto *restartNow = new QPushButton(QStringLiteral("Restart now"), m_restartRow);
    restart->addWidget(restartNow, 0, Qt::AlignVCenter);
    connect(restartNow, &QPushButton::clicked, this, [] { AppLanguage::relaunch(); });
    layout->addWidget(m_restartRow);

    AppSettings *settings = model.settings();
    auto *ai = new QVBoxLayout();
    ai->setSpacing(2);
    m_aiFollows = new QCheckBox(QStringLiteral("AI writes in Doduvadiv's language"), this);
    m_aiFollows->setChecked(settings->aiFollowsAppLanguage());
    // Box and settings can be connected both ways without a loop, because setChecked() emits
    // nothing when the state stays the same.
    connect(m_aiFollows, &QCheckBox::toggled, settings, &AppSettings::setAIFollowsAppLanguage);
    connect(settings, &AppSettings::aiFollowsAppLanguageChanged, this,
            [this, settings] { m_aiFollows->setChecked(settings->aiFollowsAppLanguage()); });
    ai->addWidget(m_aiFollows);
    // Names AppLanguage::current(), not the pick in the box above, and is made once, so choosing
    // another language leaves this text as it is.
    QLabel *aiHelpLabel = helpText(aiHelp(AppLanguage::nativeName(AppLanguage::current())), this);
    aiHelpLabel->setObjectName(QStringLiteral("aiHelp"));
    ai->addWidget(aiHelpLabel);
    layout->addLayout(ai);

    // A language without an installed speech model can't be chosen: nothing is downloaded.
    auto *meeting = new QVBoxLayout();
    meeting->setSpacing(2);
    m_meeting = new QComboBox(this);
    m_meeting->setObjectName(QStringLiteral("meetingLanguage"));
    // May be null; then no locale counts as supported and all entries are disabled.
    const std::shared_ptr<SpeechEngine> speech = model.services().speech;
    for (const QString &identifier : MeetingLanguage::locales()) {
        m_meeting->addItem(meetingLanguageName(identifier), identifier);
        if (!speech || !speech->supportedLocale(identifier)) {
            // A combo box uses a QStandardItemModel by default, which lets a single entry be
            // disabled; count() - 1 is the one just added.
            auto *items = qobject_cast<QStandardItemModel *>(m_meeting->model());
            QStandardItem *item = items->item(m_meeting->count() - 1);
            item->setEnabled(false);
            item->setToolTip(noSpeechModel);
        }
    }
    meeting->addWidget(labelledRow(QStringLiteral("Meeting language"), m_meeting, this));
    m_noModel = toneText(noSpeechModel, TextStyles::caption(), NamedColor::Orange, true, this);
    m_noModel->setObjectName(QStringLiteral("noSpeechModel"));
    meeting->addWidget(m_noModel);
    meeting->addWidget(helpText(meetingHelp, this));
    layout->addLayout(meeting);
    // activated comes from the user's picks alone, so showMeetingLanguage() can set the index
    // without storing anything.
    connect(m_meeting, &QComboBox::activated, this, [this, settings](int index) {
        settings->setMeetingLanguage(m_meeting->itemData(index).toString());
    });
    layout->addStretch(1);
    connect(settings, &AppSettings::meetingLanguageChanged, this, &LanguageSettings::showMeetingLanguage);
    showMeetingLanguage();
    // Also checked at the start: a language chosen earlier, but not launched with yet, still needs
    // the restart row.
    m_restartRow->setVisible(m_choice != AppLanguage::launchOverride().value_or(QString()));
}

QString LanguageSettings::aiHelp(const QString &languageName) {
    return QStringLiteral("Hints, answers, recaps and documents are written in ") + languageName +
           QStringLiteral("; terms from the meeting stay as they were said. Off: English.");
}

QString LanguageSettings::meetingLanguageName(const QString &identifier) {
    // Qt's locale data names a locale in English or in its own language only;
    // the interface texts are English, so the English name.
    const QLocale locale(identifier);
    // QLocale falls back to the C locale for an identifier it doesn't know; the raw identifier is
    // then more use than the name "C".
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return identifier;
    const QString language = QLocale::languageToString(locale.language());
    const QString territory = QLocale::territoryToString(locale.territory());
    // "en_US" becomes "English (United States)".
    return territory.isEmpty() ? language : language + QStringLiteral(" (") + territory + u')';
}

// An empty code removes the override instead of storing an empty one. If the program was launched
// with "de", picking "fr" shows the restart row and going back to "de" hides it.
void LanguageSettings::choose(const QString &code) {
    if (code == m_choice)
        return;
    m_choice = code;
    AppLanguage::setOverride(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    m_restartRow->setVisible(m_choice != AppLanguage::launchOverride().value_or(QString()));
}

// Runs once from the constructor and again on meetingLanguageChanged, so picker and warning follow
// the stored value wherever it was set.
void LanguageSettings::showMeetingLanguage() {
    if (!m_model)
        return;
    const QString identifier = m_model->settings()->meetingLanguage();
    // A stored value not on the list shows no choice until the user makes one.
    const int index = m_meeting->findData(identifier);
    m_meeting->setCurrentIndex(index);
    const auto *items = qobject_cast<QStandardItemModel *>(m_meeting->model());
    // A language can be stored although its entry is disabled here, and this is when the warning
    // shows. The index is tested first, because there is no item at -1.
    m_noModel->setVisible(index >= 0 && !items->item(index)->isEnabled());
}

} // namespace doduvadiv::app
