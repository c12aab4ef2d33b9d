#pragma once

// Festival speech for the speech benches: clips are kept between runs in a
// cache under the build tree, named after what they say, and each is written
// to a name of its own and renamed into place, so two runs that make the
// same clip at once both end with a whole file. What a run assembles from
// them (streams, bent copies) goes to a folder of that run's own.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

namespace doduvadiv::bench {

inline QString speechCache() {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/speech-cache");
    QDir().mkpath(dir);
    return dir;
}

// This run's own folder, removed when the program ends.
inline QString runFolder() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/doduvadiv-bench-XXXXXX"));
    return dir.path();
}

// The cache's file for a key: a hash of everything the clip depends on.
inline QString cachedClip(const QByteArray &key) {
    return speechCache() + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".wav");
}

// A name beside `path` that no other run or thread uses.
inline QString uniquePart(const QString &path) {
    static std::atomic<int> next{0};
    return path + QStringLiteral(".%1-%2.part").arg(QCoreApplication::applicationPid()).arg(++next);
}

// Puts a finished file in place; a copy another run put there first is
// replaced by an equal one.
inline bool publish(const QString &part, const QString &path) {
    return std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) == 0;
}

// Festival speaks `text` at 16 kHz into `out` with a voice function and a
// duration stretch.
inline bool say(const QString &out, const char *voice, double stretch, const QString &text) {
    QTemporaryFile script;
    if (!script.open())
        return false;
    script.write(text.toUtf8() + '\n');
    script.flush();
    QProcess p;
    p.start(QStringLiteral("text2wave"),
            {QStringLiteral("-F"), QStringLiteral("16000"), QStringLiteral("-eval"),
             QStringLiteral("(%1)").arg(QLatin1String(voice)), QStringLiteral("-eval"),
             QStringLiteral("(Parameter.set 'Duration_Stretch %1)").arg(stretch), QStringLiteral("-o"), out,
             script.fileName()});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Where speech ends in 16 kHz audio: the sample after the last 10 ms frame
// above a twentieth of the loudest.
inline qsizetype speechEnd(const std::vector<qint16> &s) {
    constexpr size_t frame = 160;
    std::vector<double> level;
    for (size_t i = 0; i + frame <= s.size(); i += frame) {
        double e = 0;
        for (size_t j = 0; j < frame; ++j)
            e += double(s[i + j]) * double(s[i + j]);
        level.push_back(std::sqrt(e / frame));
    }
    const double loudest = level.empty() ? 0 : *std::max_element(level.begin(), level.end());
    size_t end = level.size();
    while (end > 0 && level[end - 1] < loudest / 20)
        --end;
    return qsizetype(end * frame);
}

} // namespace doduvadiv::bench
