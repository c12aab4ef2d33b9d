#pragma once

#include "widgets/SettingsForm.h"

#include <QUrl>
#include <functional>

namespace doduvadiv::app {

// "Help & support": how to reach the team, the support chat channel in the
// browser and an e-mail to the support address with the app's and the
// system's versions in its subject. Holds and stores nothing. Main thread.
class SupportSection : public FormSection {
    Q_OBJECT
public:
    static inline const QString slackDetail =
        QStringLiteral("The quickest way to reach the team. Questions, bugs and ideas welcome.");
    // The support address followed by this.
    static inline const QString emailDetailTail = QStringLiteral(". Your Doduvadiv version is filled in for you.");

    // `openURL` opens a web or mailto address as the desktop does.
    explicit SupportSection(std::function<bool(const QUrl &)> openURL, QWidget *parent = nullptr);

    QAbstractButton *slackButton() const { return m_slack; }
    QAbstractButton *emailButton() const { return m_email; }

private:
    QWidget *supportRow(const QString &symbol, const QString &title, const QString &detail, QAbstractButton *action);

    QAbstractButton *m_slack;
    QAbstractButton *m_email;
};

} // namespace doduvadiv::app
