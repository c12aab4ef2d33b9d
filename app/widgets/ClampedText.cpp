#include "widgets/ClampedText.h"

#include <QCache>
#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace doduvadiv::app {

namespace {
// What a layout depends on besides the text's own widget.
struct LaidKey {
    QString text;
    QString font;
    int width = 0, maxLines = 0, dpi = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool operator==(const LaidKey &) const = default;
};
size_t qHash(const LaidKey &k, size_t seed = 0) {
    return qHashMulti(seed, k.text, k.font, k.width, k.maxLines, k.dpi, int(k.direction));
}
// Layouts of this many texts are kept for every clamped text; longer texts are laid out by their own.
constexpr int sharedLayouts = 1024;
constexpr qsizetype longestShared = 16000;
} // namespace

bool ClampedLines::setText(const QString &text) {
    if (text == m_text)
        return false;
    m_text = text;
    m_laid.clear();
    return true;
}

bool ClampedLines::setMaxLines(int lines) {
    if (lines == m_maxLines)
        return false;
    m_maxLines = lines;
    m_laid.clear();
    return true;
}

ClampedText::ClampedText(const QString &text, QWidget *parent) : QWidget(parent) {
    m_lines.setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setText(const QString &text) {
    if (!m_lines.setText(text))
        return;
    setAccessibleName(text.left(1000));
    invalidate();
}

void ClampedText::setMaxLines(int lines) {
    if (m_lines.setMaxLines(lines))
        invalidate();
}

void ClampedText::setInk(Ink ink) {
    m_ink = std::move(ink);
    update();
}

QColor ClampedText::color() const { return m_ink ? m_ink(palette()) : palette().color(QPalette::WindowText); }

bool ClampedText::clipped() const { return lay(width()).clipped; }

void ClampedText::invalidate() {
    m_lines.forget();
    m_natural = -1;
    updateGeometry();
    update();
}

const ClampedLines::Laid &ClampedText::lay(int width) const { return m_lines.lay(width, font(), this, layoutDirection()); }

const ClampedLines::Laid &ClampedLines::lay(int width, const QFont &font, const QPaintDevice *device,
                                            Qt::LayoutDirection direction) const {
    if (const auto it = m_laid.constFind(width); it != m_laid.constEnd())
        return *it;
    if (m_laid.size() > 8)
        m_laid.clear();
    if (m_text.isEmpty() || width <= 0)
        return m_laid[width] = Laid{};
    if (m_text.size() > longestShared)
        return m_laid[width] = layFresh(width, font, device, direction);
    // A card recycled for another row, or shown again as a search widens, finds
    // its text laid out already. Never destroyed: no glyphs outlive the fonts at exit.
    static auto *shared = new QCache<LaidKey, Laid>(sharedLayouts);
    const LaidKey key{m_text, font.key(), width, m_maxLines, device->logicalDpiX() * 10000 + device->logicalDpiY(), direction};
    if (const Laid *kept = shared->object(key))
        return m_laid[width] = *kept;
    Laid &laid = m_laid[width] = layFresh(width, font, device, direction);
    shared->insert(key, new Laid(laid));
    return laid;
}

ClampedLines::Laid ClampedLines::layFresh(int width, const QFont &font, const QPaintDevice *device,
                                          Qt::LayoutDirection direction) const {
    const qsizetype budget = m_maxLines > 0 ? m_maxLines * charactersPerLine : unlimitedCharacters;
    // Shaping costs by the characters given, not the lines kept: a clamped text
    // is first laid out from what a few lines at this width can hold. When that
    // already runs past the last line, the lines kept are those of the whole text.
    if (m_maxLines > 0) {
        const qsizetype likely =
            (m_maxLines + 1) * (width / std::max(1, QFontMetrics(font).averageCharWidth() / 2) + 1);
        if (likely < std::min(budget, m_text.size()))
            if (Laid quick = lay(width, likely, font, device, direction); quick.overflowed)
                return quick;
    }
    return lay(width, budget, font, device, direction);
}

ClampedLines::Laid ClampedLines::lay(int width, qsizetype budget, const QFont &font, const QPaintDevice *device,
                                     Qt::LayoutDirection direction) const {
    Laid out;
    QString last; // the last kept line's text, for its ellipsis
    const bool cut = m_text.size() > budget;
    // Left to right from the left edge whatever the text's direction, as a line drawn at a point.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    // Each paragraph wraps on its own; line breaks inside the text stay.
    for (const QString &paragraph : m_text.left(budget).split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font, device);
        layout.setTextOption(option);
        // Else the glyphs are let go at the end of the layout and shaped again for the lines' runs.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        // One line past the last kept shows that the text goes on.
        const qsizetype room = m_maxLines > 0 ? m_maxLines - out.lines.size() + 1 : -1;
        int laid = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (++laid == room)
                break;
        }
        layout.endLayout();
        for (int i = 0; i < std::max(1, layout.lineCount()); ++i) {
            if (m_maxLines > 0 && out.lines.size() == m_maxLines) {
                out.clipped = true;
                out.overflowed = true;
                break;
            }
            if (i == layout.lineCount()) {
                out.lines << ShapedLine{};
                last.clear();
                continue;
            }
            const QTextLine line = layout.lineAt(i);
            out.lines << ShapedLine::of(line);
            last = paragraph.mid(line.textStart(), line.textLength());
        }
        if (out.clipped)
            break;
    }
    if (cut && !out.clipped && !out.lines.isEmpty() && (m_maxLines == 0 || out.lines.size() <= m_maxLines))
        out.clipped = true;
    if (out.clipped) {
        // The last line shows that the text goes on.
        out.lines.last() =
            ShapedLine::of(QFontMetrics(font).elidedText(last.trimmed() + QStringLiteral("\u2026"), Qt::ElideRight, width),
                           font, device, direction);
    }
    return out;
}

int ClampedText::heightForWidth(int width) const {
    // One line at most: no layout needed to count it.
    if (m_lines.maxLines() == 1 && width > 0)
        return m_lines.text().isEmpty() ? 0 : QFontMetrics(font()).lineSpacing();
    const int lines = int(lay(width).lines.size());
    return lines * QFontMetrics(font()).lineSpacing();
}

QSize ClampedText::sizeHint() const {
    if (m_natural < 0) {
        const QFontMetrics fm(font());
        m_natural = 0;
        for (const QString &line : m_lines.text().left(2000).split(QLatin1Char('\n'))) {
            // Only widths up to the widest hint count: a long line's start settles it.
            if (line.size() > 200 && fm.horizontalAdvance(line.left(200)) > 2 * maxHintWidth) {
                m_natural = std::max(m_natural, 2 * maxHintWidth);
                continue;
            }
            m_natural = std::max(m_natural, fm.horizontalAdvance(line));
        }
    }
    const int w = std::min(m_natural + 1, maxHintWidth);
    return {w, hasHeightForWidth() ? heightForWidth(w) : minimumHeight()};
}

QSize ClampedText::minimumSizeHint() const { return {20, m_lines.text().isEmpty() ? 0 : QFontMetrics(font()).lineSpacing()}; }

void ClampedLines::paint(QPainter &painter, int x, int top, int width, const QFont &font, const QPaintDevice *device,
                         Qt::LayoutDirection direction) const {
    const QFontMetrics fm(font);
    int y = top + fm.ascent();
    for (const ShapedLine &line : lay(width, font, device, direction).lines) {
        line.draw(painter, x, y);
        y += fm.lineSpacing();
    }
}

void ClampedText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(color());
    m_lines.paint(p, 0, 0, width(), font(), this, layoutDirection());
}

void ClampedText::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        invalidate();
    else if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
