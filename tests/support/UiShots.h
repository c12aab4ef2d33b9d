#pragma once

#include <QString>

class QWidget;

namespace doduvadiv::test {

// Saves a picture of the widget as <build>/ui-shots/<name>.png, for looking at
// what a widget test drove. Returns the file's path (empty when saving failed).
QString saveShot(QWidget *widget, const QString &name);

} // namespace doduvadiv::test
