#include "telemetry/LoggedRunner.h"

#include "telemetry/RemoteLog.h"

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

    // Success at debug; a failure at error with the error's kind (never its text).
    void write(const std::optional<ErrorKind> &failure) const {
        if (!sink)
            return;
        QVariantMap attributes = RemoteLog::describe(failure);
        attributes.insert(QStringLiteral("purpose"), purpose);
        attributes.insert(QStringLiteral("provider"), provider);
        attributes.insert(QStringLiteral("duration_ms"), clock.elapsed());
        sink->log(failure ? TelemetrySink::Level::Error : TelemetrySink::Level::Debug,
                  failure ? QStringLiteral("ai request failed") : QStringLiteral("ai request finished"), attributes);
    }
};

CallRecord begin(const LoggedRunner &runner) {
    CallRecord record{runner.purpose, runner.provider, runner.sink, {}};
    record.clock.start();
    return record;
}

// Awaits the base's call and records how it went; a cancelled call is not
// recorded. `inner` keeps the base alive for as long as its call runs.
QCoro::Task<QString> recorded([[maybe_unused]] LLMRunnerPtr inner, CallRecord record, QCoro::Task<QString> call) {
    try {
        QString reply = co_await std::move(call);
        record.write(std::nullopt);
        co_return reply;
    } catch (const CancelledError &) {
        throw;
    } catch (const std::exception &error) {
        record.write(ErrorKind::of(error));
        throw;
    } catch (...) {
        record.write(ErrorKind{QStringLiteral("unknown"), QStringLiteral("std"), 0});
        throw;
    }
}
} // namespace

QCoro::Task<QString> LoggedRunner::run(QString prompt, LLMMode mode, CancelToken cancel) const {
    CallRecord record = begin(*this);
    auto call = base->run(std::move(prompt), mode, std::move(cancel));
    return recorded(base, std::move(record), std::move(call));
}

QCoro::Task<QString> LoggedRunner::run(QString prompt, LLMMode mode, ImageInputs images, CancelToken cancel) const {
    CallRecord record = begin(*this);
    auto call = base->run(std::move(prompt), mode, std::move(images), std::move(cancel));
    return recorded(base, std::move(record), std::move(call));
}

QCoro::Task<QString> LoggedRunner::stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                          CancelToken cancel) const {
    CallRecord record = begin(*this);
    auto call = base->stream(std::move(prompt), mode, std::move(images), std::move(onEvent), std::move(cancel));
    return recorded(base, std::move(record), std::move(call));
}

} // namespace doduvadiv
