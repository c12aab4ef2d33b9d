/*
 * Renders widgets into PNG files and supplies a dark palette to draw them with.
 */
#include "support/UiShots.h"

#include <QColor>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace doduvadiv::test {

QString saveShot(QWidget *widget, const QString &name) {
    const QString folder = QDir(QStringLiteral(DODUVADIV_TEST_BIN_DIR "/..")).absoluteFilePath(QStringLiteral("ui-shots"));
    // QPixmap::save does not create directories, so the folder has to exist first; mkpath also
    // succeeds when it is already there.
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    // A second shot with the same name overwrites the first.
    return widget->grab().save(path) ? path : QString();
}

// Colours are set without a group, so active, inactive and disabled widgets share them. Roles not
// named here keep the default palette's colours.
QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1F, 0x24));
    palette.setColor(QPalette::Base, QColor(0x1A, 0x1B, 0x20));
    palette.setColor(QPalette::AlternateBase, QColor(0x24, 0x25, 0x2B));
    palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Button, QColor(0x2A, 0x2B, 0x31));
    palette.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
    return palette;
}

} // namespace doduvadiv::test
