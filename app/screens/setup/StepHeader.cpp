/*
 * Stacks a setup step's title above its subtitle, each in its own font and colour.
 */
#include "screens/setup/StepHeader.h"

#include "widgets/SetupParts.h"
#include "widgets/TextStyles.h"

#include <QVBoxLayout>

namespace doduvadiv::app {

StepHeader::StepHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), m_title(new ToneLabel(title, SetupParts::largeTitle(), NamedColor::Label, this)),
      m_subtitle(new ToneLabel(subtitle, TextStyles::title3(), NamedColor::SecondaryLabel, this)) {
    m_title->setObjectName(QStringLiteral("title"));
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    auto *column = new QVBoxLayout(this);
    // The 18 px are inside the header, so they add to the spacing of the layout around it.
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(6);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
}

// Defined here because the header only forward-declares ToneLabel, so its conversion to QLabel is
// unknown there.
QLabel *StepHeader::subtitle() const { return m_subtitle; }

} // namespace doduvadiv::app
