/*
 * Collects single paths and whole folders to leave alone, and answers whether a path falls under
 * either. Reasons go to a separate list that has no say in that answer.
 */
#include "sync/HeldPaths.h"

namespace doduvadiv {

void HeldPaths::note(const QString &path, const QString &reason) {
    // The first reason for a path wins; a hold without one leaves room for a later reason.
    if (!reason.isEmpty() && !m_noted.contains(path)) {
        m_noted.insert(path);
        m_reported.push_back({path, reason});
    }
}

void HeldPaths::hold(const QString &path, const QString &reason) {
    m_paths.insert(path);
    note(path, reason);
}

void HeldPaths::holdTree(const QString &folder, const QString &reason) {
    m_trees.insert(folder);
    note(folder, reason);
}

bool HeldPaths::holds(const QString &path) const {
    if (m_paths.contains(path))
        return true;
    // Any folder of the path (or the path itself) held as a tree.
    for (qsizetype end = path.size(); end > 0; end = path.lastIndexOf(QLatin1Char('/'), end - 1)) {
        // For "a/b/c" this tries "a/b/c", "a/b", then "a".
        if (m_trees.count(path.left(end)))
            return true;
    }
    return false;
}

void HeldPaths::add(const HeldPaths &other) {
    m_paths.unite(other.m_paths);
    m_trees.insert(other.m_trees.begin(), other.m_trees.end());
    for (const Held &held : other.m_reported)
        note(held.path, held.reason);
}

} // namespace doduvadiv
