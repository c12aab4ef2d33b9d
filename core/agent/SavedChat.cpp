/*
 * Builds the record of a conversation, files it into a capped list and turns it to and from JSON.
 * The id comes from the first user line, so a conversation continued later gets the same id, and
 * filed uses that to replace the older record.
 */
#include "agent/SavedChat.h"

#include "base/JSON.h"
#include "records/RecordJSON.h"

#include <algorithm>

namespace doduvadiv {

std::optional<SavedChat> SavedChat::of(const std::vector<ChatLine> &chat, const std::optional<QString> &scope) {
    const auto first =
        std::find_if(chat.begin(), chat.end(), [](const ChatLine &l) { return l.role == ChatLine::Role::User; });
    if (first == chat.end())
        return std::nullopt;
    // back() is valid here, since finding a user line proves the chat is not empty.
    return SavedChat{first->id, first->text, scope, chat.back().date, chat};
}

std::vector<SavedChat> SavedChat::filed(std::vector<SavedChat> chats, SavedChat chat) {
    // Removing before inserting matters at the cap: refiling one of 50 chats makes 49, then 50,
    // and pushes no other out.
    std::erase_if(chats, [&](const SavedChat &c) { return c.id == chat.id; });
    chats.insert(chats.begin(), std::move(chat));
    if (chats.size() > size_t(keep))
        chats.resize(keep);
    return chats;
}

SavedChat SavedChat::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("SavedChat"));
    SavedChat c;
    c.id = RecordJSON::uuid(r, QStringLiteral("id"));
    c.title = r.string(QStringLiteral("title"));
    c.scope = RecordJSON::optionalUUID(r, QStringLiteral("scope"));
    c.date = r.date(QStringLiteral("date"));
    c.lines = r.list<ChatLine>(QStringLiteral("lines"));
    return c;
}

QJsonObject SavedChat::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("date"), JSON::formatDate(date)},
                  {QStringLiteral("lines"), JSON::toValue(lines)}};
    JSON::insertOptional(o, QStringLiteral("scope"), scope);
    return o;
}

} // namespace doduvadiv
