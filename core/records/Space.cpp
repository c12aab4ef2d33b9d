/*
 * Builds spaces, finds one by a free-text name and converts them to and from JSON. The four fields
 * that toJson writes are the same four that fromJson reads and qHash mixes, so a new field has to
 * be added in all three places.
 */
#include "records/Space.h"

#include "base/JSON.h"
#include "records/RecordJSON.h"
#include "base/Text.h"

#include <QHashFunctions>

namespace doduvadiv {


const QStringList &Space::colors() {
    static const QStringList palette = {
        QStringLiteral("blue"),   QStringLiteral("purple"), QStringLiteral("pink"),   QStringLiteral("orange"),
        QStringLiteral("green"),  QStringLiteral("teal"),   QStringLiteral("indigo"), QStringLiteral("red"),
        QStringLiteral("yellow"), QStringLiteral("gray"),
    };
    return palette;
}

Space Space::makeNew() { return Space{JSON::newUUID(), QString(), QString(), QString::fromLatin1(defaultColor)}; }

std::optional<Space> Space::match(const std::optional<QString> &wanted, const std::vector<Space> &spaces) {
    if (!wanted)
        return std::nullopt;
    const QString key = Text::normalizedKey(*wanted);
    for (const Space &s : spaces)
        if (Text::normalizedKey(s.name) == key)
            return s;
    // An empty key is contained in every name, so without this check a blank request would return
    // the first space. The exact pass has already run by now, so a blank request can still find a
    // space whose own name is blank.
    if (key.isEmpty())
        return std::nullopt;
    for (const Space &s : spaces)
        if (Text::normalizedKey(s.name).contains(key))
            return s;
    return std::nullopt;
}

Space Space::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("Space"));
    Space s;
    s.id = RecordJSON::uuid(r, QStringLiteral("id"));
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
