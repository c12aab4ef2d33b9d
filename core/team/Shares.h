#pragma once

#include "records/MeetingRecord.h"
#include "team/Teams.h"
#include "team/TeamTools.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace doduvadiv {

namespace JSON {
class SimdObject;
}

// Meeting recaps shared on the account server with a team workspace or
// behind a public link: the shareable copy of a meeting and the operations
// that save, list and fetch shares. Stateless; any thread.
namespace Shares {

// A read-only copy of one meeting made for other people.
struct Recap {
    struct Term {
        QString term;
        QString meaning;
        bool operator==(const Term &) const = default;
    };
    struct Line {
        double time = 0;
        QString speaker;
        QString text;
        bool operator==(const Line &) const = default;
    };
    QString title;
    QString startedAt; // UTC, whole seconds, "Z"
    std::optional<qint64> minutes;
    QString app;
    QStringList attendees;
    QString summary;
    QStringList keyPoints;
    QStringList actionItems;
    QStringList topics;
    std::vector<Term> terms;
    std::vector<Line> transcript;

    // `you` names the user's own lines; a record without an end counts up to `now`.
    static Recap of(const MeetingRecord &record, bool withTranscript, const QString &you, const QDateTime &now);
    std::optional<QDateTime> startDate() const;
    QJsonObject toJson() const;
    template <typename Object> static Recap fromJson(const Object &object);
    bool operator==(const Recap &) const = default;
};

enum class LinkMode { Keep, New, Off };
QString rawValue(LinkMode mode);

// The reply to a save.
struct Saved {
    QString id;
    std::optional<QString> workspace;
    bool hasLink = false;
    std::optional<double> linkExpires; // milliseconds since 1970
    std::optional<QString> linkURL;
    std::optional<std::vector<TeamTools::Rule>> memberRules;
    template <typename Object> static Saved fromJson(const Object &object);
    bool operator==(const Saved &) const = default;
};

// One of the signed-in user's own shares.
struct Mine {
    QString id;
    QString meetingId;
    std::optional<QString> workspace;
    bool withTranscript = false;
    bool hasLink = false;
    std::optional<double> linkExpires;
    std::optional<QDateTime> linkExpiry() const;
    QJsonObject toJson() const;
    template <typename Object> static Mine fromJson(const Object &object);
    bool operator==(const Mine &) const = default;
};

// A shared recap as a workspace's list shows it.
struct Listed {
    QString id;
    QString title;
    QString startedAt;
    bool withTranscript = false;
    Teams::Person owner;
    bool mine = false;
    std::optional<QDateTime> startDate() const;
    QJsonObject toJson() const;
    template <typename Object> static Listed fromJson(const Object &object);
    bool operator==(const Listed &) const = default;
};

struct Full {
    QString id;
    Teams::Person owner;
    Recap recap;
    template <typename Object> static Full fromJson(const Object &object);
    bool operator==(const Full &) const = default;
};

// POST "shares". An empty or null reply gives none.
QCoro::Task<std::optional<Saved>> save(Recap recap, QString meetingID, std::optional<QString> workspace, LinkMode link,
                                       int linkDays, QString token);
QCoro::Task<std::vector<Mine>> mine(QString token);
QCoro::Task<std::vector<Listed>> list(QString workspace, QString token);
QCoro::Task<Full> get(QString id, QString token);

} // namespace Shares

} // namespace doduvadiv
