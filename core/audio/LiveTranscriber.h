#pragma once

#include "audio/AudioFormat.h"
#include "audio/SpeechEngine.h"
#include "base/Error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace doduvadiv {

// The requested locale has no installed speech model.
class TranscriberError : public Error {
public:
    explicit TranscriberError(const QString &locale)
        : Error(QStringLiteral("On-device transcription doesn't support ") + locale), m_locale(locale) {}
    const QString &locale() const { return m_locale; }

private:
    QString m_locale;
};

// Turns one stream of audio into text on this computer: tentative (volatile)
// updates while someone speaks, a final one per utterance. Buffers are
// appended from any thread and queued (only the newest 360 are kept, so a
// stalled recogniser cannot make memory grow); a worker thread of its own
// feeds them to the recogniser. Updates are reported on that worker thread:
// callers hop to their own thread.
class LiveTranscriber {
public:
    static constexpr int maxQueuedInputs = 360;
    static constexpr int maxVocabularyStrings = 100;
    static constexpr int maxVocabularyLength = 40;

    struct Update {
        enum class Kind { Volatile, Final };
        Kind kind = Kind::Volatile;
        QString text;
        // Seconds of audio since the stream began (negative when unknown).
        double start = -1;
        double end = -1;

        bool isFinal() const { return kind == Kind::Final; }
        static Update makeVolatile(QString text) { return {Kind::Volatile, std::move(text)}; }
        static Update makeFinal(QString text) { return {Kind::Final, std::move(text)}; }
    };
    using UpdateHandler = std::function<void(const Update &)>;

    LiveTranscriber(std::shared_ptr<SpeechEngine> engine, QString locale);
    ~LiveTranscriber();
    LiveTranscriber(const LiveTranscriber &) = delete;
    LiveTranscriber &operator=(const LiveTranscriber &) = delete;

    const QString &locale() const { return m_locale; }
    // Known after the first start; kept after stop.
    std::optional<AudioFormat> audioFormat() const;
    bool isRunning() const;

    // Loads the model and starts live recognition. Throws TranscriberError
    // for a locale without a model, Error when the model cannot be loaded.
    QCoro::Task<void> start(QStringList vocabulary, UpdateHandler onUpdate);
    // Any thread. The buffer must be in audioFormat(); dropped unless running.
    void append(const AudioBuffer &buffer);
    // Replaces the contextual strings while running; nothing otherwise.
    void setVocabulary(QStringList words);
    // Ends the input and waits until every final result of the audio already
    // appended was reported. Never fails; returns at once when not running.
    QCoro::Task<void> stop();

    // Transcribes one audio file and returns once all its results were
    // reported. Throws TranscriberError, or Error for a file that cannot be read.
    QCoro::Task<void> transcribe(QString file, QStringList vocabulary, UpdateHandler onUpdate);

    // Glossary terms as contextual strings: split at "(", ")", "/" and ",",
    // trimmed, 1 to 40 characters, first spelling wins, at most 100.
    static QStringList vocabularyStrings(const QStringList &words);
    // The text reported when recognition fails while running.
    static QString failureText(const QString &description);

    struct Shared;

private:
    QString checkedLocale() const;
    void begin(std::shared_ptr<SpeechRecognizer> recognizer, const QStringList &vocabulary, UpdateHandler onUpdate);
    std::shared_ptr<Shared> beginStop();
    static void listen(const std::shared_ptr<Shared> &shared);

    std::shared_ptr<SpeechEngine> m_engine;
    QString m_locale;
    std::shared_ptr<Shared> m_shared;
    std::optional<AudioFormat> m_audioFormat;
    mutable std::mutex m_formatMutex;
    mutable std::mutex m_stateMutex;
};

} // namespace doduvadiv
