#pragma once

#include "markup/InlineMarkdown.h"
#include "markup/Markdown.h"
#include "richtext/TextActions.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace doduvadiv::app {

// Light Markdown shown as formatted blocks: text runs as one selectable rich
// text, tables, code cards, quotes and rules as views of their own. One child
// per segment; an update rebuilds only the segments that changed, so a streamed
// reply does not lay out its earlier parts again, and a text that only grew is
// read again from its last segment on. Where it is the document of a scroll
// area (`setBuildsNearView`), a long document builds its first segments at
// once and the others as they come near the view (a stand-in of about their
// height holds their place until then), and the first segment in view stays
// where it is while others are built. Main thread.
class MarkdownView : public QWidget {
    Q_OBJECT
public:
    using Block = Markdown::Block;
    using Segment = Markdown::Segment;

    static QList<Block> blocks(const QString &markdown, bool softBreaks) { return Markdown::blocks(markdown, softBreaks); }
    static QList<Segment> segments(const QList<Block> &blocks) { return Markdown::segments(blocks); }
    // Inline Markdown of a piece of text (the styled sections of person notes use it).
    static QList<TextRun> inlineRuns(const QString &text) { return InlineMarkdown::runs(text); }

    explicit MarkdownView(QWidget *parent = nullptr);

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    bool softBreaks() const { return m_softBreaks; }
    void setSoftBreaks(bool softBreaks);
    void setSource(const TextSource &source);
    // Off by default: a view measured by a hidden copy of itself (list rows)
    // needs every segment's real height.
    bool buildsNearView() const { return m_buildsNearView; }
    void setBuildsNearView(bool on);

    // Segments past this many are built once they come near the view.
    static constexpr qsizetype builtAtOnce = 40;

    const QList<Segment> &currentSegments() const { return m_parsed.segments; }
    // The views of the segments; one not built yet is a stand-in without children.
    const QList<QWidget *> &segmentWidgets() const { return m_widgets; }
    bool isBuilt(qsizetype segment) const;

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // `grew`: the text only had more appended since the last refresh.
    void refresh(bool rebuildAll, bool grew = false);
    QWidget *make(const Segment &segment);
    QWidget *makePending(const Segment &segment);
    void place(qsizetype index, QWidget *widget);
    // Builds the stand-ins in view or near it.
    void buildInView();
    void buildInViewSoon();
    QRect seenArea() const;
    QScrollArea *scrollArea() const;
    void followScrolling();
    void scrolled();
    void recordAnchor();
    void keepAnchor();
    QWidget *makeOther(const Block &block);
    QWidget *makeTable(const Block &block);
    QWidget *makeQuote(const Block &block);

    QString m_markdown;
    qreal m_scale = 1.0;
    bool m_softBreaks = true;
    bool m_buildsNearView = false;
    TextSource m_source;
    Markdown::Parsed m_parsed;
    QList<QWidget *> m_widgets;
    QVBoxLayout *m_layout = nullptr;
    qsizetype m_pending = 0;
    bool m_buildQueued = false;
    bool m_building = false;
    bool m_adjusting = false;
    // The first segment in view and its top in the viewport, kept while others are built.
    qsizetype m_anchor = -1;
    int m_anchorTop = 0;
};

} // namespace doduvadiv::app
