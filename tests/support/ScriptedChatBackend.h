#pragma once

#include "llm/ChatBackend.h"

#include <QMutex>
#include <chrono>
#include <optional>

namespace doduvadiv::test {

// A chat back end that answers from a script and records every request:
// exact control of streamed pieces, delays, hangs and failures. Providers
// are out of reach in tests; this is the seam the loops are written against.
class ScriptedChatBackend : public ChatBackend {
public:
    struct Step {
        QString text{};
        QList<ChatToolCall> calls{};
        QStringList streamed{};                    // text reports before the wait
        bool fail = false;                         // throws APIError http 503 "down"
        std::chrono::milliseconds delay{0};        // wait before replying
        bool ignoresCancel = false;                // the wait does not end on cancel
        QStringList streamedLate{};                // text reports after the wait
    };
    struct Request {
        QString model;
        QList<ChatTurn> turns;
        QList<ChatTool> tools;
        double timeout = 0;
    };
    mutable QList<Step> script;
    std::optional<Step> repeat; // used when the script has run out
    mutable QList<Request> requests;
    mutable int cancelled = 0; // waits ended by their token
    mutable int wokeLate = 0;  // steps with late text whose wait ended (abandoned or not)

    QCoro::Task<ChatReply> complete(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                    CancelToken cancel = CancelToken()) const override;
    QCoro::Task<ChatReply> stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                  TextHandler onText, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QStringList> listModels() const override { co_return QStringList(); }
};

} // namespace doduvadiv::test
