#include "support/UiShots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace doduvadiv::test {

QString saveShot(QWidget *widget, const QString &name) {
    const QString folder = QDir(QStringLiteral(DODUVADIV_TEST_BIN_DIR "/..")).absoluteFilePath(QStringLiteral("ui-shots"));
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    return widget->grab().save(path) ? path : QString();
}

} // namespace doduvadiv::test
