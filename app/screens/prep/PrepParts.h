#pragma once

#include "widgets/NamedColors.h"

#include <QLabel>
#include <QWidget>

class QPushButton;

namespace doduvadiv::app {

// The card ground of every section of the Prep page: 14-point rounded
// corners on the control background, a hairline of the text colour at 8 %.
class PrepPanel : public QWidget {
    Q_OBJECT
public:
    explicit PrepPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Plain text in one named colour that follows light and dark. Names and
// terms from meetings show as written, never as markup.
class PrepLabel : public QLabel {
    Q_OBJECT
public:
    PrepLabel(const QString &text, const QFont &font, NamedColor tone = NamedColor::Label, QWidget *parent = nullptr);
    NamedColor tone() const { return m_tone; }
    void setTone(NamedColor tone);
    // The label's colour as drawn now.
    QColor colour() const { return palette().color(QPalette::WindowText); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTone();
    NamedColor m_tone;
    bool m_applying = false;
};

namespace PrepParts {
// A heading of the start page: the third title size, semibold, 4 points of air above.
QWidget *sectionTitle(const QString &text, QWidget *parent);
// A borderless button drawn as a link.
QPushButton *linkButton(const QString &text, const QFont &font, QWidget *parent);
// The filled default button of a block.
QPushButton *prominentButton(const QString &text, QWidget *parent);
// A hairline across, in the text colour at 10 %.
QWidget *divider(QWidget *parent);
// A symbol (by name) in a colour, as a small picture label that follows light and dark.
QLabel *symbol(const QString &name, NamedColor tone, int size, QWidget *parent);
} // namespace PrepParts

} // namespace doduvadiv::app
