#pragma once

#include "base/JSON.h"

#include "records/HintResearch.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace doduvadiv {

// One explained term shown while a meeting runs.
struct Hint {
    enum class Status { Ready, Checking, Workspace };
    // A grading of `unfamiliarity` for labels and filters; never stored.
    enum class Rating { LikelyNew, MaybeNew, ProbablyKnown };

    QString id; // upper-case UUID text
    QString term;
    QString explanation;
    qint64 unfamiliarity = 0; // 0-100 by convention
    QString reason;
    std::optional<QString> source;
    Status status = Status::Ready;
    double time = 0; // seconds since the meeting's start
    std::optional<QString> heardAs;
    std::optional<HintResearch> research;

    bool operator==(const Hint &) const = default;

    Rating rating() const { return ratingFor(unfamiliarity); }
    static Rating ratingFor(qint64 unfamiliarity);
    static QString label(Rating rating); // "Likely new", "Maybe new", "Probably known"
    static QString rawValue(Status status);
    static std::optional<Status> statusFromRaw(const QString &raw);

    // Whether an explanation talks about the transcript instead of the term.
    static bool isAboutTranscript(const QString &text);

    // Strict: required keys, exact status; null optionals read as absent.
    static Hint fromJson(const QJsonObject &object);
    static Hint fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
