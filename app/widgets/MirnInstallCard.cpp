/*
 * Builds a card with two faces, one that offers the installation and one that asks for Node.js,
 * and lets refresh() decide which of them shows. The constructor starts a look-up for npm; its
 * answer sets m_nodeFound and calls refresh(), and after "Check again" it also runs install().
 * install() hands the work to the model's memory and keeps the returned problem text for the
 * orange label. State that changes during an installation is read from the model on each
 * refresh(), so cards on the same model agree.
 */
#include "widgets/MirnInstallCard.h"

#include "model/AppModel.h"
#include "widgets/SetupLinks.h"
#include "widgets/SetupParts.h"
#include "widgets/BusyIndicator.h"
#include "widgets/TextStyles.h"

#include "memory/MirnBridge.h"
#include "memory/MirnInstaller.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace doduvadiv::app {

// While this is empty, lookForNode() asks MirnInstaller::locateNpm(); once set, its return value
// is the answer.
std::function<std::optional<QString>()> MirnInstallCard::s_findNpm;

MirnInstallCard::MirnInstallCard(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    setObjectName(QStringLiteral("mirnInstallCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(0);
    auto open = [this](const QString &address) { openLink(address); };

    // Node.js found: install, or the installation under way.
    m_ready = new QWidget(this);
    auto *ready = new QVBoxLayout(m_ready);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_install = new QPushButton(installTitle, m_ready);
    m_install->setIcon(QIcon(SetupParts::symbol(QStringLiteral("arrow.down.circle"), 16, Qt::white, devicePixelRatioF())));
    SetupParts::makeProminent(m_install);
    m_installing = new QWidget(m_ready);
    auto *installing = new QHBoxLayout(m_installing);
    installing->setContentsMargins(0, 0, 0, 0);
    installing->setSpacing(6);
    installing->addWidget(new BusyIndicator(12, m_installing));
    installing->addWidget(new ToneLabel(installingText, TextStyles::body(), NamedColor::Label, m_installing));
    row->addWidget(m_install);
    row->addWidget(m_installing);
    row->addWidget(SetupParts::link(whatIsText, MirnBridge::downloadURL, TextStyles::callout(), open, m_ready));
    row->addStretch(1);
    ready->addLayout(row);
    ready->addWidget(SetupParts::caption(runsText, m_ready));
    m_problemLabel = new ToneLabel(QString(), TextStyles::caption(), NamedColor::Orange, m_ready);
    m_problemLabel->setObjectName(QStringLiteral("problem"));
    ready->addWidget(m_problemLabel);
    ready->addStretch(1);
    outer->addWidget(m_ready);

    // No Node.js yet.
    m_noNode = new QWidget(this);
    auto *noNode = new QVBoxLayout(m_noNode);
    noNode->setContentsMargins(0, 0, 0, 0);
    noNode->setSpacing(10);
    noNode->addWidget(SetupParts::symbolLabel(QStringLiteral("exclamationmark.triangle"), noNodeText,
                                              TextStyles::body(), m_noNode, NamedColor::Orange));
    noNode->addWidget(SetupParts::caption(noNodeHelp, m_noNode));
    auto *actions = new QHBoxLayout;
    actions->addWidget(SetupParts::link(downloadNodeText, SetupLinks::nodeDownload, TextStyles::body(), open, m_noNode));
    m_checkAgain = new QPushButton(checkAgainTitle, m_noNode);
    actions->addWidget(m_checkAgain);
    actions->addStretch(1);
    noNode->addLayout(actions);
    noNode->addStretch(1);
    outer->addWidget(m_noNode);

    connect(m_install, &QPushButton::clicked, this, &MirnInstallCard::install);
    connect(m_checkAgain, &QPushButton::clicked, this, &MirnInstallCard::checkAgain);
    // The signal comes from the model, so an installation started elsewhere also switches this
    // card to its busy row.
    connect(model.memory(), &WorkspaceMemory::installingMirnChanged, this, &MirnInstallCard::refresh);
    // Both calls need every widget above to exist, as refresh() touches them all and the look-up
    // may answer at once and call it again. m_nodeFound starts as true, so the install face is the
    // one set up first.
    refresh();
    lookForNode(false);
}

void MirnInstallCard::lookForNode(bool thenInstall) {
    // Numbers each look-up so that a late answer can be told from the current one. If look-up 1
    // from the constructor is still pending when "Check again" starts look-up 2, m_lookup is 2 and
    // answer 1 is dropped whenever it comes.
    const int lookup = ++m_lookup;
    // The function is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // own frame, while captures would go with this temporary lambda at the end of the statement,
    // before a suspended look-up resumes.
    auto looking = [](std::function<std::optional<QString>()> seam) -> QCoro::Task<std::optional<QString>> {
        if (seam)
            co_return seam();
        co_return co_await MirnInstaller::locateNpm();
    }(s_findNpm);
    // Found in a usual place, the answer is here before the card is first shown.
    QCoro::connect(std::move(looking), this, [this, lookup, thenInstall](const std::optional<QString> &npm) {
        if (lookup != m_lookup)
            return;
        // An answer without a value also counts: it turns the card to the Node.js face, even if
        // npm was found before.
        m_nodeFound = npm.has_value();
        refresh();
        if (m_nodeFound && thenInstall)
            install();
    });
}

void MirnInstallCard::install() {
    if (!m_model || m_model->memory()->installingMirn())
        return; // one installation at a time, wherever it was started
    // Clears the last failure before the new run, so its text doesn't stand beside the busy row.
    m_problem.reset();
    refresh();
    // The installation goes on when the card goes: its result then has nowhere to show.
    QCoro::connect(m_model->memory()->installMirn(), this, [this](std::optional<QString> problem) {
        // No value means there is nothing to report, and refresh() then hides the label. The
        // refresh is needed here as well as on the model's signal, because only this step brings
        // in the new text.
        m_problem = std::move(problem);
        refresh();
        // Sent after m_problem is set, so a listener that reads problem() gets this run's result.
        Q_EMIT installFinished();
    });
}

void MirnInstallCard::checkAgain() { lookForNode(true); }

// Derives the visibility of every part from m_nodeFound, m_problem and the model's flag, so it can
// be called at any time and in any order. The button, the busy row and the problem label sit
// inside m_ready and stay out of sight while the Node.js face shows.
void MirnInstallCard::refresh() {
    // A model that is gone counts as not installing.
    const bool installing = m_model && m_model->memory()->installingMirn();
    m_noNode->setVisible(!m_nodeFound);
    m_ready->setVisible(m_nodeFound);
    m_install->setVisible(!installing);
    m_installing->setVisible(installing);
    m_problemLabel->setText(m_problem.value_or(QString()));
    m_problemLabel->setVisible(m_problem.has_value());
}

void MirnInstallCard::openLink(const QString &address) const {
    if (m_model && m_model->services().openURL)
        m_model->services().openURL(QUrl(address));
}

void MirnInstallCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = NamedColors::color(NamedColor::Label, palette());
    fill.setAlphaF(0.04);
    QPainterPath shape;
    // The half-pixel inset keeps the antialiased edge inside the widget: a card 300 wide is filled
    // from 0.5 to 299.5.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, fill);
}

} // namespace doduvadiv::app
