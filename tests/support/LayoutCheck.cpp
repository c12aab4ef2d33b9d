/*
 * Walks a widget tree from the top down and collects a line of text for each layout fault it
 * finds. `check` looks at one widget: a label's or button's text against its room, a scroll area's
 * content against its viewport, and laid-out children against their parent and one another. It
 * then calls itself on the child widgets, adding to the same list. Comparisons leave a pixel of
 * slack, so a one-pixel difference is not a fault.
 */
#include "support/LayoutCheck.h"

#include "widgets/CardParts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace doduvadiv::test {

namespace {

// The name has to tell look-alike widgets apart in a fault line: class, then object name, then up
// to 40 characters of text, as in QLabel#title "Weekly plan".
QString nameOf(const QWidget *w) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += u'#' + w->objectName();
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    if (!text.isEmpty())
        name += QStringLiteral(" \"") + text.left(40) + u'"';
    return name;
}

// Looks for the single ellipsis character; three typed dots do not count as elided.
bool elided(const QString &text) { return text.endsWith(QChar(0x2026)); }

// Children the parent's own layout placed (not overlays it positions by hand).
QList<QWidget *> laidOut(QWidget *parent) {
    QList<QWidget *> children;
    QLayout *layout = parent->layout();
    if (!layout)
        return children;
    // `indexOf` is -1 for a widget that is not an item of this layout, which leaves out overlays
    // placed by hand. Empty geometry is skipped because it covers nothing.
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isWindow() && layout->indexOf(child) >= 0 && !child->geometry().isEmpty())
            children << child;
    return children;
}

void check(QWidget *w, QStringList &faults) {
    if (!w->isVisible())
        return;
    // Only plain text is measured: with markup, the font metrics would count the tags as visible
    // characters.
    if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty() && label->textFormat() != Qt::RichText &&
                                               !Qt::mightBeRichText(label->text()) && label->pixmap().isNull()) {
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            if (label->heightForWidth(room.width()) > label->height() + 1)
                faults << nameOf(label) + QStringLiteral(": text cut at the bottom");
        } else {
            // A one-line label elides what does not fit and shows it whole as its tooltip.
            if (!elided(label->text()) && !dynamic_cast<const app::OneLineLabel *>(label) &&
                label->fontMetrics().horizontalAdvance(label->text().section(u'\n', 0, 0)) > room.width() + 1)
                faults << nameOf(label) + QStringLiteral(": text cut at the side");
            // Lower than its lines: the descenders (g, p, y) are cut off.
            const QFontMetrics metrics = label->fontMetrics();
            // Text with n line breaks needs one font height plus n line spacings. With a height of
            // 16 and a spacing of 18, three lines need 16 + 2 * 18 = 52 pixels: a room of 51
            // passes, 50 is a fault.
            const int lines = int(label->text().count(u'\n')) + 1;
            if (metrics.height() + (lines - 1) * metrics.lineSpacing() > room.height() + 1)
                faults << nameOf(label) + QStringLiteral(": text cut at the bottom");
        }
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->text().isEmpty() &&
                                                         !elided(button->text()) &&
                                                         button->minimumSizeHint().width() > button->width() + 1)
        faults << nameOf(button) + QStringLiteral(": text cut");
    if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget() && area->widget()->isVisible()) {
        // The app's overlay bars stand in for hidden native ones.
        bool overlay = false;
        for (QObject *child : area->children())
            overlay = overlay || child->inherits("doduvadiv::app::OverlayScrollers");
        if (area->widget()->width() > area->viewport()->width() + 1 && !area->horizontalScrollBar()->isVisible())
            faults << nameOf(area) + QStringLiteral(": content cut at the side, no way to scroll to it");
        // A hidden vertical bar is accepted when an overlay stands in for it and its range is
        // above zero, so there is something to scroll. The sideways test above has no such
        // exception.
        if (area->widget()->height() > area->viewport()->height() + 1 && !area->verticalScrollBar()->isVisible() &&
            !(overlay && area->verticalScrollBar()->maximum() > 0))
            faults << nameOf(area) + QStringLiteral(": content cut at the bottom, no way to scroll to it");
    }
    // A scroll area places its viewport and bars itself, and its content may rightly be larger
    // than the viewport, so the sibling and parent tests are left out for it.
    if (qobject_cast<QAbstractScrollArea *>(w) == nullptr) {
        const QList<QWidget *> children = laidOut(w);
        for (int i = 0; i < children.size(); ++i) {
            const QRect a = children[i]->geometry();
            // Geometry is in the parent's coordinates, and QRect's right() is left + width - 1. In
            // a parent 100 wide, a right() of 101 passes and 102 is a fault.
            if (a.left() < -1 || a.top() < -1 || a.right() > w->width() + 1 || a.bottom() > w->height() + 1)
                faults << nameOf(children[i]) + QStringLiteral(" sticks out of ") + nameOf(w);
            // Starting at i + 1 compares each pair once. The shared area must be over a pixel both
            // ways, so neighbours that merely touch pass.
            for (int j = i + 1; j < children.size(); ++j)
                if (a.intersected(children[j]->geometry()).width() > 1 &&
                    a.intersected(children[j]->geometry()).height() > 1)
                    faults << nameOf(children[i]) + QStringLiteral(" overlaps ") + nameOf(children[j]);
        }
    }
    // Goes into hand-placed children too, not just the laid-out ones. An invisible child returns
    // at once, which skips its whole subtree.
    for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !qobject_cast<QScrollBar *>(child))
            check(child, faults);
}

} // namespace

QStringList layoutFaults(QWidget *root) {
    QStringList faults;
    check(root, faults);
    // Widgets with the same class, object name and text give equal lines, which are reported once.
    faults.removeDuplicates();
    return faults;
}

} // namespace doduvadiv::test
