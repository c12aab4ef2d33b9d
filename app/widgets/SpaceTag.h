#pragma once

#include "widgets/NamedColors.h"

#include "records/Space.h"

#include <QWidget>

namespace doduvadiv::app {

// The capsule that names a space wherever one is shown: a dot in the space's
// colour and its name on one line, cut at the end. Also the one rule that
// turns a stored colour name into a display colour. Main thread.
class SpaceTag : public QWidget {
    Q_OBJECT
public:
    explicit SpaceTag(const Space &space, QWidget *parent = nullptr);

    // The colour of a stored colour name: exact, case-sensitive; anything
    // unknown (or empty) is blue.
    static NamedColor tint(const QString &color);
    static QColor tintColor(const QString &color, const QPalette &palette);

    const Space &space() const { return m_space; }
    void setSpace(const Space &space);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Space m_space;
};

} // namespace doduvadiv::app
