#include "richtext/MarkdownView.h"

#include "richtext/CodeCard.h"
#include "richtext/RichSelectableText.h"
#include "widgets/Fonts.h"
#include "widgets/LinkOpener.h"
#include "widgets/NamedColors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace doduvadiv::app {

using Kind = Markdown::Block::Kind;

namespace {

// About the height a segment takes at `width`, from the length of its texts:
// close enough that building it as it scrolls into view moves little.
int estimatedHeight(const Markdown::Segment &segment, qreal scale, int width) {
    // Measured once per scale and kept, as a long document asks for many estimates. The table has
    // no lock, so calls must stay on one thread.
    static QHash<qreal, std::pair<qreal, qreal>> metrics; // scale → body character width, line height
    auto it = metrics.find(scale);
    if (it == metrics.end()) {
        const QFontMetricsF body(Fonts::system(14 * scale));
        it = metrics.insert(scale, {body.averageCharWidth(), body.lineSpacing() + 2 * scale});
    }
    const auto [charWidth, lineHeight] = *it;
    // The floor of 40 here and of one character per line below keep a tiny or unset width from
    // giving zero or negative line lengths.
    const qreal room = std::max<qreal>(40, width);
    // With 480 of room, 8 per character and a line height of 20, 150 characters at size 14 fit 60
    // to a line and take 3 lines, so 60 high. At size 28 they would fit 30 to a line and take 5
    // lines of 40, so 200. Empty text counts as one line.
    auto lines = [&](const QString &text, qreal size, qreal indent) {
        const qreal f = size / 14;
        const qreal perLine = std::max<qreal>(1, (room - indent) / (charWidth * f));
        return std::max<qreal>(1, std::ceil(text.size() / perLine)) * lineHeight * f;
    };
    qreal height = 0;
    if (segment.kind == Markdown::Segment::Kind::Text) {
        for (const Markdown::Block &block : segment.blocks) {
            switch (block.kind) {
            case Kind::Heading: {
                // Sizes are left unscaled: lines sets them against the body size of 14, and the
                // cached metrics already contain the scale.
                const qreal size = block.level == 1 ? 22 : block.level == 2 ? 17 : 15;
                height += lines(block.text, size, 0) + 10 * scale;
                break;
            }
            case Kind::Bullet:
            case Kind::Task:
            case Kind::Numbered: height += lines(block.text, 14, (18 + 18 * block.level) * scale) + 4 * scale; break;
            default: height += lines(block.text, 14, 0) + 8 * scale;
            }
        }
        return std::max(16, int(std::ceil(height)));
    }
    const Markdown::Block &block = segment.block();
    switch (block.kind) {
    case Kind::Table: {
        qsizetype columns = 1;
        for (const QStringList &row : block.rows)
            columns = std::max(columns, row.size());
        // 20 is the left and right margin and 14 the column gap of makeTable. Three columns in 480
        // get (480 - 20 - 28) / 3 = 144 each.
        const qreal cell = std::max<qreal>(40, (room - 20 - 14 * (columns - 1)) / columns);
        for (const QStringList &row : block.rows) {
            qreal tallest = 0;
            // With room - cell as the indent, lines wraps at the width of one cell. The tallest
            // cell sets the height of the row.
            for (const QString &text : row)
                tallest = std::max(tallest, lines(text, 13, room - cell));
            height += tallest + 6;
        }
        return int(std::ceil(height + 20 + 1));
    }
    // Code is counted by its line breaks and not wrapped: two breaks make three lines, plus a
    // fixed allowance for the rest of the card.
    case Kind::Code: return int(std::ceil(block.text.count(QLatin1Char('\n')) + 1) * lineHeight + 60 * scale);
    // 13 is the 3-pixel bar and the gap of 10 that makeQuote puts before the text.
    case Kind::Quote: return int(std::ceil(lines(block.text, 14, 13)));
    default: return 3;
    }
}

// Holds a segment's place until it comes into view; asks its view to build
// it when it is first painted.
class PendingSegment : public QWidget {
public:
    PendingSegment(const Markdown::Segment &segment, qreal scale, std::function<void()> inView, QWidget *parent)
        : QWidget(parent), m_segment(segment), m_scale(scale), m_inView(std::move(inView)) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // The cached heights belong to the old text, so they go first; updateGeometry then makes the
    // layout ask again.
    void setSegment(const Markdown::Segment &segment) {
        m_segment = segment;
        m_heights.clear();
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (const auto it = m_heights.constFind(width); it != m_heights.cend())
            return *it;
        return *m_heights.insert(width, estimatedHeight(m_segment, m_scale, width));
    }
    QSize sizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 480)}; }

protected:
    // The callback must only queue the build. Building at once would delete this widget inside its
    // own paintEvent.
    void paintEvent(QPaintEvent *) override { m_inView(); }

private:
    Markdown::Segment m_segment;
    qreal m_scale;
    std::function<void()> m_inView;
    mutable QHash<int, int> m_heights;
};

} // namespace

MarkdownView::MarkdownView(QWidget *parent) : QWidget(parent) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    m_layout->setAlignment(Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The height follows the width. The layout's own minimum adds up every table
// at its narrowest, far taller than at any real width, and a resizable scroll
// area would keep that as the least height: a blank stretch below the end.
QSize MarkdownView::minimumSizeHint() const { return {m_layout->minimumSize().width(), 0}; }

void MarkdownView::setMarkdown(const QString &markdown) {
    if (markdown == m_markdown && !m_widgets.isEmpty())
        return;
    // Worked out before m_markdown is overwritten. "Hello" after "Hel" is growth and can reuse the
    // earlier parse; "Hullo" is not and is parsed afresh.
    const bool grew = !m_parsed.segments.isEmpty() && markdown.size() > m_markdown.size() && markdown.startsWith(m_markdown);
    m_markdown = markdown;
    refresh(false, grew);
}

void MarkdownView::setScale(qreal scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    refresh(true);
}

void MarkdownView::setSoftBreaks(bool softBreaks) {
    if (softBreaks == m_softBreaks)
        return;
    m_softBreaks = softBreaks;
    refresh(false);
}

void MarkdownView::setBuildsNearView(bool on) {
    if (on == m_buildsNearView)
        return;
    m_buildsNearView = on;
    if (!on && m_pending > 0)
        refresh(true);
}

void MarkdownView::setSource(const TextSource &source) {
    m_source = source;
    for (QWidget *widget : std::as_const(m_widgets)) {
        if (auto *text = qobject_cast<RichSelectableText *>(widget))
            text->source = source;
    }
}

// False for an index out of range as well. PendingSegment has no Q_OBJECT, so telling it apart
// takes a dynamic_cast rather than qobject_cast.
bool MarkdownView::isBuilt(qsizetype segment) const {
    return segment >= 0 && segment < m_widgets.size() && !dynamic_cast<PendingSegment *>(m_widgets[segment]);
}

void MarkdownView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The view may have been put into a scroll area after its text was set, so the scroll bars are
    // looked up again here.
    if (m_pending > 0)
        followScrolling();
}

void MarkdownView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    // Tables and quotes bake their tints in; text views rebuild themselves.
    for (qsizetype i = 0; i < m_parsed.segments.size(); ++i) {
        if (m_parsed.segments[i].kind == Segment::Kind::Text || !isBuilt(i))
            continue;
        place(i, makeOther(m_parsed.segments[i].block()));
    }
}

QWidget *MarkdownView::make(const Segment &segment) {
    if (segment.kind != Segment::Kind::Text)
        return makeOther(segment.block());
    auto *text = new RichSelectableText(this);
    text->source = m_source;
    text->setContent(RichText::attributed(segment.blocks, m_scale, NamedColor::Label));
    return text;
}

QWidget *MarkdownView::makePending(const Segment &segment) {
    return new PendingSegment(segment, m_scale, [this] { buildInViewSoon(); }, this);
}

// Puts `widget` in the place of segment `index`, the one there before gone.
void MarkdownView::place(qsizetype index, QWidget *widget) {
    if (index < m_widgets.size()) {
        if (!isBuilt(index))
            --m_pending;
        // Deleting a widget also takes it out of the layout, which frees the slot for insertWidget
        // below.
        delete m_widgets[index];
        m_widgets[index] = widget;
    } else {
        m_widgets.append(widget);
    }
    if (dynamic_cast<PendingSegment *>(widget))
        ++m_pending;
    m_layout->insertWidget(int(index), widget);
    // Shown now, not when the layout gets round to it: a layout pass before
    // that would leave it out and the document would shrink for a moment.
    if (m_building)
        widget->show();
}

QScrollArea *MarkdownView::scrollArea() const {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        // The nearest scroll area decides. If this view is not inside its content widget, mapping
        // positions to that content would fail, so the answer is null.
        if (auto *area = qobject_cast<QScrollArea *>(w))
            return area->widget() && area->widget()->isAncestorOf(this) ? area : nullptr;
    }
    return nullptr;
}

QRect MarkdownView::seenArea() const {
    if (!isVisible())
        return {};
    QRect seen = rect();
    QPoint offset;
    // Clips the view's rectangle by each ancestor up to the window, in the view's own coordinates.
    // A view 1000 high at y = -300 in a parent 400 high moves the parent's rectangle down by 300,
    // so rows 300 to 699 are seen.
    for (const QWidget *w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        seen = seen.intersected(w->parentWidget()->rect().translated(-offset));
    }
    return seen;
}

void MarkdownView::buildInViewSoon() {
    if (m_buildQueued)
        return;
    m_buildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the build, because buildInView may itself ask for another round and
            // the flag would swallow that request.
            m_buildQueued = false;
            buildInView();
        },
        Qt::QueuedConnection);
}

void MarkdownView::buildInView() {
    // The layout and scroll changes below can come back here through scrolled; m_building keeps
    // such a call from replacing widgets in mid-loop.
    if (m_pending == 0 || m_building)
        return;
    const QRect seen = seenArea();
    if (seen.isEmpty())
        return;
    m_building = true;
    recordAnchor();
    // Half a screen above and a screen below as well: scrolling on finds them built.
    const QRect wanted = seen.adjusted(0, -seen.height() / 2, 0, seen.height());
    bool built = false;
    // With rows 300 to 699 in view, rows 100 to 1099 are wanted. Widgets lie in order from top to
    // bottom, so the first one starting below that ends the search.
    for (qsizetype i = 0; i < m_widgets.size(); ++i) {
        const QRect at = m_widgets[i]->geometry();
        if (at.top() > wanted.bottom())
            break;
        if (isBuilt(i) || !at.intersects(wanted))
            continue;
        place(i, make(m_parsed.segments[i]));
        built = true;
    }
    if (built) {
        // Laid out and the scroll range set now, so the first segment in
        // view is put back where it was before anything is drawn.
        m_layout->activate();
        if (QScrollArea *area = scrollArea()) {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(area, &request);
        }
        keepAnchor();
        // Real heights may have brought other stand-ins into view.
        buildInViewSoon();
    }
    m_building = false;
}

void MarkdownView::recordAnchor() {
    m_anchor = -1;
    QScrollArea *area = scrollArea();
    if (!area)
        return;
    // The anchor is the first segment whose bottom lies below the top of the viewport. At a scroll
    // value of 500, one at 420 with a height of 200 ends at 620 and is taken, with m_anchorTop =
    // -80.
    const int value = area->verticalScrollBar()->value();
    for (qsizetype i = 0; i < m_widgets.size(); ++i) {
        const int top = m_widgets[i]->mapTo(area->widget(), QPoint(0, 0)).y();
        if (top + m_widgets[i]->height() > value) {
            m_anchor = i;
            m_anchorTop = top - value;
            return;
        }
    }
}

void MarkdownView::keepAnchor() {
    QScrollArea *area = scrollArea();
    if (m_anchor < 0 || m_anchor >= m_widgets.size() || m_adjusting || !area)
        return;
    // If the segments above that anchor grow by 60, its top moves from 420 to 480 and the value
    // becomes 480 + 80 = 560, which leaves it in the same place on screen.
    const int top = m_widgets[m_anchor]->mapTo(area->widget(), QPoint(0, 0)).y();
    // setValue calls scrolled at once. Without the flag this correction would pass for a scroll by
    // the user and drop the anchor.
    m_adjusting = true;
    area->verticalScrollBar()->setValue(top - m_anchorTop);
    m_adjusting = false;
}

void MarkdownView::followScrolling() {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        if (!area)
            continue;
        // refresh and showEvent can both come here repeatedly; unique connections keep one scroll
        // step from running the slot several times.
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &MarkdownView::scrolled, Qt::UniqueConnection);
        connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &MarkdownView::scrolled, Qt::UniqueConnection);
        // A range changed by segments built (or a new width) keeps what is in view where it was.
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &MarkdownView::keepAnchor, Qt::UniqueConnection);
    }
}

void MarkdownView::scrolled() {
    if (m_adjusting)
        return;
    // The user moved: what is in view now is what to keep.
    m_anchor = -1;
    buildInView();
}

void MarkdownView::refresh(bool rebuildAll, bool grew) {
    Markdown::Parsed parsed = grew ? Markdown::parseGrown(m_parsed, m_markdown, m_softBreaks)
                                   : Markdown::parse(m_markdown, m_softBreaks);
    // current refers to m_parsed, so m_parsed must keep the old segments until the loop has
    // compared them; the new parse moves in after it.
    const QList<Segment> &next = parsed.segments;
    const QList<Segment> &current = m_parsed.segments;
    // After growth the segments before the last two read as they did.
    qsizetype same = 0;
    // With 10 segments before and 11 now, work starts at index 8. A full rebuild starts at 0 even
    // after growth.
    if (grew && !rebuildAll)
        same = std::max<qsizetype>(0, std::min(current.size(), next.size()) - 2);
    m_layout->setSpacing(qRound(10 * m_scale));
    for (qsizetype i = same; i < next.size(); ++i) {
        const Segment &segment = next[i];
        const bool existing = i < current.size();
        // An equal segment keeps its widget, and with it what the widget holds, such as the copied
        // state of a code card.
        if (existing && !rebuildAll && current[i] == segment)
            continue;
        if (existing && !isBuilt(i)) {
            if (rebuildAll && !m_buildsNearView)
                place(i, make(segment));
            else if (rebuildAll)
                place(i, makePending(segment));
            else
                static_cast<PendingSegment *>(m_widgets[i])->setSegment(segment);
            continue;
        }
        // A scale change comes through here as well: the text view stays and its content is made
        // again at the new scale.
        auto *text = existing ? qobject_cast<RichSelectableText *>(m_widgets[i]) : nullptr;
        if (text && segment.kind == Segment::Kind::Text && current[i].kind == Segment::Kind::Text) {
            // The growing text of a streamed reply: same view, new content.
            text->setContent(RichText::attributed(segment.blocks, m_scale, NamedColor::Label));
            continue;
        }
        // A segment built before is built again at once; one further on when it comes near the view.
        if (i < builtAtOnce || existing || !m_buildsNearView)
            place(i, make(segment));
        else
            place(i, makePending(segment));
    }
    // The new text may have fewer segments. The surplus goes from the end, which keeps the
    // remaining indexes in step with the segments.
    while (m_widgets.size() > next.size()) {
        if (!isBuilt(m_widgets.size() - 1))
            --m_pending;
        delete m_widgets.takeLast();
    }
    m_parsed = std::move(parsed);
    // Segments moved: what was in view is found again from the next scroll.
    m_anchor = -1;
    updateGeometry();
    if (m_pending > 0) {
        followScrolling();
        buildInViewSoon();
    }
}

QWidget *MarkdownView::makeOther(const Block &block) {
    switch (block.kind) {
    case Kind::Table: return makeTable(block);
    case Kind::Code: return new CodeCard(block.language, block.text, m_scale, this);
    case Kind::Quote: return makeQuote(block);
    // What is left is drawn as a horizontal rule; text segments are sent elsewhere before this
    // call.
    default: {
        auto *rule = new QFrame(this);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Plain);
        return rule;
    }
    }
}

QWidget *MarkdownView::makeTable(const Block &block) {
    auto *frame = new QFrame(this);
    // QLabel is a QFrame too, so without the name in the selector the cells and the divider would
    // also take the tint and the round corners.
    frame->setObjectName(QStringLiteral("markdownTable"));
    const bool dark = NamedColors::isDark(palette());
    frame->setStyleSheet(QStringLiteral("QFrame#markdownTable{background:rgba(%1,0.04);border-radius:8px}")
                             .arg(dark ? QStringLiteral("255,255,255") : QStringLiteral("0,0,0")));
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    // Rows may differ in length; the longest one sets how far the divider spans and where the
    // filler column goes.
    int columns = 1;
    for (const QStringList &row : block.rows)
        columns = qMax(columns, int(row.size()));
    for (qsizetype r = 0; r < block.rows.size(); ++r) {
        // Grid row 1 is kept for the divider, so source rows 0, 1 and 2 land in grid rows 0, 2 and
        // 3.
        const int gridRow = r == 0 ? 0 : int(r) + 1;
        for (qsizetype c = 0; c < block.rows[r].size(); ++c) {
            auto *cell = new QLabel(frame);
            // Cells come from models: our own writer escapes them, nothing else reads HTML here.
            cell->setTextFormat(Qt::RichText);
            cell->setText(RichText::inlineHTML(block.rows[r][c]));
            cell->setFont(Fonts::system(13 * m_scale, r == 0 ? QFont::DemiBold : QFont::Normal));
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
            // QLabel emits linkActivated only while it does not open links itself, and that signal
            // is what brings LinkOpener in.
            cell->setOpenExternalLinks(false);
            cell->setWordWrap(true);
            connect(cell, &QLabel::linkActivated, cell, [](const QString &link) { LinkOpener::open(QUrl(link)); });
            grid->addWidget(cell, gridRow, int(c), Qt::AlignLeft | Qt::AlignTop);
        }
        if (r == 0) {
            auto *divider = new QFrame(frame);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            grid->addWidget(divider, 1, 0, 1, columns);
        }
    }
    // Columns count from 0, so this index is one past the last cell. The empty column takes the
    // spare width and keeps a narrow table to the left.
    grid->setColumnStretch(columns, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, columns);
    return frame;
}

QWidget *MarkdownView::makeQuote(const Block &block) {
    auto *quote = new QWidget(this);
    auto *row = new QHBoxLayout(quote);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *bar = new QFrame(quote);
    bar->setFixedWidth(3);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    bar->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,%4);border-radius:1px")
                           .arg(secondary.red())
                           .arg(secondary.green())
                           .arg(secondary.blue())
                           .arg(0.35 * secondary.alphaF()));
    QList<Block> kept;
    // The quote's text is split into blocks of its own, and those that are text share one view in
    // the secondary colour.
    for (const Block &inner : blocks(block.text, true)) {
        if (inner.isText())
            kept.append(inner);
    }
    auto *text = new RichSelectableText(quote);
    text->setContent(RichText::attributed(kept, m_scale, NamedColor::SecondaryLabel));
    row->addWidget(bar);
    row->addWidget(text, 1);
    return quote;
}

} // namespace doduvadiv::app
