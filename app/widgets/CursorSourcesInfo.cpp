/*
 * Builds a column once, in the constructor: an explanation, then either one chip per configured
 * server name or, with no names, a single text saying so. The names are read in the initialiser
 * and kept, so a change to the configuration shows up only in a newly built widget.
 */
#include "widgets/CursorSourcesInfo.h"

#include "widgets/Chip.h"
#include "widgets/FlowLayout.h"
#include "widgets/NamedColors.h"
#include "widgets/SetupParts.h"
#include "widgets/TextStyles.h"

#include "llm/CursorCLI.h"

#include <QVBoxLayout>

namespace doduvadiv::app {

CursorSourcesInfo::CursorSourcesInfo(QWidget *parent) : QWidget(parent), m_names(CursorCLI::configuredServers()) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new ToneLabel(explanation, TextStyles::callout(), NamedColor::Label, this));
    if (m_names.isEmpty()) {
        column->addWidget(new ToneLabel(noServers, TextStyles::body(), NamedColor::SecondaryLabel, this));
        // The stretch takes the spare height, so the texts stay at the top.
        column->addStretch(1);
        return;
    }
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 6);
    for (const QString &name : m_names)
        flow->addWidget(new Chip(name, NamedColors::color(NamedColor::SecondaryLabel, palette()),
                                 QStringLiteral("server.rack"), chips));
    column->addWidget(chips);
    column->addStretch(1);
}

} // namespace doduvadiv::app
