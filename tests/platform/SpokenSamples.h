#pragma once

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace doduvadiv::test {

// Speaks a sentence into a WAV file with espeak-ng; empty on failure.
inline QString speak(const QString &dir, const QString &name, const QString &text, int wordsPerMinute = 120,
                     const QString &voice = QStringLiteral("en")) {
    const QString path = dir + QLatin1Char('/') + name;
    QProcess p;
    p.start(QStringLiteral("espeak-ng"),
            {QStringLiteral("-v"), voice, QStringLiteral("-s"), QString::number(wordsPerMinute), QStringLiteral("-w"),
             path, QStringLiteral("--"), text});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    return path;
}

// Speaks a sentence into a 16 kHz WAV file with Festival (its HTS voice
// unless told); empty on failure or without Festival. Festival's voices are
// the synthetic speech the US-English model hears best.
inline QString speakFestival(const QString &dir, const QString &name, const QString &text,
                             const QString &voice = QStringLiteral("voice_cmu_us_slt_arctic_hts")) {
    const QString path = dir + QLatin1Char('/') + name;
    QFile script(path + QStringLiteral(".txt"));
    if (!script.open(QIODevice::WriteOnly) || script.write(text.toUtf8() + '\n') < 0)
        return {};
    script.close();
    QProcess p;
    p.start(QStringLiteral("text2wave"), {QStringLiteral("-F"), QStringLiteral("16000"), QStringLiteral("-eval"),
                                          QStringLiteral("(%1)").arg(voice), QStringLiteral("-o"), path,
                                          script.fileName()});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return path;
}

// Share of the said words found in what was heard (each heard word counts once).
inline double wordsRight(const QString &heard, const QString &said) {
    const QStringList want = said.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList got = heard.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    int right = 0;
    for (const QString &w : want) {
        const int i = got.indexOf(w);
        if (i >= 0) {
            ++right;
            got.removeAt(i);
        }
    }
    return want.isEmpty() ? 0.0 : double(right) / double(want.size());
}

// A sound file as 16 kHz mono 16-bit samples (converted with sox); empty on failure.
inline QVector<qint16> samples16k(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("sox"),
            {path, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"), QStringLiteral("16000"),
             QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
             QStringLiteral("-e"), QStringLiteral("signed-integer"), QStringLiteral("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    const QByteArray raw = p.readAllStandardOutput();
    QVector<qint16> out(raw.size() / 2);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    return out;
}

// Writes 16 kHz mono 16-bit samples as a WAV file.
inline bool writeWav16k(const QString &path, const QVector<qint16> &samples) {
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const quint32 bytes = quint32(samples.size()) * 2;
    QByteArray wav = "RIFF" + le32(36 + bytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(16000) + le32(32000) +
                     le16(2) + le16(16) + "data" + le32(bytes);
    for (qint16 s : samples)
        wav += le16(quint16(s));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

// First and last sample louder than about -36 dBFS: where the words are.
inline std::pair<qsizetype, qsizetype> loudExtent(const QVector<qint16> &samples, int threshold = 500) {
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) > threshold) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return {first, last};
}

// Substitutions, deletions and insertions that turn the said words into the
// heard ones (lower-cased); 1 - errors / said words is the word accuracy.
inline int wordErrors(const QString &said, const QString &heard) {
    const QStringList a = said.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList b = heard.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QVector<int> row(b.size() + 1);
    for (qsizetype j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = row[j];
            row[j] = std::min({up + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
            diagonal = up;
        }
    }
    return row.back();
}

} // namespace doduvadiv::test
