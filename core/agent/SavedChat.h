#pragma once

#include "records/ChatLine.h"

#include <QDateTime>
#include <QJsonObject>
#include <optional>
#include <vector>

namespace doduvadiv {

// One Ask conversation the user put aside for another, as kept in
// "chat-history.json" (newest filed first). Plain value, any thread.
struct SavedChat {
    static constexpr int keep = 50;
    static inline const QString fileName = QStringLiteral("chat-history.json");

    QString id;    // UUID of the conversation's first user line
    QString title; // that line's whole text
    std::optional<QString> scope; // UUID of the meeting the conversation was limited to
    QDateTime date; // of the conversation's last line when it was filed
    std::vector<ChatLine> lines;

    // The record of a conversation; absent when it has no user line.
    static std::optional<SavedChat> of(const std::vector<ChatLine> &chat, const std::optional<QString> &scope);
    // `chats` with `chat` filed at the front (replacing an earlier filing of the
    // same conversation), cut to the newest 50.
    static std::vector<SavedChat> filed(std::vector<SavedChat> chats, SavedChat chat);

    // Strict; throws DecodeError. "scope" may be missing or null.
    static SavedChat fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const SavedChat &) const = default;
};

} // namespace doduvadiv
