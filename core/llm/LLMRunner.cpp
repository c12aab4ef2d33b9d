/*
 * Supplies the fallbacks for a runner that implements only the text-only run: the image-aware run
 * folds file names into the prompt, stream goes through that run, and warmUp finishes at once.
 */
#include "llm/LLMRunner.h"

#include <QFileInfo>
#include <QStringList>

namespace doduvadiv {

QString LLMRunner::promptNamingImages(const QString &prompt, const ImageInputs &images)
{
    if (images.isEmpty())
        return prompt;
    QStringList names;
    for (const ImageInput &image : images)
        names << QFileInfo(image.path.isLocalFile() ? image.path.toLocalFile() : image.path.path()).fileName();
    return prompt + QStringLiteral("\n\n(The user attached images you can't see: ") + names.join(QStringLiteral(", "))
        + QStringLiteral(")");
}

QCoro::Task<QString> LLMRunner::run(QString prompt, LLMMode mode, ImageInputs images, CancelToken cancel) const
{
    // Built in its own statement: GCC 12 mishandles temporaries across a co_await.
    auto task = run(promptNamingImages(prompt, images), mode, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<QString> LLMRunner::stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                       CancelToken cancel) const
{
    // A virtual call, so a runner that overrides the image-aware run keeps its own image handling
    // here.
    auto task = run(std::move(prompt), mode, std::move(images), std::move(cancel));
    QString reply = co_await std::move(task);
    // The handler may be empty. If the run throws, no event is delivered.
    if (onEvent)
        onEvent(StreamEvent::text(reply));
    co_return reply;
}

QCoro::Task<void> LLMRunner::warmUp() const { co_return; }

} // namespace doduvadiv
