/*
 * Recognises conflict copies by name, decides whether a file's copies can be merged, and orders
 * the two sides for the merge. A name counts as a copy only when the plain file stands beside it.
 */
#include "sync/SyncConflicts.h"

#include "sync/SyncDamage.h"
#include "sync/SyncFiles.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace doduvadiv::SyncConflicts {

std::pair<QString, QString> splitName(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at 0 counts as none: ".profile" is all stem.
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

QString joinName(const QString &stem, const QString &extension) {
    return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
}

std::optional<QString> copyOf(const QString &name, const QSet<QString> &siblings) {
    const auto [stem, extension] = splitName(name);
    static const QRegularExpression syncthing(
        QStringLiteral("^(.+)\\.sync-conflict-[0-9]{8}-[0-9]{6}(-[A-Za-z0-9]+)?$"));
    if (const QRegularExpressionMatch m = syncthing.match(stem); m.hasMatch()) {
        const QString plain = joinName(m.captured(1), extension);
        if (siblings.contains(plain))
            return plain;
    }
    // "<stem> (… conflicted copy …)": the plain stem may hold " (" itself,
    // so every opening is tried against the siblings.
    if (!stem.endsWith(QLatin1Char(')')))
        return std::nullopt;
    // For "a (b) (conflicted copy 1)" the first opening gives "a"; if no such sibling exists, the
    // next gives "a (b)".
    for (qsizetype at = stem.indexOf(QLatin1String(" (")); at > 0; at = stem.indexOf(QLatin1String(" ("), at + 1)) {
        // The 3 is the " (" and the closing ")".
        const QString inside = stem.mid(at + 2, stem.size() - at - 3);
        if (!inside.contains(QLatin1String("conflicted copy"), Qt::CaseInsensitive))
            continue;
        const QString plain = joinName(stem.left(at), extension);
        if (siblings.contains(plain))
            return plain;
    }
    return std::nullopt;
}

bool mergesCopiesOf(const QString &relativePath, const QByteArray &fileBytes) {
    if (!SyncDamage::isDecodedByApp(relativePath))
        return false;
    const qsizetype slash = relativePath.indexOf(QLatin1Char('/'));
    // At the root the content decides, so bytes that don't parse give false.
    if (slash < 0)
        return QJsonDocument::fromJson(fileBytes).isArray();
    // One slash only: "meetings/a.json" passes, "meetings/x/a.json" does not.
    return relativePath.left(slash) == QLatin1String("meetings") &&
           relativePath.indexOf(QLatin1Char('/'), slash + 1) < 0;
}

QByteArray merge(const QByteArray &file, const QByteArray &copy, bool copyIsLater) {
    // SyncFiles::merge gets the winning side first.
    return copyIsLater ? SyncFiles::merge(copy, file) : SyncFiles::merge(file, copy);
}

} // namespace doduvadiv::SyncConflicts
