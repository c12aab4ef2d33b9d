#pragma once

#include "widgets/ShapedLine.h"

#include <QHash>
#include <QWidget>
#include <functional>

namespace doduvadiv::app {

// A plain text wrapped to a width and cut after `maxLines` lines with an
// ellipsis (0: every line), laid out once per width and kept: the lines a
// ClampedText shows, for a widget that draws its texts itself. The font,
// device and direction are the caller's; it forgets the lines when they
// change. Main thread.
class ClampedLines {
public:
    // The kept lines as they were shaped: painting never shapes them again.
    struct Laid {
        QList<ShapedLine> lines;
        bool clipped = false;
        bool overflowed = false; // more lines than kept were laid out
    };

    const QString &text() const { return m_text; }
    // Whether the text changed (its lines are forgotten then).
    bool setText(const QString &text);
    int maxLines() const { return m_maxLines; }
    bool setMaxLines(int lines);
    void forget() { m_laid.clear(); }

    const Laid &lay(int width, const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction) const;
    // The lines from `x`, the first line's top at `top`.
    void paint(QPainter &painter, int x, int top, int width, const QFont &font, const QPaintDevice *device,
               Qt::LayoutDirection direction) const;

private:
    // Text beyond this many characters is never laid out (a megabyte title
    // would take seconds); what is cut ends in an ellipsis.
    static constexpr qsizetype charactersPerLine = 400;
    static constexpr qsizetype unlimitedCharacters = 4000;
    Laid layFresh(int width, const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction) const;
    Laid lay(int width, qsizetype budget, const QFont &font, const QPaintDevice *device,
             Qt::LayoutDirection direction) const;

    QString m_text;
    int m_maxLines = 0;
    // Recent layouts by width: heights are asked for often, the text rarely changes.
    mutable QHash<int, Laid> m_laid;
};

// Plain text (never read as markup: it may come from models and peers),
// wrapped to the width and cut after `maxLines` lines with an ellipsis (0:
// every line). Takes the height its lines need. Main thread.
class ClampedText : public QWidget {
    Q_OBJECT
public:
    explicit ClampedText(const QString &text = QString(), QWidget *parent = nullptr);

    QString text() const { return m_lines.text(); }
    void setText(const QString &text);
    int maxLines() const { return m_lines.maxLines(); }
    void setMaxLines(int lines);
    // The text colour, resolved from the palette at every paint.
    using Ink = std::function<QColor(const QPalette &)>;
    void setInk(Ink ink);
    QColor color() const;
    // Whether the last layout cut text off.
    bool clipped() const;

    // A fixed height leaves layouts nothing to ask, and laying the text out to answer costs.
    bool hasHeightForWidth() const override { return minimumHeight() != maximumHeight(); }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static constexpr int maxHintWidth = 600;
    const ClampedLines::Laid &lay(int width) const;

    void invalidate();

    ClampedLines m_lines;
    mutable int m_natural = -1; // the widest line's advance, -1 until measured
    Ink m_ink;
};

} // namespace doduvadiv::app
