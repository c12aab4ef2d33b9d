#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

// Whole prompts against files beside the tests, byte for byte. With
// DODUVADIV_WRITE_GOLDEN set, the files are written instead (read them before
// committing: they are what the test holds the code to).
namespace doduvadiv::test {

inline QString goldenPath(const QString &relative) {
    return QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/") + relative;
}

// Empty when `text` equals the file, else the first line that differs.
inline QString goldenDifference(const QString &text, const QString &relative) {
    QFile f(goldenPath(relative));
    if (qEnvironmentVariableIsSet("DODUVADIV_WRITE_GOLDEN")) {
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("couldn't write ") + relative;
        f.write(text.toUtf8());
        return {};
    }
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("missing ") + relative;
    const QByteArray expected = f.readAll();
    if (expected == text.toUtf8())
        return {};
    const QStringList a = text.split(QLatin1Char('\n')), b = QString::fromUtf8(expected).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i) || (i + 1 == a.size()) != (i + 1 == b.size()))
            return QStringLiteral("%1 line %2:\n got: [%3]\nwant: [%4]").arg(relative).arg(i + 1).arg(a.value(i), b.value(i));
    return relative + QStringLiteral(": differs");
}

} // namespace doduvadiv::test

#define DODUVADIV_COMPARE_GOLDEN(text, relative)                                                                     \
    do {                                                                                                             \
        const QString difference_ = doduvadiv::test::goldenDifference((text), QStringLiteral(relative));             \
        if (!difference_.isEmpty())                                                                                  \
            QFAIL(qPrintable(difference_));                                                                          \
    } while (false)
