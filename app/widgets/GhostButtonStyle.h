#pragma once

#include <QProxyStyle>

class QPushButton;

namespace doduvadiv::app {

// The quiet bordered button of the home pages: caption text at medium weight,
// 9 × 4 points of padding, a radius-6 outline in the border colour always
// (disabled too), a fill of the label colour at 0.12 while pressed and 0.06
// while hovered, the label muted and the whole button at 0.6 opacity when
// disabled. Hover is tracked per button. Main thread.
class GhostButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Styles one button (the style object is shared).
    static void apply(QPushButton *button);
    // The fill's opacity for a button state.
    static qreal fillOpacity(bool pressed, bool hovered, bool enabled);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;

private:
    GhostButtonStyle();
};

} // namespace doduvadiv::app
