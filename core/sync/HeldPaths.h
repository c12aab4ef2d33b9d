#pragma once

#include <QSet>
#include <QString>
#include <set>
#include <vector>

namespace doduvadiv {

// Paths a pass keeps out: neither side is touched and the base stays, so the
// next pass decides again. A path is held alone or with everything below it
// (a link or file where a folder belongs). Held paths with a reason are the
// pass report's "Couldn't sync" lines; without one (a file still downloading)
// they are simply waited for. Plain value; any thread.
class HeldPaths {
public:
    struct Held {
        QString path;
        QString reason; // one sentence naming the path; empty: nothing to report
        bool operator==(const Held &) const = default;
    };

    void hold(const QString &path, const QString &reason = {});
    // `folder` itself and every path below it.
    void holdTree(const QString &folder, const QString &reason = {});
    bool holds(const QString &path) const;
    void add(const HeldPaths &other);
    // The ones with a reason, in the order they were held, each path once.
    const std::vector<Held> &reported() const { return m_reported; }

private:
    void note(const QString &path, const QString &reason);

    QSet<QString> m_paths;
    std::set<QString> m_trees;
    std::vector<Held> m_reported;
    QSet<QString> m_noted;
};

} // namespace doduvadiv
