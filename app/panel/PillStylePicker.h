#pragma once

#include "panel/PillStyle.h"

#include <QWidget>
#include <functional>

class QGridLayout;
class QTimer;

namespace doduvadiv::app {

// The settings control that chooses the pill's look: one card per style with
// a live preview, its name and description; the stored choice is marked and a
// click stores a new one at once, then runs `onChange` (which restyles a pill
// on screen). Previews move at 20 frames a second, only while shown. Main thread.
class PillStylePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameInterval = 50; // ms
    static constexpr int minimumColumn = 150;
    static constexpr int cardPadding = 10;
    // The width of a column: at least minimumColumn, and room for the widest
    // preview glyph inside a card's padding, so no glyph is cut at its ends.
    static int columnWidth();
    // The width a style's preview glyph takes once scaled.
    static int previewWidth(PillStyle style);

    explicit PillStylePicker(std::function<void()> onChange, QWidget *parent = nullptr);

    // Chooses a style as a click on its card does.
    void choose(PillStyle style);
    // The card of a style (tests click it).
    QWidget *card(PillStyle style) const;
    PillStyle marked() const;
    bool animating() const;
    int columns() const { return m_columns; }
    // How a preview scales its glyph: 0.6 for the ticker, 0.9 for the others.
    static double previewScale(PillStyle style) { return style == PillStyle::Ticker ? 0.6 : 0.9; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void relayout();

    std::function<void()> m_onChange;
    QGridLayout *m_grid;
    QList<QWidget *> m_cards;
    QTimer *m_timer;
    int m_columns = 0;
};

} // namespace doduvadiv::app
