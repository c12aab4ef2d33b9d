#pragma once

#include <QByteArray>
#include <QColor>
#include <QLatin1StringView>
#include <QSize>
#include <QStringView>

#include <type_traits>

class QFont;
class QPalette;

namespace doduvadiv::app {

// What a drawn picture's pixels depend on, field by field, as the key of its
// copy in PixmapCache. Fields are appended as raw bytes (numbers are not
// formatted: a key is built on every paint), each text with its length, so
// two different lists of fields never make the same key. Main thread.
class PaintKey {
public:
    // `kind` names the drawing; pictures of different kinds never share a key.
    explicit PaintKey(QLatin1StringView kind);
    template <qsizetype N> explicit PaintKey(const char (&kind)[N]) : PaintKey(QLatin1StringView(kind, N - 1)) {}

    template <typename T>
    requires(std::is_arithmetic_v<T> || std::is_enum_v<T>) PaintKey &operator<<(T value) {
        m_bytes.append(reinterpret_cast<const char *>(&value), sizeof(value));
        return *this;
    }
    PaintKey &operator<<(QStringView text);
    PaintKey &operator<<(const QString &text) { return *this << QStringView(text); }
    PaintKey &operator<<(QSize size) { return *this << size.width() << size.height(); }
    PaintKey &operator<<(const QColor &color) { return *this << quint64(color.rgba64()); }
    // Its family, size, weight and style as QFont::key() has them.
    PaintKey &operator<<(const QFont &font);
    // Another key's fields, as one field (a part kept between paints).
    PaintKey &operator<<(const PaintKey &part);

    // Every colour of the palette's current group: what a style drawing with it may use.
    static PaintKey colours(const QPalette &palette);

    const QByteArray &bytes() const { return m_bytes; }
    bool operator==(const PaintKey &) const = default;

private:
    PaintKey() = default;
    QByteArray m_bytes;
};

} // namespace doduvadiv::app
