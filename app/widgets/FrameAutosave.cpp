#include "widgets/FrameAutosave.h"

#include "base/Settings.h"

#include <QWidget>

namespace doduvadiv::app::FrameAutosave {

QString key(const QString &name) { return QStringLiteral("NSWindow Frame ") + name; }

void save(const QWidget *window, const QString &name) {
    // Each write is a durable save of the whole settings file: a hide or a move
    // back to the same place writes nothing.
    const QString frame = QString::fromLatin1(window->saveGeometry().toBase64());
    if (Settings::value(key(name)).toString() != frame)
        Settings::setValue(key(name), frame);
}

bool restore(QWidget *window, const QString &name) {
    const QVariant saved = Settings::value(key(name));
    if (!saved.isValid())
        return false;
    return window->restoreGeometry(QByteArray::fromBase64(saved.toString().toLatin1()));
}

} // namespace doduvadiv::app::FrameAutosave
