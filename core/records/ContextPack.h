#pragma once

#include "records/GlossaryEntry.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <vector>

namespace doduvadiv {

// The prepared briefing for the meeting at hand.
struct ContextPack {
    QString meetingTitle;
    QStringList attendees;
    QString summary;
    std::vector<GlossaryEntry> glossary;
    QDateTime builtAt;

    ContextPack() = default;
    ContextPack(QString meetingTitle, QStringList attendees, QString summary, std::vector<GlossaryEntry> glossary,
                QDateTime builtAt)
        : meetingTitle(std::move(meetingTitle)), attendees(std::move(attendees)), summary(std::move(summary)),
          glossary(std::move(glossary)), builtAt(std::move(builtAt)) {}

    // One value per process; its builtAt is the moment of first use.
    static const ContextPack &empty();

    // Lenient field by field; a missing or bad builtAt is the time of reading.
    // Throws DecodeError only for a value that is not an object.
    static ContextPack fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
    bool operator==(const ContextPack &) const = default;
};

} // namespace doduvadiv
