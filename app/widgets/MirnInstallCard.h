#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class BusyIndicator;
class ToneLabel;

// The card that finds Node.js and installs the external memory tool with it;
// shown while the tool is not installed (in setup's memory step and the AI &
// Memory settings). Whether npm is there is looked up when the card is built
// and on "Check again" only. The installing flag is the model's, so a card
// built during an installation shows it running. Main thread.
class MirnInstallCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString installTitle = QStringLiteral("Install mirn");
    static inline const QString installingText = QStringLiteral("Installing mirn…");
    static inline const QString whatIsText = QStringLiteral("What is mirn?");
    static inline const QString runsText =
        QStringLiteral("Runs “npm i -g @imirn/mirn” and mirn's one-time setup. Takes under a minute.");
    static inline const QString noNodeText = QStringLiteral("mirn needs Node.js, which isn't on this computer yet");
    static inline const QString noNodeHelp =
        QStringLiteral("Install Node.js (the LTS download), then check again and mirn installs on its own. Until then "
                       "Doduvadiv uses its built-in memory.");
    static inline const QString downloadNodeText = QStringLiteral("Download Node.js");
    static inline const QString checkAgainTitle = QStringLiteral("Check again");

    explicit MirnInstallCard(AppModel &model, QWidget *parent = nullptr);

    // Until the look-up answers the card offers the installation, which looks again itself.
    bool nodeFound() const { return m_nodeFound; }
    const std::optional<QString> &problem() const { return m_problem; }
    // Starts the installation unless one runs; the result lands in problem().
    void install();
    // Looks for npm again and, when it is there now, installs at once.
    void checkAgain();

    QPushButton *installButton() const { return m_install; }
    QPushButton *checkAgainButton() const { return m_checkAgain; }
    QWidget *installingRow() const { return m_installing; }

Q_SIGNALS:
    // An installation started from this card ended (its text is in problem()).
    void installFinished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class MirnInstallCardTestSeam;
    // Tests stand in for the npm look-up: Debian's npm is at a fixed place on the test machines.
    static std::function<std::optional<QString>()> s_findNpm;
    // Looks for npm without waiting on it; the answer lands in nodeFound(),
    // and an answer that finds it installs when `thenInstall`.
    void lookForNode(bool thenInstall);
    void refresh();
    void openLink(const QString &address) const;

    QPointer<AppModel> m_model;
    bool m_nodeFound = true;
    int m_lookup = 0; // the newest look-up's number: only its answer applies
    std::optional<QString> m_problem;
    QWidget *m_ready = nullptr;
    QWidget *m_noNode = nullptr;
    QWidget *m_installing = nullptr;
    QPushButton *m_install = nullptr;
    QPushButton *m_checkAgain = nullptr;
    ToneLabel *m_problemLabel = nullptr;
};

} // namespace doduvadiv::app
