#include "briefing/ToldContext.h"

namespace doduvadiv::ToldContext {

const QString focusRule = QStringLiteral(
    "Use only past meetings, tasks, terms and memory notes that are clearly about this meeting's company, people or "
    "subject. Leave everything else out, even if it is in the records below: never fill a prep or briefing with "
    "unrelated work topics. If nothing in the records matches, say so in one short line and work from what the user "
    "told you.");

QString block(const QString &text) {
    if (text.isEmpty())
        return QString();
    return QStringLiteral("WHAT THE USER TOLD YOU ABOUT THIS (emails, job descriptions, notes and files they gave you "
                          "in Ask; the most reliable source, use it first and build the answer around it):\n") +
           text + QLatin1Char('\n');
}

} // namespace doduvadiv::ToldContext
