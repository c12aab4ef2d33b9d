#pragma once

#include "widgets/SettingsForm.h"

#include <QPointer>
#include <optional>

class QCheckBox;
class QSlider;

namespace doduvadiv {
class AppModel;
class AppSettings;
}

namespace doduvadiv::app {

class SettingsView;

// The settings' Meetings tab: when listening starts and stops, the hint
// threshold, look-ups and daily learning, answer mode, the minimized pill's
// look, the calendars, and the work before and after meetings. Every control
// writes its setting at once and follows changes made elsewhere. Main thread.
class MeetingsTab : public SettingsForm {
    Q_OBJECT
public:
    static constexpr double silenceMinimum = 1;
    static constexpr double silenceMaximum = 10;
    static constexpr int thresholdMinimum = 40;
    static constexpr int thresholdMaximum = 90;
    static constexpr int thresholdStep = 5;
    static inline const QString notificationsOff =
        QStringLiteral("Notifications are off for Doduvadiv, so briefings and reminders can't pop up.");

    // "Stop after %lld min without speech" with the whole minutes.
    static QString silenceLabel(double minutes);
    static QString thresholdLabel(qint64 threshold);
    // The slider's position for a stored threshold, and the threshold a position stores.
    static int sliderPosition(qint64 threshold);
    static qint64 thresholdAt(int position);
    // Whether the notifications warning shows.
    static bool showsNotificationsWarning(std::optional<bool> allowed, bool briefMeBefore, bool remindTasks);

    MeetingsTab(AppModel &model, SettingsView &frame, QWidget *parent = nullptr);

    // A toggle by its label.
    QCheckBox *toggle(const QString &label) const;
    QAbstractButton *silenceDecrement() const { return m_less; }
    QAbstractButton *silenceIncrement() const { return m_more; }
    QLabel *silenceText() const { return m_silence; }
    QSlider *thresholdSlider() const { return m_slider; }
    QLabel *thresholdText() const { return m_threshold; }
    QWidget *investigateRow() const { return m_investigate; }
    QWidget *notificationsWarning() const { return m_warning; }

private:
    using Read = bool (AppSettings::*)() const;
    using Write = void (AppSettings::*)(bool);
    using Changed = void (AppSettings::*)();
    // A toggle bound both ways to one setting.
    QCheckBox *bind(const QString &label, Read read, Write write, Changed changed);
    void showSilence();
    void showThreshold();
    void showWarning();

    QPointer<AppModel> m_model;
    QPointer<SettingsView> m_frame;
    QLabel *m_silence = nullptr;
    QAbstractButton *m_less = nullptr;
    QAbstractButton *m_more = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_threshold = nullptr;
    QWidget *m_investigate = nullptr;
    QWidget *m_warning = nullptr;
    bool m_showingThreshold = false;
};

} // namespace doduvadiv::app
