#pragma once

#include "quiz/Quiz.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

struct UpcomingMeeting;

// The briefing of one calendar event ("briefings.json"): a short Markdown
// note written before the meeting, later joined by its talking points, prep
// quiz and slide deck. Plain value, any thread.
struct MeetingBriefing {
    struct Section {
        QString label;
        QStringList items; // never empty
        bool operator==(const Section &) const = default;
    };
    // Pieces the notification text is made from.
    struct NotificationParts {
        QStringList names; // at most three first names
        std::optional<QString> owe;
        std::optional<QString> ready;
        std::optional<QString> lastTime;
        bool operator==(const NotificationParts &) const = default;
    };

    QString id; // the calendar event's identifier
    QString title;
    QDateTime start;
    QStringList attendees;
    QString text; // Markdown, as Briefer::clean left it
    QDateTime createdAt;
    bool notified = false;
    std::optional<std::vector<Quiz::Question>> quiz;
    std::optional<QString> talkingPoints;
    std::optional<QDateTime> talkingPointsAt;
    std::optional<QStringList> sources;
    std::optional<QString> signature; // lower-case hexadecimal
    std::optional<qint64> refreshes;
    std::optional<QString> deckID; // upper-case UUID of the slide deck

    MeetingBriefing() = default;
    MeetingBriefing(QString id, QString title, QDateTime start, QStringList attendees, QString text,
                    QDateTime createdAt, bool notified)
        : id(std::move(id)), title(std::move(title)), start(std::move(start)), attendees(std::move(attendees)),
          text(std::move(text)), createdAt(std::move(createdAt)), notified(notified) {}

    // Same event identifier, or the same title (case and outer blanks aside)
    // with starts less than a minute apart: calendars re-issue identifiers.
    bool isFor(const UpcomingMeeting &event) const;
    std::vector<Section> sections() const;
    NotificationParts notificationParts() const;
    // The first item of the first section, or empty.
    QString preview() const;

    // Asks a tool-using model to improve a briefing from the work tools.
    static QString refinePrompt(const QString &draft, const QString &title);

    // Strict: the seven plain keys required, optionals absent when missing;
    // throws DecodeError.
    static MeetingBriefing fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const MeetingBriefing &) const = default;
};

} // namespace doduvadiv
