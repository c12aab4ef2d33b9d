/*
 * Finds installed speech models and opens audio files for transcription. A model is a folder under
 * m_root named after its locale: folderName() turns a locale into that name and modelFolder()
 * checks that the model's parts are there, for supportedLocale() and makeRecognizer() alike. Audio
 * files go through libsndfile, whose handle passes to the reader once the file has proved to hold
 * audio.
 */
#include "PocketsphinxEngine.h"

#include "PocketsphinxRecognizer.h"
#include "SampleRateConverter.h"

#include <QDir>
#include <QFileInfo>

#include <sndfile.h>

namespace doduvadiv {

namespace {
// libsndfile reader: WAV, FLAC, Ogg/Vorbis and the other formats it knows.
class SndfileReader : public AudioFileReader {
public:
    // Takes over the open handle: the destructor closes it, so the caller must not.
    SndfileReader(SNDFILE *file, const SF_INFO &info) : m_file(file), m_info(info) {}
    ~SndfileReader() override { sf_close(m_file); }
    AudioFormat format() const override {
        return AudioFormat{double(m_info.samplerate), m_info.channels, AudioFormat::Sample::Float32};
    }
    AudioBuffer read(qint64 frames) override {
        AudioBuffer buffer;
        buffer.format = format();
        // Sized for the whole request and cut to what was read: 4096 frames asked for with 1000
        // left give a buffer of 1000 frames, and the end of the file gives an empty one.
        buffer.data.resize(frames * buffer.format.bytesPerFrame());
        const sf_count_t got = sf_readf_float(m_file, reinterpret_cast<float *>(buffer.data.data()), frames);
        // Zero frames also means the end of the file, so only an error code from libsndfile makes
        // it a failure.
        if (got <= 0 && sf_error(m_file) != SF_ERR_NO_ERROR)
            throw Error(QStringLiteral("Couldn't read the audio file: ") + QString::fromUtf8(sf_strerror(m_file)));
        buffer.data.resize(qMax<sf_count_t>(got, 0) * buffer.format.bytesPerFrame());
        return buffer;
    }

private:
    SNDFILE *m_file;
    SF_INFO m_info;
};

// "en_US" gives "en-us", the form in which model folders are named.
QString folderName(const QString &locale) { return locale.toLower().replace(QLatin1Char('_'), QLatin1Char('-')); }

// "en-us" → "en-US"
QString localeName(const QString &folder) {
    const QStringList parts = folder.split(QLatin1Char('-'));
    if (parts.size() < 2)
        return folder;
    QString out = parts.first();
    // Only two-letter parts after the first are raised, so "en-us-custom" would become
    // "en-US-custom".
    for (int i = 1; i < parts.size(); ++i)
        out += QLatin1Char('-') + (parts[i].size() == 2 ? parts[i].toUpper() : parts[i]);
    return out;
}
} // namespace

QString PocketsphinxEngine::defaultModelRoot() {
    const QString overridden = qEnvironmentVariable("DODUVADIV_SPEECH_MODELS");
    if (!overridden.isEmpty())
        return overridden;
    return QStringLiteral(POCKETSPHINX_MODELDIR);
}

PocketsphinxEngine::PocketsphinxEngine(QString modelRoot) : m_root(std::move(modelRoot)) {}

QString PocketsphinxEngine::modelFolder(const QString &folder) const {
    const QString base = m_root + QLatin1Char('/') + folder;
    // For "en-us" this wants the folder en-us/en-us and the files en-us/en-us.lm.bin and
    // en-us/cmudict-en-us.dict under m_root. A folder that lacks one of them counts as not
    // installed.
    if (QFileInfo(base + QLatin1Char('/') + folder).isDir() && QFileInfo::exists(base + QLatin1Char('/') + folder + ".lm.bin") &&
        QFileInfo::exists(base + "/cmudict-" + folder + ".dict"))
        return base;
    return {};
}

std::optional<QString> PocketsphinxEngine::supportedLocale(const QString &requested) const {
    const QString wanted = folderName(requested.trimmed());
    if (wanted.isEmpty())
        return std::nullopt;
    if (!modelFolder(wanted).isEmpty())
        return localeName(wanted);
    // A bare language ("en") takes the first installed region of it.
    if (!wanted.contains(QLatin1Char('-'))) {
        // Sorted by name, so the choice does not depend on directory order: with en-gb and en-us
        // both complete, "en" gives "en-GB".
        const QStringList folders = QDir(m_root).entryList({wanted + "-*"}, QDir::Dirs, QDir::Name);
        for (const QString &f : folders)
            if (!modelFolder(f).isEmpty())
                return localeName(f);
    }
    return std::nullopt;
}

std::unique_ptr<SpeechRecognizer> PocketsphinxEngine::makeRecognizer(const QString &locale) {
    // Nothing is trimmed and no region is searched for here, so pass a name that supportedLocale()
    // returned; a bare "en" would match only a folder called en.
    const QString folder = folderName(locale);
    const QString base = modelFolder(folder);
    if (base.isEmpty())
        throw Error(QStringLiteral("On-device transcription doesn't support ") + locale);
    PocketsphinxRecognizer::Model model{base + QLatin1Char('/') + folder, base + QLatin1Char('/') + folder + ".lm.bin",
                                        base + "/cmudict-" + folder + ".dict", m_options, m_termWeight};
    return std::make_unique<PocketsphinxRecognizer>(model);
}

std::unique_ptr<AudioFileReader> PocketsphinxEngine::openFile(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    // Zeroed because libsndfile wants the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    // A failed open leaves no handle to ask, so the text comes from sf_strerror(nullptr).
    if (!file)
        throw Error(QStringLiteral("Couldn't read the audio file ") + name + QStringLiteral(": ") +
                    QString::fromUtf8(sf_strerror(nullptr)));
    if (info.frames == 0 || info.samplerate <= 0 || info.channels <= 0) {
        // Closed by hand, as no SndfileReader owns the handle yet.
        sf_close(file);
        throw Error(QStringLiteral("The audio file ") + name + QStringLiteral(" holds no audio"));
    }
    return std::make_unique<SndfileReader>(file, info);
}

std::unique_ptr<AudioFormatConverter> PocketsphinxEngine::makeConverter(const AudioFormat &target) {
    return std::make_unique<SampleRateConverter>(target);
}

} // namespace doduvadiv
