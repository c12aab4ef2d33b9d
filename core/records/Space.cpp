#include "records/Space.h"

#include "base/Json.h"

#include <QHashFunctions>

namespace doduvadiv {

namespace {

bool isTrimmable(char32_t c) {
    if (QChar::isSpace(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

// Trims white space, line breaks and punctuation at both ends, then lower-cases.
QString normalized(const QString &name) {
    const QList<uint> points = name.toUcs4();
    qsizetype first = 0, last = points.size();
    while (first < last && isTrimmable(points[first]))
        ++first;
    while (last > first && isTrimmable(points[last - 1]))
        --last;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()) + first, last - first).toLower();
}

} // namespace

const QStringList &Space::colors() {
    static const QStringList palette = {
        QStringLiteral("blue"),   QStringLiteral("purple"), QStringLiteral("pink"),   QStringLiteral("orange"),
        QStringLiteral("green"),  QStringLiteral("teal"),   QStringLiteral("indigo"), QStringLiteral("red"),
        QStringLiteral("yellow"), QStringLiteral("gray"),
    };
    return palette;
}

Space Space::makeNew() { return Space{Json::newUUID(), QString(), QString(), QString::fromLatin1(defaultColor)}; }

std::optional<Space> Space::match(const std::optional<QString> &wanted, const std::vector<Space> &spaces) {
    if (!wanted)
        return std::nullopt;
    const QString key = normalized(*wanted);
    for (const Space &s : spaces)
        if (normalized(s.name) == key)
            return s;
    if (key.isEmpty())
        return std::nullopt;
    for (const Space &s : spaces)
        if (normalized(s.name).contains(key))
            return s;
    return std::nullopt;
}

Space Space::fromJson(const QJsonObject &object) {
    Json::Reader r(object, QStringLiteral("Space"));
    Space s;
    s.id = r.string(QStringLiteral("id"));
    auto id = Json::normalizedUUID(s.id);
    if (!id)
        r.fail(QStringLiteral("id"), QStringLiteral("is not a UUID"));
    s.id = *id;
    s.name = r.string(QStringLiteral("name"));
    s.about = r.string(QStringLiteral("about"));
    s.color = r.string(QStringLiteral("color"));
    return s;
}

QJsonObject Space::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("about"), about},
        {QStringLiteral("color"), color},
    };
}

size_t qHash(const Space &space, size_t seed) { return qHashMulti(seed, space.id, space.name, space.about, space.color); }

} // namespace doduvadiv
