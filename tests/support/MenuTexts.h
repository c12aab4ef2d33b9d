#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace doduvadiv::test {

// A menu's entries as shown ("--" for a separator; "&&" as the "&" it shows).
inline QStringList menuTexts(QMenu *menu) {
    QStringList out;
    for (QAction *action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("--") : action->text().replace("&&", "&"));
    return out;
}

// The entry showing `text`, or none.
inline QAction *menuAction(QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions())
        if (action->text().replace("&&", "&") == text)
            return action;
    return nullptr;
}

} // namespace doduvadiv::test
