/*
 * Sets up a scroll area and builds the centred column its page is filled through.
 */
#include "widgets/PageColumn.h"

#include "widgets/ScrollBarGroove.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace doduvadiv::app {

PageColumn PageColumn::in(QScrollArea *scroll, int maxWidth) {
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    // Its groove and tall handle are drawn once and copied, the first time off the pool too.
    ScrollBarGroove::apply(scroll->verticalScrollBar());

    // The page has no parent yet: it belongs to the caller until setWidget() hands it to the
    // scroll area.
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(page);
    content->setMaximumWidth(maxWidth);
    centre->addStretch(1);
    // The large factor gives the content nearly all the width until it reaches its maximum, and
    // the two equal stretches share the rest. With a maximum of 700, a page 1000 wide leaves 150
    // on each side.
    centre->addWidget(content, 1000);
    centre->addStretch(1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(24);
    return {page, content, column};
}

} // namespace doduvadiv::app
