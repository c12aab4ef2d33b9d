#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace doduvadiv {

// Something the user told in Ask that may matter before a later meeting
// ("told.json"): a line's text and the text of its usable files.
struct ToldNote {
    QString id;           // UUID of the chat line
    QString conversation; // UUID of the conversation's first user line
    QString text;
    QDateTime date;

    // Strict: all four keys required; throws DecodeError.
    static ToldNote fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const ToldNote &) const = default;
};

} // namespace doduvadiv
