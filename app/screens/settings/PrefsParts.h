#pragma once

#include "widgets/NamedColors.h"

#include <QString>

class QBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace doduvadiv::app {

// The pieces the AI & Memory, About and language views are built from: form
// sections with a header, help texts under their control, labelled rows.
namespace PrefsParts {
// A section: its header above a framed column; returns the column's layout.
QVBoxLayout *section(const QString &title, QBoxLayout *into, QWidget *parent);
// Plain text in the caption font and the given colour (secondary by default), wrapping.
QLabel *caption(const QString &text, QWidget *parent, NamedColor color = NamedColor::SecondaryLabel);
// A label on the left and `value` on the right of one row.
QWidget *labelled(const QString &label, QWidget *value, QWidget *parent);
} // namespace PrefsParts

} // namespace doduvadiv::app
