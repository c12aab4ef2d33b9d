/*
 * Paints a square badge from a brand table looked up by key, a built-in SVG and, failing those, a
 * letter. The static paint does the work and paintEvent only passes it the widget's fields, so a
 * badge painted without a widget looks the same. It first fills a rounded tile, chosen by whether
 * the key is in the table and marked as a glyph, then draws either the artwork or the letter over
 * it.
 */
#include "widgets/LogoView.h"

#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

#include "mcp/BrandLogos.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace doduvadiv::app {

namespace {

QString artworkPath(const QString &key) { return QStringLiteral(":/Logos/") + key + QStringLiteral(".svg"); }

// The platform's standard gradient: the top mixed 12 % toward white.
QLinearGradient standardGradient(const QRectF &rect, const QColor &color) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    // Each channel moves 12 % of its way to 1 and alpha stays: 0.5 becomes 0.5 + 0.5 × 0.12 =
    // 0.56.
    const QColor top = QColor::fromRgbF(color.redF() + (1 - color.redF()) * 0.12f,
                                        color.greenF() + (1 - color.greenF()) * 0.12f,
                                        color.blueF() + (1 - color.blueF()) * 0.12f, color.alphaF());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, color);
    return gradient;
}

QPainterPath tile(const QRectF &rect) {
    QPainterPath path;
    const qreal radius = 0.24 * rect.width();
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The artwork drawn once per key, size and colour.
void drawArtwork(QPainter &painter, const QRectF &box, const QString &key, bool tinted) {
    QSvgRenderer renderer(artworkPath(key));
    if (!renderer.isValid())
        return;
    QSizeF size = renderer.defaultSize();
    if (size.isEmpty())
        size = box.size();
    // The largest size that keeps the proportions, then centred: 24 × 12 in a 30 × 30 box becomes
    // 30 × 15, starting 7.5 below the top.
    const QSizeF fitted = size.scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    if (!tinted) {
        renderer.render(&painter, target);
        return;
    }
    // A one-colour glyph, drawn in white.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels to stay sharp: a 30-wide target at ratio 2 gets 60 pixels, and the
    // ratio set on the image afterwards brings it back to 30 when drawn.
    QImage image((target.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
        // SourceIn keeps the alpha already drawn and replaces its colour, so the fill whitens only
        // the glyph. It needs the separate transparent image: on the badge itself the opaque tile
        // would turn white too.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), Qt::white);
    }
    image.setDevicePixelRatio(ratio);
    painter.drawImage(target.topLeft(), image);
}

} // namespace

LogoView::LogoView(std::optional<QString> key, QString name, int size, QWidget *parent)
    : QWidget(parent), m_key(std::move(key)), m_name(std::move(name)), m_size(size) {
    setFixedSize(size, size);
    setAccessibleName(m_name);
}

QColor LogoView::tileColor(const std::optional<QString> &hex) {
    const QColor grey = QColor::fromRgbF(0.24f, 0.24f, 0.24f, 1.0f);
    if (!hex || hex->isEmpty())
        return grey;
    bool ok = false;
    // Read as one hexadecimal number, so FF8000 splits into 255, 128 and 0; a leading # fails to
    // parse and gives grey.
    const uint value = hex->toUInt(&ok, 16);
    if (!ok)
        return grey;
    const double red = ((value >> 16) & 0xFF) / 255.0;
    const double green = ((value >> 8) & 0xFF) / 255.0;
    const double blue = (value & 0xFF) / 255.0;
    // Without gamma: near-black and near-white brands both get the grey, so the white glyph shows.
    const double luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    // FFFF00 has 0.2126 + 0.7152 = 0.93 and 000080 about 0.04, so both turn grey.
    if (luminance > 0.85 || luminance < 0.12)
        return grey;
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

QColor LogoView::letterColor(const QString &name, const QPalette &palette) {
    static constexpr NamedColor palette10[] = {NamedColor::Blue,  NamedColor::Purple, NamedColor::Pink,
                                               NamedColor::Orange, NamedColor::Teal,  NamedColor::Indigo,
                                               NamedColor::Green, NamedColor::Mint,   NamedColor::Cyan,
                                               NamedColor::Brown};
    // Summing code points gives the same colour on every run, unlike a seeded hash: "AB" is 65 +
    // 66 = 131, index 1, Purple. Letter order does not matter, and an empty name gives index 0,
    // Blue.
    quint64 sum = 0;
    for (const char32_t scalar : name.toUcs4())
        sum += scalar;
    return NamedColors::color(palette10[sum % 10], palette);
}

bool LogoView::hasArtwork(const QString &key) { return QFile::exists(artworkPath(key)); }

QString LogoView::kind() const {
    if (m_key)
        if (const auto found = BrandLogos::all().constFind(*m_key); found != BrandLogos::all().constEnd())
            return found->glyph ? QStringLiteral("glyph") : QStringLiteral("logo");
    return QStringLiteral("letter");
}

void LogoView::paint(QPainter &painter, const QRectF &rect, const std::optional<QString> &key, const QString &name,
                     const QPalette &palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath shape = tile(rect);
    const qreal side = rect.width();
    const auto &table = BrandLogos::all();
    const auto found = key ? table.constFind(*key) : table.constEnd();
    // A key without built-in artwork draws its letter, on the brand tile when it has one.
    const bool artwork = found != table.constEnd() && hasArtwork(*key);
    if (found != table.constEnd() && found->glyph) {
        painter.fillPath(shape, standardGradient(rect, tileColor(found->hex)));
        // An inset of 0.2 on each side leaves the glyph 60 % of the tile; the logo below gets 72
        // %.
        if (artwork)
            drawArtwork(painter, rect.adjusted(0.2 * side, 0.2 * side, -0.2 * side, -0.2 * side), *key, true);
    } else if (found != table.constEnd()) {
        painter.fillPath(shape, Qt::white);
        if (artwork)
            drawArtwork(painter, rect.adjusted(0.14 * side, 0.14 * side, -0.14 * side, -0.14 * side), *key, false);
        painter.setPen(QPen(QColor(0, 0, 0, qRound(0.08 * 255)), 1));
        // The half-pixel inset keeps the 1-wide outline, centred on its path, inside the badge's
        // rectangle.
        painter.drawPath(tile(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
    } else {
        painter.fillPath(shape, standardGradient(rect, letterColor(name, palette)));
    }
    if (!artwork) {
        QColor ink = Qt::white;
        // A full-colour brand without artwork: its letter in a colour of its own on white.
        if (found != table.constEnd() && !found->glyph)
            ink = letterColor(name, palette);
        QFont font = Fonts::system(0.46 * side, QFont::Bold);
        painter.setFont(font);
        painter.setPen(ink);
        // An empty name has no first character to read, so the tile stays blank.
        const QString letter = name.isEmpty() ? QString() : QString(name.at(0)).toUpper();
        painter.drawText(rect, Qt::AlignCenter, letter);
    }
    painter.restore();
}

void LogoView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_key, m_name, palette());
}

} // namespace doduvadiv::app
