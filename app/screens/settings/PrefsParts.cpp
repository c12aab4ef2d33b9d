/*
 * Builds small form pieces out of plain Qt widgets and hands back the part the caller goes on
 * with. The widgets belong to the Qt parent they are given.
 */
#include "screens/settings/PrefsParts.h"

#include "widgets/CardParts.h"
#include "widgets/TextStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace doduvadiv::app {

// Header and frame go into the caller's layout one after the other. The returned column is
// installed on the frame, so widgets added to it become the frame's children.
QVBoxLayout *PrefsParts::section(const QString &title, QBoxLayout *into, QWidget *parent) {
    auto *header = new QLabel(title, parent);
    header->setFont(TextStyles::headline());
    header->setObjectName(QStringLiteral("sectionHeader"));
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("section:") + title);
    box->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    into->addWidget(header);
    into->addWidget(box);
    return column;
}

// The colour is looked up in the parent's palette, so the parent must not be null.
QLabel *PrefsParts::caption(const QString &text, QWidget *parent, NamedColor color) {
    QLabel *label = CardParts::text(text, TextStyles::caption(), NamedColors::color(color, parent->palette()), true, parent);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QWidget *PrefsParts::labelled(const QString &label, QWidget *value, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, row));
    layout->addStretch(1);
    // The row takes ownership: deleting it deletes the value widget too.
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

} // namespace doduvadiv::app
