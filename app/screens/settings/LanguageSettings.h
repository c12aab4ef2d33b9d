#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The General tab's "Language" section: the interface language (stored at
// once, used from the next launch, with a button that relaunches), whether
// the language model writes in it, and the spoken language of meetings.
// Main thread.
class LanguageSettings : public QWidget {
    Q_OBJECT

public:
    static inline const QString systemChoice = QStringLiteral("Same as the system");
    static inline const QString restartText = QStringLiteral("Restart Doduvadiv to switch languages.");
    // Nothing is downloaded here: a language without an installed speech model is offered but disabled.
    static inline const QString meetingHelp =
        QStringLiteral("On-device transcription listens for this language.");
    static inline const QString noSpeechModel =
        QStringLiteral("No speech model for this language is installed on this computer.");

    explicit LanguageSettings(AppModel &model, QWidget *parent = nullptr);

    // The interface language chosen here ("" follows the system).
    QString choice() const { return m_choice; }
    // "Hints, answers, recaps and documents are written in <language>; …".
    static QString aiHelp(const QString &languageName);
    // What the meeting-language picker shows for a locale identifier.
    static QString meetingLanguageName(const QString &identifier);

private:
    void choose(const QString &code);
    void showMeetingLanguage();

    QPointer<AppModel> m_model;
    QString m_choice;
    QComboBox *m_language = nullptr;
    QWidget *m_restartRow = nullptr;
    QCheckBox *m_aiFollows = nullptr;
    QComboBox *m_meeting = nullptr;
    QLabel *m_noModel = nullptr;
};

} // namespace doduvadiv::app
