#pragma once

#include "base/JSON.h"

#include "records/AnswerReview.h"
#include "records/AnswerScore.h"
#include "records/ChatLine.h"
#include "records/FollowUpDraft.h"
#include "records/Hint.h"
#include "records/MeetingSummary.h"
#include "records/SuggestedAnswer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// One meeting, from the moment listening starts to the finished recap.
// Times inside the meeting are seconds since `startedAt`.
struct MeetingRecord {
    struct Line {
        double time = 0; // seconds since the meeting's start
        QString text;
        std::optional<QString> speaker; // "You" for the user's own microphone
        std::optional<QString> guess;   // a guessed speaker for call audio

        static inline const QString you = QStringLiteral("You");

        bool operator==(const Line &) const = default;
        bool isYou() const { return speaker && *speaker == you; }

        // Strict: `time` and `text` required.
        static Line fromJson(const QJsonObject &object);
        static Line fromJson(const JSON::SimdObject &object);
        // A line from its decoded parts: the time held to a sane range, and
        // the common "You" shared rather than copied.
        static Line of(double time, QString text, std::optional<QString> speaker, std::optional<QString> guess);
        QJsonObject toJson() const;
    };

    QString id; // upper-case UUID text; also names the meeting's file
    QString title;
    QString app; // the call's application, "manual", "replay" or "sample"
    QDateTime startedAt;
    std::optional<QDateTime> endedAt; // absent while live
    QStringList attendees;
    std::vector<Line> transcript;
    std::vector<Hint> hints;
    std::optional<MeetingSummary> summary;
    std::optional<std::vector<SuggestedAnswer>> answers;
    std::optional<QString> endReason;
    std::optional<bool> interrupted;
    std::optional<QString> spaceID; // upper-case UUID text
    std::optional<bool> personal;
    std::optional<std::vector<AnswerReview>> reviews;
    std::optional<AnswerScore> answerScore;
    std::optional<std::vector<ChatLine>> liveChat;
    std::optional<FollowUpDraft> followUp;
    std::optional<QString> suggestedWorkspace;

    MeetingRecord() = default;
    MeetingRecord(QString id, QString title, QString app, QDateTime startedAt, std::optional<QDateTime> endedAt,
                  QStringList attendees, std::vector<Line> transcript, std::vector<Hint> hints,
                  std::optional<MeetingSummary> summary, std::optional<QString> endReason);

    bool operator==(const MeetingRecord &) const = default;

    // The title, or "Untitled meeting" / "<app> call" when it is empty.
    QString displayTitle() const;
    // Lines as "You: …", "<guess> (probably): …" or bare text, joined by "\n".
    QString transcriptText() const;
    // Seconds from the start to the end, or to now (the shared clock) while live.
    double duration() const;
    // Non-empty pieces of every line split at U+0020.
    qint64 wordCount() const;
    bool hasYourVoice() const;
    // The texts of the lines within `seconds` of the hint's time, joined by spaces.
    QString context(const Hint &around, double seconds) const;
    // What the user actually said in reply to a suggested answer.
    QStringList yourReply(const SuggestedAnswer &to) const;

    // Whether listening should resume `last` instead of starting a new record.
    static constexpr double continuationWindow = 600;
    static bool shouldContinue(const MeetingRecord &last, const QDateTime &now,
                               const std::optional<QString> &eventTitle);

    // Strict: a missing required key or a wrong type throws DecodeError.
    static MeetingRecord fromJson(const QJsonObject &object);
    static MeetingRecord fromJson(const QJsonDocument &document);
    static MeetingRecord fromJson(const JSON::SimdObject &object);
    // As strict, but the transcript is only checked to be an array and left
    // empty, for readers that take its lines on their own.
    static MeetingRecord fromJsonWithoutLines(const JSON::SimdObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
