#pragma once

#include "agent/AgentTool.h"
#include "base/Clock.h"
#include "llm/ChatBackend.h"
#include "llm/ConnectorBridge.h"
#include "llm/WebSearch.h"
#include "mcp/MCPServer.h"
#include "records/Keychain.h"

#include <QHash>
#include <QMutex>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

// Turns what the app has at hand (memory, meetings, MCP servers, the
// connector bridge, the web) into the agent's tools, and cuts a long list
// down to what fits a task.
class AgentToolbox {
public:
    AgentToolbox() = delete;

    // Results of the slow tools (MCP and web) for 900 s, cleared whole when it
    // grows past 200 entries. One per built list; safe from any thread.
    class ResultCache {
    public:
        explicit ResultCache(std::shared_ptr<Clock> clock = Clock::shared()) : m_clock(std::move(clock)) {}
        static constexpr int freshSeconds = 900;
        static constexpr int maxEntries = 200;

        std::optional<QString> get(const QString &key) const;
        void set(const QString &key, const QString &value);
        int size() const;
        // Function name (connector included), U+0001, the arguments as written.
        static QString key(const QString &functionName, const QString &arguments);

    private:
        struct Entry {
            QString value;
            QDateTime at;
        };
        std::shared_ptr<Clock> m_clock;
        mutable QMutex m_mutex;
        QHash<QString, Entry> m_entries;
    };

    // A back end that cannot answer, for gathering tools without a model.
    class NoBackend : public ChatBackend {
    public:
        QCoro::Task<ChatReply> complete(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                        CancelToken cancel = CancelToken()) const override;
        QCoro::Task<QStringList> listModels() const override;
    };

    // A search over local data: text in, text out. Called on the thread pool,
    // several at once.
    using Search = std::function<QString(const QString &query)>;
    struct Names {
        QString memory;
        QString meetings;
        QString connectors;
    };
    struct Sources {
        QList<MCPServer> servers{};
        Keychain keychain; // the workspace's, where the servers' credentials are
        std::optional<ConnectorBridge> bridge{};
        Search memory{};   // empty: no memory tool
        Search meetings{}; // empty: no meetings tool
        Names names{};
        std::optional<WebSearch> web{};
        QString webName{};
        std::shared_ptr<Clock> clock = Clock::shared(); // the cache's clock
    };

    // Memory, meetings, the allowed tools of the usable servers, the bridge,
    // the web: each only when given, in that order.
    static QCoro::Task<std::vector<AgentTool>> build(Sources sources);

    // The memory, meetings and web tools always; of the others the best
    // `limit` by words shared with the task, or, spread, each source's best
    // tools in turn.
    static std::vector<AgentTool> prune(const std::vector<AgentTool> &tools, const QString &text, int limit,
                                        bool spread = false);

    static const QByteArray querySchema;
};

} // namespace doduvadiv
