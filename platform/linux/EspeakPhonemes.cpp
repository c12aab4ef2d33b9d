#include "EspeakPhonemes.h"

#include "SharedObjects.h"

#include <QProcess>

#include <dlfcn.h>
#include <atomic>
#include <mutex>

namespace doduvadiv::EspeakPhonemes {

namespace {
// espeak-ng's en-us phonemes (stress marks removed) → the model's phones.
// Flaps and glottal stops become T, as the dictionary writes "butter" and
// "button"; syllabic consonants and r-coloured vowels take two phones.
const QHash<QString, QString> &phoneTable() {
    static const QHash<QString, QString> table{
        // vowels and diphthongs
        {"a", "AE"},      {"aa", "AE"},     {"a#", "AH"},     {"a2", "AH"},     {"A:", "AA"},
        {"A@", "AA R"},   {"0", "AA"},      {"O:", "AO"},     {"O", "AO"},      {"O2", "AO"},
        {"O@", "AO R"},   {"o@", "AO R"},   {"oU", "OW"},     {"o", "OW"},      {"OI", "OY"},
        {"aI", "AY"},     {"aI@", "AY ER"}, {"aI3", "AY ER"}, {"aU", "AW"},     {"aU@", "AW ER"},
        {"eI", "EY"},     {"E", "EH"},      {"e", "EH"},      {"e@", "EH R"},   {"3:", "ER"},
        {"3", "ER"},      {"@", "AH"},      {"@2", "AH"},     {"@5", "AH"},     {"@L", "AH L"},
        {"V", "AH"},      {"I", "IH"},      {"I#", "IH"},     {"I2", "IH"},     {"i", "IY"},
        {"i:", "IY"},     {"i@", "IH R"},   {"i@3", "IH R"},  {"U", "UH"},      {"U@", "UH R"},
        {"u:", "UW"},     {"u", "UW"},
        // consonants
        {"p", "P"},       {"b", "B"},       {"t", "T"},       {"t#", "T"},      {"?", "T"},
        {"d", "D"},       {"k", "K"},       {"g", "G"},       {"x", "K"},       {"f", "F"},
        {"v", "V"},       {"T", "TH"},      {"D", "DH"},      {"s", "S"},       {"z", "Z"},
        {"S", "SH"},      {"Z", "ZH"},      {"h", "HH"},      {"tS", "CH"},     {"dZ", "JH"},
        {"m", "M"},       {"m-", "AH M"},   {"n", "N"},       {"n-", "AH N"},   {"N", "NG"},
        {"l", "L"},       {"l-", "AH L"},   {"r", "R"},       {"r-", "R"},      {"w", "W"},
        {"j", "Y"},
    };
    return table;
}

QString withoutStress(QString phoneme) {
    phoneme.remove(QLatin1Char('\''));
    phoneme.remove(QLatin1Char(','));
    phoneme.remove(QLatin1Char('%'));
    phoneme.remove(QLatin1Char('='));
    return phoneme;
}
} // namespace

std::optional<QString> toModelPhones(const QString &espeak) {
    QStringList phones;
    for (const QString &raw : espeak.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        const QString phoneme = withoutStress(raw.trimmed());
        if (phoneme.isEmpty())
            continue;
        const auto it = phoneTable().constFind(phoneme);
        if (it == phoneTable().cend())
            return std::nullopt;
        phones.append(*it);
    }
    if (phones.isEmpty())
        return std::nullopt;
    return phones.join(QLatin1Char(' '));
}

namespace {
// libespeak-ng, loaded once for the process and kept: starting the program
// for every list of words costs more than all the rest of a vocabulary
// change. Its few calls are declared here (their interface has been stable
// since espeak); the library ships with the espeak-ng program, and without
// it the program is run instead.
class Library {
  public:
    static Library &instance() {
        static Library library;
        made.store(&library, std::memory_order_release);
        return library;
    }
    static inline std::atomic<const Library *> made{nullptr};
    QSet<QByteArray> m_libraries;
    bool isLoaded() const { return m_toPhonemes != nullptr; }
    // The word's phonemes as "-x --sep=_" writes them; empty when it has none.
    QString phonemes(const QString &word) {
        const QByteArray text = word.toUtf8();
        const void *at = text.constData();
        QString out;
        // One clause a call, until the text is used up.
        while (at) {
            const char *clause = m_toPhonemes(&at, charsUtf8, phonemeSeparator);
            if (!clause)
                break;
            const QString said = QString::fromUtf8(clause).trimmed();
            if (!said.isEmpty())
                out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + said;
        }
        return out;
    }
    std::mutex mutex; // the library keeps one state for the whole process

  private:
    static constexpr int outputSynchronous = 2;      // AUDIO_OUTPUT_SYNCHRONOUS: no sound device
    static constexpr int initializeDontExit = 0x8000; // report a failure instead of ending the process
    static constexpr int charsUtf8 = 1;
    static constexpr int phonemeSeparator = '_' << 8; // ASCII phoneme names, '_' between them
    using Initialize = int (*)(int output, int bufferLength, const char *path, int options);
    using SetVoiceByName = int (*)(const char *name);
    using TextToPhonemes = const char *(*)(const void **text, int textMode, int phonemeMode);

    static constexpr const char *fileName = "libespeak-ng.so.1";
    Library() {
        const QSet<QByteArray> before = SharedObjects::mapped();
        void *handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        m_libraries = SharedObjects::broughtIn(before, fileName);
        auto initialize = reinterpret_cast<Initialize>(dlsym(handle, "espeak_Initialize"));
        auto setVoice = reinterpret_cast<SetVoiceByName>(dlsym(handle, "espeak_SetVoiceByName"));
        auto toPhonemes = reinterpret_cast<TextToPhonemes>(dlsym(handle, "espeak_TextToPhonemes"));
        if (initialize && setVoice && toPhonemes && initialize(outputSynchronous, 0, nullptr, initializeDontExit) > 0 &&
            setVoice("en-us") == 0)
            m_toPhonemes = toPhonemes;
        // Kept loaded either way: the library cannot be shut down cleanly.
    }
    TextToPhonemes m_toPhonemes = nullptr;
};

QHash<QString, QString> phonemesOfProgram(const QStringList &words) {
    QHash<QString, QString> out;
    if (words.isEmpty())
        return out;
    // One word a paragraph: espeak-ng reads lines as running text and joins
    // them into one line of phonemes; a blank line ends its clause.
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-q"), QStringLiteral("-x"), QStringLiteral("--sep=_"), QStringLiteral("-v"),
                  QStringLiteral("en-us"), QStringLiteral("--stdin")});
    if (!espeak.waitForStarted(5000))
        return out;
    espeak.write(words.join(QStringLiteral("\n\n")).toUtf8() + '\n');
    espeak.closeWriteChannel();
    if (!espeak.waitForFinished(10000) || espeak.exitStatus() != QProcess::NormalExit) {
        espeak.kill();
        espeak.waitForFinished(1000);
        return out;
    }
    const QStringList lines =
        QString::fromUtf8(espeak.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A line per word, or the pairing is unknown and nothing is trusted.
    QStringList said;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            said.append(line.trimmed());
    if (said.size() != words.size())
        return out;
    for (qsizetype i = 0; i < words.size(); ++i)
        if (!said[i].contains(QLatin1Char(' ')))
            out.insert(words[i], said[i]);
    return out;
}

} // namespace

void warmUp() {
    Library::instance();
}

QSet<QByteArray> libraries() {
    const Library *library = Library::made.load(std::memory_order_acquire);
    return library ? library->m_libraries : QSet<QByteArray>();
}

QHash<QString, QString> phonemesOf(const QStringList &words) {
    QHash<QString, QString> out;
    if (words.isEmpty())
        return out;
    Library &library = Library::instance();
    if (!library.isLoaded())
        return phonemesOfProgram(words);
    std::lock_guard lock(library.mutex);
    for (const QString &word : words) {
        const QString said = library.phonemes(word);
        // Several words or none: no pronunciation of this one word.
        if (!said.isEmpty() && !said.contains(QLatin1Char(' ')))
            out.insert(word, said);
    }
    return out;
}

} // namespace doduvadiv::EspeakPhonemes
