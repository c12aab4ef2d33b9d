#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

// An onboarding guide written in the background, held until the user
// reviews it, saves it to the team or discards it. Plain value, any thread.
struct GuideDraft {
    QString team; // the team's identifier: at most one draft per team
    QString title;
    QString body; // Markdown, heading included
    QString focus; // the role it was written for; may be empty
    QDateTime created;

    // Strict: every key required, `created` as seconds since 2001-01-01.
    static GuideDraft fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const GuideDraft &) const = default;
};

// "guide-drafts.json": a compact array of drafts, removed with the last
// draft. A file that is there but does not decode reads as no drafts and is
// kept aside before the next write. Blocks on the caller's thread.
struct GuideDraftStore {
    QString path;

    explicit GuideDraftStore(QString path) : path(std::move(path)) {}

    std::vector<GuideDraft> all() const;
    // The first draft of that team (exact comparison).
    std::optional<GuideDraft> draft(const QString &team) const;
    // Replaces the team's draft, placing it after the other teams' drafts.
    bool save(const GuideDraft &draft) const;
    // Removes the team's draft; rewrites the file even when there was none.
    bool clear(const QString &team) const;

private:
    std::vector<GuideDraft> read(bool *unreadable) const;
    bool write(const std::vector<GuideDraft> &drafts, bool unreadable) const;
};

} // namespace doduvadiv
