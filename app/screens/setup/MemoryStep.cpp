#include "screens/setup/MemoryStep.h"

#include "widgets/MirnToggle.h"
#include "widgets/SetupParts.h"
#include "screens/setup/StepHeader.h"
#include "widgets/TextStyles.h"

#include <QVBoxLayout>

namespace doduvadiv::app {

const QList<QPair<QString, QString>> &MemoryStep::lines() {
    static const QList<QPair<QString, QString>> all = {
        {QStringLiteral("brain"), QStringLiteral("More memory: it also knows what you worked on with Claude Code, "
                                                 "Cursor and your other AI tools")},
        {QStringLiteral("bolt"),
         QStringLiteral("Faster answers: more is already known, so Doduvadiv searches your tools less often")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Shared: your meeting recaps reach those tools too")},
    };
    return all;
}

MemoryStep::MemoryStep(AppModel &model, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new StepHeader(title, subtitle, this));
    auto *list = new QVBoxLayout;
    list->setSpacing(12);
    for (const auto &[symbol, text] : lines())
        list->addWidget(SetupParts::symbolLabel(symbol, text, TextStyles::callout(), this));
    column->addLayout(list);
    m_toggle = new MirnToggle(model, this);
    column->addWidget(m_toggle);
    column->addStretch(1);
}

} // namespace doduvadiv::app
