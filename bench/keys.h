#pragma once

// A keystroke as a typist's arrives: press and release sent straight to the widget.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>

namespace doduvadiv::bench {

inline void keystroke(QObject *to, int key, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &release);
}

} // namespace doduvadiv::bench
