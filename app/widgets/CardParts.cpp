/*
 * Provides the small pieces cards are put together from: labels that wrap, elide or remember their
 * layout, and functions that make coloured texts, symbols, buttons, bullets and links. The
 * wrapping and title labels measure and paint with the same text layout code, so the height they
 * ask for is the height they draw. The title label and the one-line label keep results between
 * calls and compare their inputs before reusing them. The factory functions give each new widget
 * the parent passed in, which then owns it.
 */
#include "widgets/CardParts.h"

#include "widgets/LinkOpener.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOption>
#include <QHelpEvent>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <cmath>

namespace doduvadiv::app::CardParts {

namespace {
// A filled circle, sitting on the first line of the text beside it.
class Dot : public QWidget {
public:
    Dot(int size, QColor color, int lineHeight, QWidget *parent)
        : QWidget(parent), m_size(size), m_color(std::move(color)) {
        // As tall as one text line but only as wide as the dot, so aligning the widget to the top
        // of a row puts the dot on the first line.
        setFixedSize(size, lineHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        // Centred in height: a dot of 6 in a line of 20 starts at 7.
        p.drawEllipse(QRectF(0, (height() - m_size) / 2.0, m_size, m_size));
    }

private:
    int m_size;
    QColor m_color;
};

// Lays `text` out in lines of `width`, one under the other with the font's
// leading between them, as the label's own wrapping does; returns the height.
qreal layOut(QTextLayout &layout, qreal width, qreal leading) {
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Leading goes between lines only. Three lines of 16 with a leading of 2 start at 0, 18
        // and 36 and give a height of 52.
        if (y > 0)
            y += leading;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

} // namespace doduvadiv::app::CardParts

namespace doduvadiv::app {

namespace {
// The widest a wrapping label asks to be, and the narrowest it needs, in
// average characters: room for a long word without letting one stretch a card.
constexpr int preferredChars = 80;
constexpr int narrowestChars = 10;
// QLabel's own preferred width for a wrapped text, which a title measures as.
constexpr int labelPreferredChars = 80;

// Both measuring and painting set up their layout here, so they break lines alike. QTextLayout
// does not break at a newline character, hence the swap for the line separator. Wrapping anywhere
// lets a word wider than the label be split.
void prepare(QTextLayout &layout, const QLabel &label) {
    QString text = label.text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(label.font());
    QTextOption option(label.alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(label.layoutDirection());
    layout.setTextOption(option);
}
} // namespace

WrappingLabel::WrappingLabel(QWidget *parent) : QLabel(parent) { setWordWrap(true); }

int WrappingLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    QTextLayout layout;
    prepare(layout, *this);
    const qreal h = CardParts::layOut(layout, std::max(1, width - m.left() - m.right()), fontMetrics().leading());
    // Rounded up, since dropping a fraction would clip the last line.
    return int(std::ceil(h)) + m.top() + m.bottom();
}

QSize WrappingLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    const QMargins m = contentsMargins();
    const int most = fontMetrics().averageCharWidth() * preferredChars + m.left() + m.right();
    // A narrower label needs more lines, so the height is worked out again for the capped width.
    // With an average character of 7 pixels the cap is 560 plus margins.
    if (hint.width() > most)
        hint = QSize(most, heightForWidth(most));
    return hint;
}

QSize WrappingLabel::minimumSizeHint() const {
    QSize hint = QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    // Only ever lowers QLabel's minimum width. The label can be narrower than its longest word
    // because prepare() allows breaks inside words.
    hint.setWidth(std::min(hint.width(), fontMetrics().averageCharWidth() * narrowestChars + m.left() + m.right()));
    return hint;
}

void WrappingLabel::paintEvent(QPaintEvent *) {
    const QRect room = contentsRect();
    QTextLayout layout;
    prepare(layout, *this);
    const qreal h = CardParts::layOut(layout, room.width(), fontMetrics().leading());
    // The text block is placed by hand according to the vertical alignment. QRect::bottom() is the
    // last row inside the rectangle, so the bottom case adds 1.
    qreal top = room.top();
    if (alignment() & Qt::AlignBottom)
        top = room.bottom() + 1 - h;
    else if (alignment() & Qt::AlignVCenter)
        top = room.top() + (room.height() - h) / 2;
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setClipRect(room);
    layout.draw(&p, QPointF(room.left(), top));
}

// Sets up exactly the state that kept() asks for. As long as it holds, sizes and lines come from
// m_layout; once a caller changes the format, alignment or wrapping, the label falls back to plain
// QLabel behaviour.
TitleLabel::TitleLabel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    // Kept glyphs are broken into lines again for each width asked.
    m_layout.setCacheEnabled(true);
    // A width of -1 marks an empty slot; it cannot match a real request, because callers clamp
    // widths to 0 or more.
    m_sizesAt.fill({-1, QSizeF()});
}

// Tells whether the label is simple enough for the remembered layout and, if so, brings that
// layout up to date. It has to run before laidOut() or sizeFor(), which trust m_layout and m_font
// as they are. A changed text or font drops every remembered size, as those belong to the old
// glyphs.
bool TitleLabel::kept() const {
    const QString shown = text();
    if (textFormat() != Qt::PlainText || !wordWrap() || alignment() != (Qt::AlignLeft | Qt::AlignTop) ||
        margin() != 0 || indent() > 0 || frameWidth() != 0 || !contentsMargins().isNull() || !isEnabled() ||
        buddy() || shown.isEmpty() || shown.isRightToLeft() || layoutDirection() != Qt::LeftToRight)
        return false;
    for (const QChar c : shown)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator)
            return false;
    // Resolved against this widget, so the comparison covers the font as it is measured on this
    // device.
    const QFont shaped(font(), this);
    if (m_text != shown || m_font != shaped) {
        m_text = shown;
        m_font = shaped;
        m_layout.setText(shown);
        m_layout.setFont(shaped);
        QTextOption option(Qt::AlignLeft);
        option.setTextDirection(Qt::LeftToRight);
        m_layout.setTextOption(option);
        m_lineWidth = -1;
        m_sizesAt.fill({-1, QSizeF()});
        m_sizeHint.reset();
        m_minimumSizeHint.reset();
    }
    return true;
}

// m_layout holds lines for one width at a time, m_lineWidth. A caller that only needs a size can
// be answered from m_sizesAt, but painting passes lines = true, because a remembered size says
// nothing about where the lines currently in the layout were broken.
QSizeF TitleLabel::laidOut(qreal width, bool lines) const {
    if (width == m_lineWidth)
        return m_laidOut;
    if (!lines)
        for (const auto &[at, size] : m_sizesAt)
            if (at == width)
                return size;
    // Lines on whole pixels, the font's leading between them.
    const qreal leading = QFontMetricsF(m_font).leading();
    // Starting at minus the leading cancels the leading added before the first line, which
    // therefore sits at 0. With lines of 15.4 and a leading of 0.5, the second starts at 15.9
    // rounded up to 16.
    qreal height = -leading, widest = 0;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(width);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        widest = std::max(widest, line.naturalTextWidth());
    }
    m_layout.endLayout();
    m_lineWidth = width;
    m_laidOut = QSizeF(widest, height);
    // The slots are used in a ring, so the oldest width is overwritten first.
    m_sizesAt[size_t(m_nextSizeAt)] = {width, m_laidOut};
    m_nextSizeAt = (m_nextSizeAt + 1) % keptWidths;
    return m_laidOut;
}

// A negative width asks for the preferred size. Fractions are rounded outward to whole pixels, and
// a minimum size set on the widget always wins.
QSize TitleLabel::sizeFor(int width) const {
    const auto bounds = [this](int w) { return QRectF(QPointF(0, 0), laidOut(std::max(0, w))).toAlignedRect().size(); };
    QSize size;
    if (width >= 0) {
        size = bounds(width);
    } else {
        // QLabel's preferred width, halved and halved again while the text
        // would take few lines there.
        const QFontMetrics fm = fontMetrics();
        const int w = std::min(fm.averageCharWidth() * labelPreferredChars, maximumSize().width());
        size = bounds(w);
        if (size.height() < 4 * fm.lineSpacing() && size.width() > w / 2)
            size = bounds(w / 2);
        if (size.height() < 2 * fm.lineSpacing() && size.width() > w / 4)
            size = bounds(w / 4);
    }
    return size.expandedTo(minimumSize());
}

QSize TitleLabel::sizeHint() const {
    if (!kept())
        return QLabel::sizeHint();
    if (!m_sizeHint)
        m_sizeHint = sizeFor(-1);
    return *m_sizeHint;
}

QSize TitleLabel::minimumSizeHint() const {
    if (!kept())
        return QLabel::minimumSizeHint();
    // Laying out at width 0 breaks at every chance, so the widest line left is the widest word.
    // The huge width does the opposite and gives the height of a single line.
    if (!m_minimumSizeHint) {
        const QSize preferred = sizeHint();
        // The widest word, and one line's height unless the preferred size is lower.
        m_minimumSizeHint = QSize(sizeFor(0).width(), std::min(sizeFor(QWIDGETSIZE_MAX).height(), preferred.height()));
    }
    return *m_minimumSizeHint;
}

int TitleLabel::heightForWidth(int width) const {
    return kept() ? sizeFor(width).height() : QLabel::heightForWidth(width);
}

void TitleLabel::paintEvent(QPaintEvent *event) {
    if (!kept()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect room = contentsRect();
    // Asks for the lines themselves, since the layout may last have been broken for another width
    // while measuring.
    const QSizeF size = laidOut(std::max(0, room.width()), true);
    QPainter p(this);
    QStyleOption option;
    option.initFrom(this);
    p.setPen(QPen(option.palette.brush(foregroundRole()), p.pen().widthF()));
    // Clipping is set only when the text outgrows its room.
    if (!QRectF(room).contains(QRectF(room.topLeft(), size)))
        p.setClipRect(room, Qt::IntersectClip);
    m_layout.draw(&p, room.topLeft());
}

QString OneLineLabel::shownText() const {
    // Rows paint their labels on every change of the list: the cut is kept until its inputs change.
    const int width = contentsRect().width();
    if (m_shownWidth != width || m_shownFrom != text() || m_shownFont != font()) {
        m_shown = fontMetrics().elidedText(text(), Qt::ElideRight, width);
        m_shownFrom = text();
        m_shownWidth = width;
        m_shownFont = font();
    }
    return m_shown;
}

QSize OneLineLabel::minimumSizeHint() const {
    // The label can shrink until just the ellipsis fits, so a long text does not hold its row
    // wide.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

void OneLineLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(alignment()), shownText());
}

// A tooltip set on the label takes precedence. Otherwise the full text is offered, but only while
// it is shown cut; any tip still open is hidden when it fits.
bool OneLineLabel::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty())
        return QLabel::event(event);
    if (shownText() != text())
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
    else
        QToolTip::hideText();
    return true;
}

} // namespace doduvadiv::app

namespace doduvadiv::app::CardParts {

OneLineLabel *line(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
    auto *label = new OneLineLabel(parent);
    // Plain text keeps markup in the string from being interpreted; it is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The name and colour of the last icon are kept as a property on the button, such as "pencil
// #ff0000ff", and an unchanged pair returns early. The colour is written with its alpha, so a
// change of opacity alone still counts.
void setSymbol(QAbstractButton *button, const QString &symbol, const QColor &color) {
    const QString key = symbol + QLatin1Char(' ') + color.name(QColor::HexArgb);
    if (button->property("shownSymbol").toString() == key)
        return;
    button->setProperty("shownSymbol", key);
    button->setIcon(Symbols::icon(symbol, color));
}

void setShown(QWidget *widget, bool shown) {
    // isHidden() reflects the widget's own state, whereas isVisible() is also false while a parent
    // is hidden and would lead to needless calls.
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

QColor withAlpha(QColor color, qreal alpha) {
    // Scales the opacity the colour already has: 0.5 with an alpha of 0.08 becomes 0.04.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QLabel *text(const QString &text, const QFont &font, const QColor &color, bool wrap, QWidget *parent) {
    auto *label = wrap ? new WrappingLabel(parent) : new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel *text(const QString &text, const QFont &font, NamedColor color, bool wrap, QWidget *parent) {
    // The parent supplies the palette, so it must not be null here. The qualified name is needed
    // because the parameter hides the function.
    return CardParts::text(text, font, NamedColors::color(color, parent->palette()), wrap, parent);
}

QLabel *symbol(const QString &name, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    // Drawn for the label's pixel ratio at this moment, so it stays sharp on a high-density
    // screen.
    label->setPixmap(Symbols::pixmap(name, size, color, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    label->setAccessibleName(name);
    return label;
}

QToolButton *button(const QString &symbol, const QString &title, const QString &toolTip, const QColor &color,
                    QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(Symbols::icon(symbol, color));
    b->setIconSize(QSize(14, 14));
    if (!title.isEmpty()) {
        b->setText(title);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    b->setToolTip(toolTip);
    // A button without a title has only its tooltip to name it for assistive tools.
    b->setAccessibleName(title.isEmpty() ? toolTip : title);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QWidget *bullet(const QString &line, const QColor &color, int dot, const QFont &font, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *label = text(line, font, NamedColors::color(NamedColor::Label, row->palette()), true, row);
    // The dot gets the height of the label's font and is aligned to the top, so it stays beside
    // the first line when the text wraps.
    layout->addWidget(new Dot(dot, color, QFontMetrics(font).height(), row), 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}

QWidget *researchLink(const HintResearch::Link &link, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    // A missing address yields an empty QUrl, which is invalid and so takes the plain text branch
    // below. Strict parsing rejects malformed addresses instead of repairing them.
    const QUrl url = link.url ? QUrl(*link.url, QUrl::StrictMode) : QUrl();
    if (url.isValid() && !url.isRelative() && LinkOpener::isAllowed(url)) {
        const QColor tint = NamedColors::color(NamedColor::Link, row->palette());
        auto *b = button(QStringLiteral("arrow.up.right.square"), link.title, url.toString(), tint, row);
        b->setFont(TextStyles::caption());
        b->setObjectName(QStringLiteral("researchLink"));
        // The address is captured by value, as the local variable is gone by the time of a click.
        QObject::connect(b, &QToolButton::clicked, row, [url] { LinkOpener::open(url); });
        h->addWidget(b);
    } else {
        const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, row->palette());
        h->addWidget(symbol(QStringLiteral("doc.text"), 11, secondary, row));
        QString label = link.title;
        if (link.source)
            label += QStringLiteral(" · ") + *link.source;
        h->addWidget(text(label, TextStyles::caption(), secondary, true, row), 1);
    }
    h->addStretch();
    return row;
}

void paintLines(QPainter &p, const QRect &box, const QString &text, const QFont &font, int lines) {
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList shown;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        shown << text.mid(line.textStart(), line.textLength()).trimmed();
        // When text remains after the last allowed line, that line is redone from its start to the
        // end of the text and elided. If it starts at 20 and covers 15 of 50 characters,
        // everything from 20 on is cut to the box. simplified() turns line breaks in that rest
        // into spaces.
        if (i == lines - 1 && line.textStart() + line.textLength() < text.size())
            shown.last() = fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, box.width());
    }
    layout.endLayout();
    p.setFont(font);
    for (int i = 0; i < shown.size(); ++i)
        p.drawText(QRect(box.left(), box.top() + i * fm.lineSpacing(), box.width(), fm.lineSpacing()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown[i]);
}

} // namespace doduvadiv::app::CardParts
