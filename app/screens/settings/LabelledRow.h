#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace doduvadiv::app {

// A form row: the label at the leading edge, the control or value at the trailing one.
inline QWidget *labelledRow(const QString &label, QWidget *value, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(label, row);
    name->setBuddy(value);
    line->addWidget(name, 0, Qt::AlignVCenter);
    line->addStretch(1);
    value->setParent(row);
    line->addWidget(value, 0, Qt::AlignVCenter);
    return row;
}

// A form row holding one control at its natural size at the leading edge.
inline QWidget *leadingRow(QWidget *control, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    control->setParent(row);
    line->addWidget(control);
    line->addStretch(1);
    return row;
}

} // namespace doduvadiv::app
