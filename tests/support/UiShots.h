#pragma once

#include <QPalette>
#include <QString>

class QWidget;

namespace doduvadiv::test {

// Saves a picture of the widget as <build>/ui-shots/<name>.png, for looking at
// what a widget test drove. Returns the file's path (empty when saving failed).
QString saveShot(QWidget *widget, const QString &name);

// The dark appearance the screen tests draw their second picture in.
QPalette darkPalette();

} // namespace doduvadiv::test
