/*
 * Runs a speech recogniser over live audio or a whole file and reports its results as updates. For
 * live use, start loads the recogniser on a pool thread and begin hands it to a worker thread that
 * runs listen. Callers and that worker meet only in Shared: append and setVocabulary fill it under
 * its mutex and wake the worker, which calls the recogniser with the mutex released. Stopping
 * detaches Shared from the object, lets the worker drain the queue and joins it. File
 * transcription uses none of this state and runs as a single pool job with its own recogniser.
 */
#include "audio/LiveTranscriber.h"

#include "base/Text.h"
#include "base/ThreadPools.h"

#include <QCoro/QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv {

// State of one live run, co-owned by the LiveTranscriber and its worker. The mutex guards inputs,
// pendingVocabulary and finishing. The start vocabulary, recogniser and handler are set before the
// thread starts and not replaced afterwards, so the worker reads them without locking.
struct LiveTranscriber::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<AudioBuffer> inputs;
    // Holds just the latest request: a second setVocabulary before the worker wakes replaces the
    // first. An empty list still counts as a request, unlike an empty optional.
    std::optional<QStringList> pendingVocabulary;
    QStringList startVocabulary;
    bool finishing = false;
    std::shared_ptr<SpeechRecognizer> recognizer;
    UpdateHandler onUpdate;
    // Must be joined before the last reference to Shared goes, since destroying a joinable
    // std::thread terminates the program.
    std::thread worker;
};

namespace {
// Reports a recogniser result as an update, skipping empty texts.
SpeechRecognizer::ResultHandler updateReporter(LiveTranscriber::UpdateHandler onUpdate) {
    return [onUpdate = std::move(onUpdate)](const SpeechResult &result) {
        const QString text = result.text.trimmed();
        if (text.isEmpty() || !onUpdate)
            return;
        LiveTranscriber::Update update;
        update.kind = result.isFinal ? LiveTranscriber::Update::Kind::Final : LiveTranscriber::Update::Kind::Volatile;
        update.text = text;
        update.start = result.start;
        update.end = result.end;
        onUpdate(update);
    };
}

// Carries either a recogniser or the exception that prevented one from the pool thread back to the
// coroutine.
struct Prepared {
    std::shared_ptr<SpeechRecognizer> recognizer;
    std::exception_ptr error;
};
} // namespace

LiveTranscriber::LiveTranscriber(std::shared_ptr<SpeechEngine> engine, QString locale)
    : m_engine(std::move(engine)), m_locale(std::move(locale)) {}

LiveTranscriber::~LiveTranscriber() {
    // Owners call stop first; a worker still running is ended here so the
    // thread never outlives what it reports to.
    std::shared_ptr<Shared> shared;
    {
        std::lock_guard lock(m_stateMutex);
        shared = std::move(m_shared);
    }
    if (shared) {
        {
            std::lock_guard lock(shared->mutex);
            shared->finishing = true;
            // Queued audio is discarded here, whereas stop lets it be recognised first. The worker
            // still calls finish before it returns, so the handler can be called until the join is
            // over.
            shared->inputs.clear();
        }
        shared->wake.notify_all();
        if (shared->worker.joinable())
            shared->worker.join();
    }
}

std::optional<AudioFormat> LiveTranscriber::audioFormat() const {
    std::lock_guard lock(m_formatMutex);
    return m_audioFormat;
}

bool LiveTranscriber::isRunning() const {
    std::lock_guard lock(m_stateMutex);
    // Turns false as soon as a stop begins, because beginStop takes m_shared away before the
    // worker has ended.
    return m_shared != nullptr;
}

QString LiveTranscriber::failureText(const QString &description) {
    return QStringLiteral("⚠️ transcription stopped: ") + description;
}

// Cuts each entry into pieces at the separators and keeps a piece unless it is blank, too long or
// already seen in another case. "Kubernetes (K8s, k8s)" gives "Kubernetes" and "K8s": the second
// "k8s" has the same lower-case key, and the blank rest after ")" is dropped.
QStringList LiveTranscriber::vocabularyStrings(const QStringList &words) {
    QStringList out;
    QSet<QString> seen;
    for (const QString &word : words) {
        QString piece;
        auto flush = [&] {
            const QString p = Text::trimmedBlanks(piece);
            piece.clear();
            if (p.isEmpty() || Text::characterCount(p) > maxVocabularyLength)
                return;
            const QString key = p.toLower();
            if (seen.contains(key))
                return;
            seen.insert(key);
            out.append(p);
        };
        for (QChar c : word) {
            if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('/') || c == QLatin1Char(','))
                flush();
            else
                piece.append(c);
        }
        // The last piece has no separator after it, so it needs its own flush.
        flush();
    }
    // The limit applies after splitting and removing duplicates, so entries early in the list take
    // precedence.
    if (out.size() > maxVocabularyStrings)
        out = out.mid(0, maxVocabularyStrings);
    return out;
}

// Gives the engine's own form of the requested locale. A missing engine ends in the same
// TranscriberError as an unsupported locale, so code after this call can use m_engine without a
// null check.
QString LiveTranscriber::checkedLocale() const {
    std::optional<QString> locale;
    if (m_engine)
        locale = m_engine->supportedLocale(m_locale);
    if (!locale)
        throw TranscriberError(m_locale);
    return *locale;
}

namespace {
// Loading a model takes a moment: off the caller's thread. (Plain functions
// keep temporaries out of the coroutines' frames.)
QFuture<Prepared> loadRecognizer(std::shared_ptr<SpeechEngine> engine, QString locale) {
    return QtConcurrent::run(&ThreadPools::background(), [engine, locale]() {
        Prepared p;
        try {
            p.recognizer = std::shared_ptr<SpeechRecognizer>(engine->makeRecognizer(locale));
        } catch (...) {
            p.error = std::current_exception();
        }
        return p;
    });
}
} // namespace

QCoro::Task<void> LiveTranscriber::start(QStringList vocabulary, UpdateHandler onUpdate) {
    if (isRunning())
        co_return;
    const QString locale = checkedLocale();
    QFuture<Prepared> loading = loadRecognizer(m_engine, locale);
    co_await loading;
    const Prepared prepared = loading.result();
    // Rethrown here so that a loading failure reaches whoever awaits start; no worker exists yet,
    // so there is nothing to undo.
    if (prepared.error)
        std::rethrow_exception(prepared.error);
    begin(prepared.recognizer, vocabulary, std::move(onUpdate));
}

void LiveTranscriber::begin(std::shared_ptr<SpeechRecognizer> recognizer, const QStringList &vocabulary,
                            UpdateHandler onUpdate) {
    {
        // The format is stored before m_shared is published, so a caller that sees isRunning()
        // true can already read audioFormat().
        std::lock_guard lock(m_formatMutex);
        m_audioFormat = recognizer->audioFormat();
    }
    auto shared = std::make_shared<Shared>();
    // Handed to the recogniser by the worker before the first audio; one
    // with words new to it is built while capture starts and the first
    // words are heard.
    shared->startVocabulary = vocabularyStrings(vocabulary);
    shared->recognizer = std::move(recognizer);
    shared->onUpdate = std::move(onUpdate);
    // The lambda holds its own reference, so Shared outlives the worker even after the object has
    // let go of it.
    shared->worker = std::thread([shared] { listen(shared); });
    std::lock_guard lock(m_stateMutex);
    m_shared = shared;
}

// Worker loop. Each round does one thing, in fixed priority: pending vocabulary, then one buffer,
// then finishing. Since finishing is looked at last, audio queued before a stop is still
// processed.
void LiveTranscriber::listen(const std::shared_ptr<Shared> &shared) {
    const auto report = updateReporter(shared->onUpdate);
    bool failed = false;
    // Reported once; later input is dropped.
    const auto fail = [&](const Error &e) {
        failed = true;
        if (shared->onUpdate)
            shared->onUpdate(Update::makeVolatile(failureText(e.description())));
    };
    if (!shared->startVocabulary.isEmpty()) {
        try {
            shared->recognizer->setContextualStrings(shared->startVocabulary);
        } catch (const Error &e) {
            fail(e);
        }
    }
    for (;;) {
        std::unique_lock lock(shared->mutex);
        // The predicate is checked before sleeping, so a notification sent while the worker was
        // busy is not lost.
        shared->wake.wait(lock,
                          [&] { return !shared->inputs.empty() || shared->pendingVocabulary || shared->finishing; });
        if (shared->pendingVocabulary) {
            const QStringList strings = *std::exchange(shared->pendingVocabulary, std::nullopt);
            // Unlocked before the recogniser is called, so append does not wait for recognition to
            // return.
            lock.unlock();
            if (failed)
                continue;
            try {
                shared->recognizer->setContextualStrings(strings);
            } catch (const Error &e) {
                fail(e);
            }
            continue;
        }
        if (!shared->inputs.empty()) {
            AudioBuffer buffer = std::move(shared->inputs.front());
            shared->inputs.pop_front();
            lock.unlock();
            if (failed)
                continue;
            try {
                shared->recognizer->process(buffer, report);
            } catch (const Error &e) {
                fail(e);
            }
            continue;
        }
        lock.unlock();
        if (!failed) {
            try {
                shared->recognizer->finish(report);
            } catch (const Error &) {
                // finishing that fails is ignored: what was reported stays
            }
        }
        return;
    }
}

void LiveTranscriber::append(const AudioBuffer &buffer) {
    // The local reference keeps Shared alive if another thread stops the run meanwhile;
    // m_stateMutex is released before the queue's mutex is taken.
    std::shared_ptr<Shared> shared;
    {
        std::lock_guard lock(m_stateMutex);
        shared = m_shared;
    }
    if (!shared)
        return;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->finishing)
            return;
        shared->inputs.push_back(buffer);
        // When full, the oldest buffer goes: with 360 waiting, a new one makes 361 and the front
        // is dropped.
        while (shared->inputs.size() > size_t(maxQueuedInputs))
            shared->inputs.pop_front();
    }
    shared->wake.notify_one();
}

void LiveTranscriber::setVocabulary(QStringList words) {
    std::shared_ptr<Shared> shared;
    {
        std::lock_guard lock(m_stateMutex);
        shared = m_shared;
    }
    if (!shared)
        return;
    {
        std::lock_guard lock(shared->mutex);
        shared->pendingVocabulary = vocabularyStrings(words);
    }
    shared->wake.notify_one();
}

namespace {
// The join blocks until the queue is drained, so it runs on a pool thread and leaves the awaiting
// thread free.
QFuture<void> joinWorker(std::shared_ptr<LiveTranscriber::Shared> shared) {
    return QtConcurrent::run(&ThreadPools::background(), [shared] {
        if (shared->worker.joinable())
            shared->worker.join();
    });
}

// Returns null on success and also after a recognition failure, which is reported as an update
// instead. Other exceptions, such as those from opening or reading the file, come back as the
// pointer for transcribe to rethrow.
std::exception_ptr transcribeFile(std::shared_ptr<SpeechEngine> engine, QString locale, QString file,
                                  QStringList strings, LiveTranscriber::UpdateHandler onUpdate) {
    try {
        std::unique_ptr<SpeechRecognizer> recognizer = engine->makeRecognizer(locale);
        std::unique_ptr<AudioFileReader> reader = engine->openFile(file);
        std::unique_ptr<AudioFormatConverter> converter = engine->makeConverter(recognizer->audioFormat());
        recognizer->setContextualStrings(strings);
        recognizer->awaitVocabulary();
        const auto report = updateReporter(onUpdate);
        // About a tenth of a second per read, but at least 1024 frames: 48000 Hz gives 4800, while
        // 8000 Hz would give 800 and is raised to 1024.
        const qint64 chunk = qMax<qint64>(1024, qint64(reader->format().sampleRate / 10));
        try {
            for (;;) {
                const AudioBuffer buffer = reader->read(chunk);
                if (buffer.frameCount() == 0)
                    break;
                // The converter may yield nothing for a chunk; reading then simply goes on.
                if (auto converted = converter->convert(buffer))
                    recognizer->process(*converted, report);
            }
            // Audio still held by the converter must reach the recogniser before finish, or the
            // end of the file would be missing from the text.
            if (auto tail = converter->flush())
                recognizer->process(*tail, report);
            recognizer->finish(report);
        } catch (const RecognitionError &e) {
            // as in live listening: one warning, nothing thrown
            if (onUpdate)
                onUpdate(LiveTranscriber::Update::makeVolatile(LiveTranscriber::failureText(e.description())));
        }
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}
} // namespace

std::shared_ptr<LiveTranscriber::Shared> LiveTranscriber::beginStop() {
    std::shared_ptr<Shared> shared;
    {
        std::lock_guard lock(m_stateMutex);
        // Moving the pointer out under the lock lets just one caller get it; a second stop finds
        // null and returns at once.
        shared = std::move(m_shared);
    }
    if (!shared)
        return nullptr;
    {
        std::lock_guard lock(shared->mutex);
        shared->finishing = true;
    }
    shared->wake.notify_all();
    return shared;
}

QCoro::Task<void> LiveTranscriber::stop() {
    std::shared_ptr<Shared> shared = beginStop();
    if (!shared)
        co_return;
    QFuture<void> joining = joinWorker(std::move(shared));
    co_await joining;
}

QCoro::Task<void> LiveTranscriber::transcribe(QString file, QStringList vocabulary, UpdateHandler onUpdate) {
    const QString locale = checkedLocale();
    // Arguments are copied into the job, so it does not touch this object while it runs.
    QFuture<std::exception_ptr> running = QtConcurrent::run(&ThreadPools::background(), transcribeFile, m_engine,
                                                            locale, file, vocabularyStrings(vocabulary), onUpdate);
    co_await running;
    const std::exception_ptr error = running.result();
    if (error)
        std::rethrow_exception(error);
}

} // namespace doduvadiv
