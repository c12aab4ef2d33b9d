#include "widgets/FrameAutosave.h"

#include "base/Settings.h"

#include <QWidget>

namespace doduvadiv::app::FrameAutosave {

QString key(const QString &name) { return QStringLiteral("NSWindow Frame ") + name; }

void save(const QWidget *window, const QString &name) {
    Settings::setValue(key(name), QString::fromLatin1(window->saveGeometry().toBase64()));
}

bool restore(QWidget *window, const QString &name) {
    const QVariant saved = Settings::value(key(name));
    if (!saved.isValid())
        return false;
    return window->restoreGeometry(QByteArray::fromBase64(saved.toString().toLatin1()));
}

} // namespace doduvadiv::app::FrameAutosave
