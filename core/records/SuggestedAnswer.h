#pragma once

#include "base/JSON.h"

#include "records/AgentProgress.h"

#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// The card drafted for a question put to the user during a meeting.
struct SuggestedAnswer {
    enum class Status { Drafting, Ready, Failed };
    enum class Addressee { You, Other, Everyone, Unclear };

    QString id; // upper-case UUID text
    QString question;
    QString opener;
    QStringList points;
    QStringList sources;
    Status status = Status::Drafting;
    double time = 0; // seconds since the meeting's start
    std::optional<Addressee> askedTo;
    std::optional<QString> askedName;
    std::optional<AgentProgress> progress;
    std::optional<QStringList> trail;

    SuggestedAnswer() = default;
    SuggestedAnswer(QString id, QString question, QString opener, QStringList points, QStringList sources,
                    Status status, double time)
        : id(std::move(id)), question(std::move(question)), opener(std::move(opener)), points(std::move(points)),
          sources(std::move(sources)), status(status), time(time) {}

    bool operator==(const SuggestedAnswer &) const = default;

    // True unless the question was put to someone else, the room, or nobody clear.
    bool forYou() const { return !askedTo || *askedTo == Addressee::You; }
    // Who the question was put to, in one line ("You were asked", "Anna was asked", …).
    QString askedLabel() const;

    static QString rawValue(Status status);
    static QString rawValue(Addressee addressee);
    static std::optional<Status> statusFromRaw(const QString &raw);
    static std::optional<Addressee> addresseeFromRaw(const QString &raw);

    // Strict: required keys, exact raw values; null optionals read as absent.
    static SuggestedAnswer fromJson(const QJsonObject &object);
    static SuggestedAnswer fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
