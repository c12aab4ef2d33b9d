#include "EspeakPhonemes.h"

#include <QProcess>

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

QHash<QString, QString> phonemesOf(const QStringList &words) {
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

} // namespace doduvadiv::EspeakPhonemes
