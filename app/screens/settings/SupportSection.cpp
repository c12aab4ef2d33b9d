/*
 * Builds a settings section with two rows, one that opens the support chat channel and one that
 * starts an e-mail, each made of a picture, a title with a help line, and a button. The
 * constructor creates both buttons, hands them to supportRow for layout and then wires their
 * clicks to the caller's URL opener.
 */
#include "screens/settings/SupportSection.h"

#include "model/settings/Feedback.h"
#include "model/settings/SupportAddresses.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

SupportSection::SupportSection(std::function<bool(const QUrl &)> openURL, QWidget *parent)
    : FormSection(QStringLiteral("Help & support"), parent),
      m_slack(new QPushButton(QStringLiteral("Open Slack Channel"), this)),
      m_email(new QPushButton(QStringLiteral("Write an Email…"), this)) {
    m_slack->setObjectName(QStringLiteral("openSlack"));
    m_email->setObjectName(QStringLiteral("writeEmail"));
    // Both support rows go into one container, so the form gets them as a single row and the
    // spacing of 10 between them is set here.
    auto *rows = new QWidget(this);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(supportRow(QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("Ask on Slack"),
                                 slackDetail, m_slack));
    column->addWidget(supportRow(QStringLiteral("envelope"), QStringLiteral("Email support"),
                                 SupportAddresses::email + emailDetailTail, m_email));
    addRow(rows);
    // Neither reports anything: without an application for the address the click does nothing visible.
    connect(m_slack, &QAbstractButton::clicked, this, [openURL] {
        // Calling an empty std::function throws, so a section built without an opener ignores the
        // click.
        if (openURL)
            openURL(SupportAddresses::slackURL());
    });
    connect(m_email, &QAbstractButton::clicked, this, [openURL] {
        if (openURL)
            Feedback::compose(openURL);
    });
}

QWidget *SupportSection::supportRow(const QString &symbol, const QString &title, const QString &detail,
                                    QAbstractButton *action) {
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *picture = new SymbolView(symbol, 18, NamedColor::Accent, row);
    picture->setFixedWidth(26);
    line->addWidget(picture, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(toneText(title, TextStyles::callout(QFont::Medium), NamedColor::Label, false, row));
    texts->addWidget(helpText(detail, row));
    line->addLayout(texts, 1);
    // The button was created as a child of the section; from here the row is its parent and owns
    // it.
    action->setParent(row);
    line->addWidget(action, 0, Qt::AlignVCenter);
    return row;
}

} // namespace doduvadiv::app
