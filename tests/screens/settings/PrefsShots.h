#pragma once
// Pictures of a settings view in the light and the dark palette: the view is
// built anew under each, as the screens read their colours when built.

#include "support/UiShots.h"

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

namespace doduvadiv::test {

// Saves <name>-light.png and <name>-dark.png of a view made by `make`; true when both were saved.
inline bool shootLightAndDark(const std::function<std::unique_ptr<QWidget>()> &make, const QString &name,
                              QSize size = QSize(620, 520)) {
    const QPalette light = QApplication::palette();
    bool saved = true;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        std::unique_ptr<QWidget> view = make();
        view->setAutoFillBackground(true);
        view->resize(size.width(), std::max(size.height(), view->sizeHint().height()));
        view->show();
        QTest::qWait(20);
        saved = saved && !saveShot(view.get(), name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))).isEmpty();
    }
    QApplication::setPalette(light);
    return saved;
}

} // namespace doduvadiv::test
