#include "telemetry/LoggedRunner.h"

#include <QElapsedTimer>

namespace doduvadiv {

namespace {
// One record of how a call went; what it needs was copied out of the runner
// before the call, so the wrapper itself may be gone when the call ends.
struct CallRecord {
    QString purpose;
    QString provider;
    std::shared_ptr<TelemetrySink> sink;
    QElapsedTimer clock;

    void write(bool ok) const {
        if (!sink)
            return;
        sink->log(ok ? TelemetrySink::Level::Info : TelemetrySink::Level::Warning,
                  ok ? QStringLiteral("ai request finished") : QStringLiteral("ai request failed"),
                  {{QStringLiteral("purpose"), purpose},
                   {QStringLiteral("provider"), provider},
                   {QStringLiteral("duration_ms"), clock.elapsed()}});
    }
};

CallRecord begin(const LoggedRunner &runner) {
    CallRecord record{runner.purpose, runner.provider, runner.sink, {}};
    record.clock.start();
    return record;
}
} // namespace

// Each call awaits the base's task in its own statement (GCC 12 mishandles
// temporaries across a co_await); a cancelled call is not recorded.
QCoro::Task<QString> LoggedRunner::run(QString prompt, LLMMode mode, CancelToken cancel) const {
    LLMRunnerPtr inner = base;
    const CallRecord record = begin(*this);
    try {
        auto task = inner->run(std::move(prompt), mode, std::move(cancel));
        QString reply = co_await std::move(task);
        record.write(true);
        co_return reply;
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        record.write(false);
        throw;
    }
}

QCoro::Task<QString> LoggedRunner::run(QString prompt, LLMMode mode, ImageInputs images, CancelToken cancel) const {
    LLMRunnerPtr inner = base;
    const CallRecord record = begin(*this);
    try {
        auto task = inner->run(std::move(prompt), mode, std::move(images), std::move(cancel));
        QString reply = co_await std::move(task);
        record.write(true);
        co_return reply;
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        record.write(false);
        throw;
    }
}

QCoro::Task<QString> LoggedRunner::stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                          CancelToken cancel) const {
    LLMRunnerPtr inner = base;
    const CallRecord record = begin(*this);
    try {
        auto task = inner->stream(std::move(prompt), mode, std::move(images), std::move(onEvent), std::move(cancel));
        QString reply = co_await std::move(task);
        record.write(true);
        co_return reply;
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        record.write(false);
        throw;
    }
}

} // namespace doduvadiv
