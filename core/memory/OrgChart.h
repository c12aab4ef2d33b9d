#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// The imported org chart of one workspace ("org.json"): who works there and
// who reports to whom. Immutable once imported; the look-ups and importers
// are pure functions, usable on any thread.
struct OrgChart {
    struct Member {
        QString name;
        std::optional<QString> title;
        std::optional<QString> email; // lower-case
        std::optional<QString> department;
        std::optional<QString> team;
        std::optional<QString> location;
        std::optional<QString> manager;      // the manager's name as the source gave it
        std::optional<QString> managerEmail; // lower-case

        // Strict on "name"; other keys optional, unknown keys ignored. Throws DecodeError.
        static Member fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
        bool operator==(const Member &) const = default;
    };

    std::vector<Member> members; // import order
    QString source;
    QDateTime importedAt;

    OrgChart() = default;
    OrgChart(std::vector<Member> members, QString source, QDateTime importedAt)
        : members(std::move(members)), source(std::move(source)), importedAt(std::move(importedAt)) {}

    // By e-mail first (case-insensitive), then by normalised name.
    std::optional<Member> member(const std::optional<QString> &email, const QString &name) const;
    std::optional<Member> manager(const Member &of) const;
    std::vector<Member> reports(const Member &of) const;
    // One line describing the member, ending with the chart's source in brackets.
    QString summary(const Member &of) const;
    // "- <summary>" lines of the members `text` speaks of, at most `limit`; empty when none.
    QString context(const QString &text, int limit) const;

    // ---- import --------------------------------------------------------------
    // A chart from an exported file (JSON list, object or tree, or a CSV sheet),
    // or absent when the file does not look like an org chart.
    static std::optional<OrgChart> parse(const QByteArray &bytes, const QString &source);
    static std::vector<Member> fromJSON(const QJsonValue &value);
    // This person (when named) and everyone below, depth first.
    static std::vector<Member> walk(const QJsonObject &person, const std::optional<Member> &managerAbove);
    static std::vector<Member> fromCSV(const QString &text);
    // Fields of one CSV line; double quotes group, and are not kept.
    static QStringList csvFields(QStringView line);

    // Strict: "members", "source" and "importedAt" required; throws DecodeError.
    static OrgChart fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const OrgChart &) const = default;
};

} // namespace doduvadiv
