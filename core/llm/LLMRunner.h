#pragma once

#include "base/Async.h"
#include "llm/ImageInput.h"
#include "llm/LLMMode.h"
#include "llm/StreamEvent.h"
#include "net/LLMError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace doduvadiv {

// One way of asking a language model. Implementations keep each request's
// state inside its own call, so one runner may serve several requests at once.
// Failures are thrown: LLMError (command-line back ends), APIError (HTTP back
// ends), CancelledError. Cancelling `cancel` stops the request where it is
// (its child process ended, its reply aborted) and the call throws
// CancelledError. Keep the runner alive (shared_ptr) until the awaited call
// returns. Implementations that override one `run` add `using LLMRunner::run;`.
class LLMRunner {
public:
    virtual ~LLMRunner() = default;

    virtual QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken cancel = CancelToken()) const = 0;

    // Default: names the attached files in the prompt (the bytes are not sent).
    virtual QCoro::Task<QString> run(QString prompt, LLMMode mode, ImageInputs images,
                                     CancelToken cancel = CancelToken()) const;

    // Default: runs, then delivers the whole reply as one text event. The
    // returned text is the final answer, not the last event.
    virtual QCoro::Task<QString> stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                        CancelToken cancel = CancelToken()) const;

    // Gets ready for a request that is likely to follow (opens tool
    // connections); wrappers pass it on. Default: nothing.
    virtual QCoro::Task<void> warmUp() const;

    // The prompt the default image-aware run sends.
    static QString promptNamingImages(const QString &prompt, const ImageInputs &images);
};

using LLMRunnerPtr = std::shared_ptr<const LLMRunner>;

} // namespace doduvadiv
