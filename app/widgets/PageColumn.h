#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace doduvadiv::app {

// A section page that scrolls up and down: its content one column, centred,
// as wide as the page up to `maxWidth`. Fill `column`, then hand `page` to
// the scroll area (`setWidget`) once it is whole.
struct PageColumn {
    QWidget *page;
    QWidget *content;
    QVBoxLayout *column;

    // Sets `scroll` up for such a page (no frame, no sideways bar, the window's ground).
    static PageColumn in(QScrollArea *scroll, int maxWidth);
};

} // namespace doduvadiv::app
