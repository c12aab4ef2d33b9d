/*
 * Appends each field's raw bytes to one array, with a length in front of whatever varies in size.
 */
#include "widgets/paint/PaintKey.h"

#include <QFont>
#include <QPalette>

namespace doduvadiv::app {

PaintKey::PaintKey(QLatin1StringView kind) {
    *this << kind.size();
    m_bytes.append(kind.data(), kind.size());
}

PaintKey &PaintKey::operator<<(QStringView text) {
    *this << qsizetype(text.size());
    // The size counts UTF-16 units, so "ab" adds its length and then 4 bytes.
    m_bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    return *this;
}

PaintKey &PaintKey::operator<<(const QFont &font) {
    return *this << font.key();
}

PaintKey &PaintKey::operator<<(const PaintKey &part) {
    *this << part.m_bytes.size();
    m_bytes.append(part.m_bytes);
    return *this;
}

PaintKey PaintKey::colours(const QPalette &palette) {
    PaintKey key;
    // One 64-bit colour per role, so the loop appends without growing the array again.
    key.m_bytes.reserve(QPalette::NColorRoles * qsizetype(sizeof(quint64)));
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        key << palette.color(QPalette::ColorRole(role));
    return key;
}

} // namespace doduvadiv::app
