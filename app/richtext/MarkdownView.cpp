#include "richtext/MarkdownView.h"

#include "richtext/CodeCard.h"
#include "richtext/RichSelectableText.h"
#include "widgets/Fonts.h"
#include "widgets/LinkOpener.h"
#include "widgets/NamedColors.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace doduvadiv::app {

using Kind = Markdown::Block::Kind;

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

void MarkdownView::setSource(const TextSource &source) {
    m_source = source;
    for (qsizetype i = 0; i < m_widgets.size(); ++i) {
        if (m_parsed.segments[i].kind == Segment::Kind::Text)
            static_cast<RichSelectableText *>(m_widgets[i])->source = source;
    }
}

void MarkdownView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    // Tables and quotes bake their tints in; text views rebuild themselves.
    for (qsizetype i = 0; i < m_parsed.segments.size(); ++i) {
        if (m_parsed.segments[i].kind == Segment::Kind::Text)
            continue;
        QWidget *widget = makeOther(m_parsed.segments[i].block());
        delete m_widgets[i];
        m_widgets[i] = widget;
        m_layout->insertWidget(int(i), widget);
    }
}

void MarkdownView::refresh(bool rebuildAll, bool grew) {
    Markdown::Parsed parsed = grew ? Markdown::parseGrown(m_parsed, m_markdown, m_softBreaks)
                                   : Markdown::parse(m_markdown, m_softBreaks);
    const QList<Segment> &next = parsed.segments;
    const QList<Segment> &current = m_parsed.segments;
    // After growth the segments before the last two read as they did.
    qsizetype same = 0;
    if (grew && !rebuildAll)
        same = std::max<qsizetype>(0, std::min(current.size(), next.size()) - 2);
    m_layout->setSpacing(qRound(10 * m_scale));
    for (qsizetype i = same; i < next.size(); ++i) {
        const Segment &segment = next[i];
        const bool existing = i < current.size();
        if (existing && !rebuildAll && current[i] == segment)
            continue;
        if (existing && segment.kind == Segment::Kind::Text && current[i].kind == Segment::Kind::Text) {
            // The growing text of a streamed reply: same view, new content.
            static_cast<RichSelectableText *>(m_widgets[i])
                ->setContent(RichText::attributed(segment.blocks, m_scale, NamedColor::Label));
            continue;
        }
        QWidget *widget = nullptr;
        if (segment.kind == Segment::Kind::Text) {
            auto *text = new RichSelectableText(this);
            text->source = m_source;
            text->setContent(RichText::attributed(segment.blocks, m_scale, NamedColor::Label));
            widget = text;
        } else {
            widget = makeOther(segment.block());
        }
        if (existing) {
            delete m_widgets[i];
            m_widgets[i] = widget;
        } else {
            m_widgets.append(widget);
        }
        m_layout->insertWidget(int(i), widget);
    }
    while (m_widgets.size() > next.size())
        delete m_widgets.takeLast();
    m_parsed = std::move(parsed);
    updateGeometry();
}

QWidget *MarkdownView::makeOther(const Block &block) {
    switch (block.kind) {
    case Kind::Table: return makeTable(block);
    case Kind::Code: return new CodeCard(block.language, block.text, m_scale, this);
    case Kind::Quote: return makeQuote(block);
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
    frame->setObjectName(QStringLiteral("markdownTable"));
    const bool dark = NamedColors::isDark(palette());
    frame->setStyleSheet(QStringLiteral("QFrame#markdownTable{background:rgba(%1,0.04);border-radius:8px}")
                             .arg(dark ? QStringLiteral("255,255,255") : QStringLiteral("0,0,0")));
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    int columns = 1;
    for (const QStringList &row : block.rows)
        columns = qMax(columns, int(row.size()));
    for (qsizetype r = 0; r < block.rows.size(); ++r) {
        const int gridRow = r == 0 ? 0 : int(r) + 1;
        for (qsizetype c = 0; c < block.rows[r].size(); ++c) {
            auto *cell = new QLabel(frame);
            // Cells come from models: our own writer escapes them, nothing else reads HTML here.
            cell->setTextFormat(Qt::RichText);
            cell->setText(RichText::inlineHTML(block.rows[r][c]));
            cell->setFont(Fonts::system(13 * m_scale, r == 0 ? QFont::DemiBold : QFont::Normal));
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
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
