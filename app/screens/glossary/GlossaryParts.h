#pragma once

#include "widgets/Chip.h"
#include "widgets/NamedColors.h"

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace doduvadiv::app {

// The glossary's card: 12-point rounded corners on the control background,
// a hairline of the text colour at 6 % inside its edge.
class GlossaryCard : public QFrame {
    Q_OBJECT
public:
    explicit GlossaryCard(bool bordered, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_bordered;
};

// A rounded panel filled with one named colour at a low opacity: the
// person page's boxes, the org card, the briefing's ready check.
class TintedPanel : public QWidget {
    Q_OBJECT
public:
    TintedPanel(NamedColor color, qreal opacity, QWidget *parent = nullptr)
        : QWidget(parent), m_color(color), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NamedColor m_color;
    qreal m_opacity;
};

namespace GlossaryParts {
// A small push button with a symbol.
QPushButton *smallButton(const QString &title, const QString &symbol, QWidget *parent);
// The empty state: a symbol, a title and a description below it, centred.
struct EmptyState {
    QWidget *widget;
    QLabel *title;
    QLabel *description;
};
EmptyState emptyState(const QString &symbol, QWidget *parent);
// The palette changed (light to dark): every label under `root` coloured in
// a named colour of `from` takes that colour of `to`.
void recolour(QWidget *root, const QPalette &from, const QPalette &to);
} // namespace GlossaryParts

} // namespace doduvadiv::app

namespace doduvadiv::app {

// A chip that is a button: a click on it is its action.
class ChipButton : public Chip {
    Q_OBJECT
public:
    using Chip::Chip;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace doduvadiv::app
