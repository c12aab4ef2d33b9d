#pragma once

#include "model/ask/AskPipeline.h"
#include "model/ask/ReplyConversation.h"

#include "base/Error.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

namespace doduvadiv {

namespace ReplyStream {

using Answering = std::function<QCoro::Task<AnswerRecord>(AskPipeline::Status, AskPipeline::Update)>;
using Use = std::function<void(const AnswerRecord &)>;

// Streams one answer into the reply line `replyID`: the status and the text
// reach the conversation only while it lives. A failure becomes the line's
// "Sorry, that didn't work: …"; a reply is handed to `use` first. Either
// way the reply ends, unless the conversation is gone by then.
template <class Conversation>
QCoro::Task<void> into(QPointer<Conversation> conversation, QString replyID, Answering answering, Use use) {
    const AskPipeline::Status status = [conversation](std::optional<QString> text) {
        if (conversation)
            conversation->setReplyStatus(std::move(text));
    };
    const AskPipeline::Update update = [conversation, replyID](QString text) {
        if (conversation)
            conversation->setReplyText(text, replyID);
    };
    AnswerRecord reply;
    std::optional<QString> failure;
    try {
        auto answer = answering(status, update);
        reply = co_await std::move(answer);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!conversation)
        co_return;
    if (failure)
        conversation->setReplyText(AskPipeline::failedPrefix + *failure, replyID);
    else
        use(reply);
    if (conversation)
        conversation->endReply();
}

} // namespace ReplyStream

} // namespace doduvadiv
