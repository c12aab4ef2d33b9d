#include "llm/ResilientRunner.h"

#include "base/Async.h"
#include "net/APIError.h"

#include <QMutex>
#include <QTimer>

namespace doduvadiv {

namespace {

// Shared by one attempt's event forwarder and its watchdog.
struct Progress {
    QMutex lock;
    bool seen = false;
    // Set when the attempt was given up: the abandoned runner may still be
    // working, but its events no longer reach the caller.
    bool abandoned = false;
};

bool isProgress(const StreamEvent &event) { return event.isSearching() || !event.value.isEmpty(); }

// Holds the runner for as long as its request runs.
QCoro::Task<QString> streamHolding(LLMRunnerPtr runner, QString prompt, LLMMode mode, ImageInputs images,
                                   StreamHandler onEvent, CancelToken cancel)
{
    auto task = runner->stream(std::move(prompt), mode, std::move(images), std::move(onEvent), std::move(cancel));
    co_return co_await std::move(task);
}

// Runs one attempt's request; tells `first` (the race with the watchdog) and
// `ended` when it is over.
QCoro::Task<void> runWork(QCoro::Task<QString> task, std::shared_ptr<detail::Outcome<QString>> outcome,
                          QPointer<detail::Race> first, QPointer<detail::Race> ended)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    if (ended)
        ended->finish(false);
    if (first)
        first->finish(false);
}

enum class Next { Done, Retry, HandOver };

bool isEmptyReply(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.kind() == APIError::Kind::Empty;
    } catch (...) {
        return false;
    }
}

bool isStall(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ResilientRunner::Stalled &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<QString> ResilientRunner::attempt(LLMRunnerPtr runner, QString prompt, LLMMode mode, ImageInputs images,
                                              StreamHandler onEvent, std::optional<double> within, CancelToken cancel)
{
    auto progress = std::make_shared<Progress>();
    StreamHandler forward = [progress, onEvent](StreamEvent event) {
        {
            QMutexLocker locker(&progress->lock);
            if (isProgress(event))
                progress->seen = true;
            if (progress->abandoned)
                return;
        }
        if (onEvent)
            onEvent(std::move(event));
    };

    // This attempt's own stop: a stall ends this runner's request, nothing else.
    const CancelToken work = cancel.child();
    auto *race = new detail::Race;  // the work or the watchdog, whichever comes first
    auto *ended = new detail::Race; // the work has ended
    race->setParent(ended);
    auto outcome = std::make_shared<detail::Outcome<QString>>();
    if (within) {
        auto *watchdog = new QTimer(race);
        watchdog->setSingleShot(true);
        QObject::connect(watchdog, &QTimer::timeout, race, [race, progress] {
            QMutexLocker locker(&progress->lock);
            if (!progress->seen) {
                progress->abandoned = true;
                locker.unlock();
                race->finish(true);
            }
        });
        watchdog->start(std::chrono::milliseconds(qint64(qMax(0.0, *within) * 1000.0)));
    }
    runWork(streamHolding(std::move(runner), std::move(prompt), mode, std::move(images), std::move(forward), work),
            outcome, QPointer<detail::Race>(race), QPointer<detail::Race>(ended));
    try {
        co_await race->ended();
    } catch (const CancelledError &) {
        delete ended; // the race went with its wait
        throw;
    }
    const bool stalled = race->interrupted;
    if (stalled) {
        // The stalled runner is stopped and awaited: it never runs beside the fallback.
        work.cancel();
        co_await ended->ended();
    }
    ended->deleteLater();
    if (stalled)
        throw Stalled();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

QCoro::Task<QString> ResilientRunner::run(QString prompt, LLMMode mode, CancelToken cancel) const
{
    auto task = stream(std::move(prompt), mode, ImageInputs{}, StreamHandler{}, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<QString> ResilientRunner::run(QString prompt, LLMMode mode, ImageInputs images, CancelToken cancel) const
{
    auto task = stream(std::move(prompt), mode, std::move(images), StreamHandler{}, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<QString> ResilientRunner::stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                       CancelToken cancel) const
{
    // Copies: the request must not depend on this wrapper staying alive.
    const LLMRunnerPtr first = primary;
    const LLMRunnerPtr second = fallback;
    const std::optional<double> within = second ? std::optional<double>(firstWordsWithin) : std::nullopt;

    Next next = Next::Done;
    std::exception_ptr failure;
    try {
        auto task = attempt(first, prompt, mode, images, onEvent, within, cancel);
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isEmptyReply(failure)) {
        next = Next::Retry;
    } else if (isStall(failure)) {
        if (onEvent)
            onEvent(StreamEvent::text(QString()));
        next = Next::HandOver;
    } else {
        std::rethrow_exception(failure);
    }

    if (next == Next::Retry) {
        try {
            auto task = attempt(first, prompt, mode, images, onEvent, within, cancel);
            co_return co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        // A stall or any other failure of the second try reaches the caller.
        if (!isEmptyReply(failure))
            std::rethrow_exception(failure);
    }

    if (!second)
        throw APIError::empty();
    auto task = streamHolding(second, std::move(prompt), mode, std::move(images), std::move(onEvent), std::move(cancel));
    co_return co_await std::move(task);
}

} // namespace doduvadiv
