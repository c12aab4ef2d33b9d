#pragma once

#include "model/workspace/Workspace.h"
#include "model/memory/MemoryNotes.h"

#include "base/Clock.h"
#include "base/EventLog.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace doduvadiv {

class AgentSetup;
class AskPipeline;
class BackgroundIndex;
class MeetingList;
class Runners;
class WorkspaceData;
class WorkspaceMemory;

// The developer benchmark of the memory-first answering paths: every case
// of a file through each selected setup, one run after the other, each
// run's times, sizes and answer written to a result file after every run.
// Started by "--benchmark <cases> <out> [--setups a,b]"; ends the process.
// Main thread; the runners' callbacks reach the recorders from any thread.
class MemoryBenchmark : public QObject {
    Q_OBJECT

public:
    enum class BenchMode { Ask, Live, Card, Search };
    static QString rawValue(BenchMode mode);

    struct BenchCase {
        QString id;
        QString question;
        // Strict: both keys are required strings; throws DecodeError.
        static BenchCase fromJson(const QJsonObject &object);
    };
    struct BenchSetup {
        QString name;
        BenchMode mode = BenchMode::Ask;
        bool prepared = false;
        std::optional<MemorySource> memory;
        bool agent = false;
    };
    struct BenchResult {
        QString id;
        QString setup;
        QString question;
        std::optional<double> firstText;
        double total = 0;
        double memorySeconds = 0;
        QStringList searches;
        bool searched = false;
        int promptChars = 0;
        int preparedChars = 0;
        int memoryChars = 0;
        QString reply;
        std::optional<QString> error;
        std::optional<int> steps;
        std::optional<QStringList> trail;
        QJsonObject toJson() const;
        static BenchResult fromJson(const QJsonObject &object);
    };
    // First text and searches of one run, written from the runners' threads.
    class BenchEvents {
    public:
        explicit BenchEvents(qint64 startMs) : m_start(startMs) {}
        void text(const QString &text);
        void search(const QString &name);
        std::optional<double> first() const;
        QStringList searches() const;

    private:
        mutable std::mutex m_lock;
        qint64 m_start;
        std::optional<double> m_first;
        QStringList m_searches;
    };
    // The highest step an agent run reported.
    class BenchSteps {
    public:
        void step(int step);
        int highest() const;

    private:
        mutable std::mutex m_lock;
        int m_highest = 0;
    };

    static const QList<BenchSetup> &setups();
    static constexpr int memoryCharacters = 2500;
    static inline const QString noAgent = QStringLiteral("The agent needs an API provider");

    struct Neighbours {
        Workspace workspace;
        // The paths measured: memory notes, the answer passes and the agent.
        MemoryNotes *notes;
        AskPipeline *pipeline;
        AgentSetup *agent;
        // The background briefs of the prepared setups.
        BackgroundIndex *index;
    };

    explicit MemoryBenchmark(Neighbours neighbours, QObject *parent = nullptr);

    // Runs everything, then ends the process (status 1 when the case file
    // can't be read or the result file couldn't be saved). The event log is flushed first so its last lines stay.
    QCoro::Task<void> runBenchmark(QString cases, QString out, QSet<QString> only);
    QCoro::Task<BenchResult> benchmark(BenchCase bench, BenchSetup setup);
    // The plain text of an answer-card reply.
    static QString cardText(const QString &raw);
    // The switches of a launch, or none: "--benchmark <cases> <out> [--setups a,b]".
    struct Switch {
        QString cases;
        QString out;
        QSet<QString> only;
    };
    static std::optional<Switch> parse(const QStringList &arguments);

    // Ends the process; tests replace it.
    std::function<void(int)> exitProcess;

private:
    Neighbours m_n;
};

} // namespace doduvadiv
