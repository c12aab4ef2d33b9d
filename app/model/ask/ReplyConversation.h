#pragma once

#include <QString>
#include <optional>

namespace doduvadiv {

// A conversation a streamed reply is written into: the Ask chat or the
// in-call chat. Main thread.
class ReplyConversation {
public:
    virtual ~ReplyConversation() = default;
    virtual void setReplyStatus(std::optional<QString> status) = 0;
    // Replaces the text of the reply line with this id; nothing when it is gone.
    virtual void setReplyText(const QString &text, const QString &lineID) = 0;
    // The reply is over: the running flag and the status line go, the conversation is kept.
    virtual void endReply() = 0;
};

} // namespace doduvadiv
