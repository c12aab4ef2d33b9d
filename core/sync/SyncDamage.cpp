/*
 * Sorts a relative path into one of four kinds by fixed name tables and the meetings folder, then
 * holds a file's bytes to the shape that kind requires. Both public checks go through the same
 * classification, so a path that is not decoded passes whatever its bytes are. The logging
 * function stands apart and writes one line for each held entry.
 */
#include "sync/SyncDamage.h"

#include "base/EventLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace doduvadiv::SyncDamage {

namespace {
enum class Kind { notDecoded, json, list, object };

// The files the stores keep at the root: record lists, single objects, and
// the rest, which must at least be complete JSON. Other files are not read
// back by the app.
Kind kindOf(const QString &path) {
    static const QSet<QString> lists{
        QStringLiteral("tasks.json"),        QStringLiteral("spaces.json"),       QStringLiteral("archive.json"),
        QStringLiteral("corrections.json"),  QStringLiteral("briefings.json"),    QStringLiteral("told.json"),
        QStringLiteral("people.json"),       QStringLiteral("chat-history.json"), QStringLiteral("recipes.json"),
        QStringLiteral("guide-drafts.json"), QStringLiteral("quiz-history.json")};
    static const QSet<QString> objects{QStringLiteral("profile.json"), QStringLiteral("memory.json"),
                                       QStringLiteral("quiz.json"), QStringLiteral("team-glossary.json")};
    static const QSet<QString> others{QStringLiteral("context-pack.json"),    QStringLiteral("org.json"),
                                      QStringLiteral("answer-feedback.json"), QStringLiteral("daily-reviews.json"),
                                      QStringLiteral("study-guide.json"),     QStringLiteral("chat.json"),
                                      QStringLiteral("share-links.json"),     QStringLiteral("google-calendar.json")};
    if (!path.endsWith(QLatin1String(".json")))
        return Kind::notDecoded;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        return lists.contains(path)     ? Kind::list
               : objects.contains(path) ? Kind::object
               : others.contains(path)  ? Kind::json
                                        : Kind::notDecoded;
    }
    // For "meetings/a.json" the slash is at 8 and the name is "a.json".
    const QString name = path.mid(slash + 1);
    // Only direct children count: "meetings/x/a.json" leaves a slash in the name and is not
    // decoded. The path is known to end in ".json", five characters, so the size test asks for at
    // least one character before it.
    if (path.left(slash) == QLatin1String("meetings") && !name.contains(QLatin1Char('/')) &&
        !name.startsWith(QLatin1Char('.')) && name.size() > 5)
        return Kind::object;
    return Kind::notDecoded;
}
} // namespace

bool isDecodedByApp(const QString &relativePath) {
    return kindOf(relativePath) != Kind::notDecoded;
}

bool decodes(const QString &relativePath, const QByteArray &bytes) {
    const Kind kind = kindOf(relativePath);
    if (kind == Kind::notDecoded)
        return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Empty bytes are a parse error too, so an empty file of a decoded kind counts as damaged.
    if (error.error != QJsonParseError::NoError)
        return false;
    switch (kind) {
    case Kind::list:
        // An empty array passes, since the loop finds nothing to refuse. A single string or number
        // among the objects fails the whole list.
        if (!document.isArray())
            return false;
        for (const QJsonValue &element : document.array())
            if (!element.isObject())
                return false;
        return true;
    case Kind::object:
        return document.isObject();
    case Kind::json:
    case Kind::notDecoded:
        break;
    }
    return document.isArray() || document.isObject();
}

void log(const std::vector<HeldPaths::Held> &damaged) {
    for (const HeldPaths::Held &entry : damaged)
        EventLog::writeShared(QStringLiteral("kept out of the sync: ") + entry.reason);
}

} // namespace doduvadiv::SyncDamage
