#pragma once

#include "audio/AudioFormat.h"
#include "audio/AudioFormatConverter.h"
#include "base/Error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

// One recognised stretch of speech from a recogniser: tentative while the
// speaker is still talking, final at the end of the utterance. start and end
// are seconds of audio since the first sample fed (negative when unknown).
struct SpeechResult {
    QString text;
    bool isFinal = false;
    double start = -1;
    double end = -1;
    // Of a final result: by how many semitones the pitch of its last words
    // rose (negative: fell); absent when too little of it was voiced.
    std::optional<double> endRise{};
};

// Recognition broke down while running (the text says why).
class RecognitionError : public Error {
public:
    using Error::Error;
};

// A speech recogniser for one stream of audio. Used from one thread at a time.
class SpeechRecognizer {
public:
    using ResultHandler = std::function<void(const SpeechResult &)>;
    virtual ~SpeechRecognizer() = default;
    // The format buffers must be in.
    virtual AudioFormat audioFormat() const = 0;
    // Phrases the recogniser should lean towards; an empty list clears them.
    virtual void setContextualStrings(const QStringList &strings) = 0;
    // Waits until the last contextual strings are in use (a recogniser may
    // prepare them while it goes on recognising): a file's first words need them.
    virtual void awaitVocabulary() {}
    // Feeds audio; results of it are reported through the handler. Throws
    // RecognitionError when recognition fails.
    virtual void process(const AudioBuffer &buffer, const ResultHandler &handler) = 0;
    // End of input: reports what is still pending as final.
    virtual void finish(const ResultHandler &handler) = 0;
};

// Audio read from a file, in the file's own format.
class AudioFileReader {
public:
    virtual ~AudioFileReader() = default;
    virtual AudioFormat format() const = 0;
    // Up to `frames` frames; an empty buffer at the end of the file. Throws
    // Error when the file turns out to be unreadable.
    virtual AudioBuffer read(qint64 frames) = 0;
};

// The on-device speech back end: which locales have a model, recognisers,
// file reading and format conversion.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // The installed locale equivalent to the requested one, or nothing.
    virtual std::optional<QString> supportedLocale(const QString &requested) const = 0;
    // Loads the model of a supported locale; throws Error when it cannot.
    virtual std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &locale) = 0;
    // Opens an audio file; throws Error with the text for the user.
    virtual std::unique_ptr<AudioFileReader> openFile(const QString &path) = 0;
    virtual std::unique_ptr<AudioFormatConverter> makeConverter(const AudioFormat &target) = 0;
};

} // namespace doduvadiv
