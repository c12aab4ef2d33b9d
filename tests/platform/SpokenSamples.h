#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace doduvadiv::test {

// Speaks a sentence into a WAV file with espeak-ng; empty on failure.
inline QString speak(const QString &dir, const QString &name, const QString &text, int wordsPerMinute = 120) {
    const QString path = dir + QLatin1Char('/') + name;
    QProcess p;
    p.start(QStringLiteral("espeak-ng"),
            {QStringLiteral("-s"), QString::number(wordsPerMinute), QStringLiteral("-w"), path, QStringLiteral("--"), text});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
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

} // namespace doduvadiv::test
