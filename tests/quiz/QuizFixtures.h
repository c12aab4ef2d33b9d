#pragma once

#include "base/EventLog.h"
#include "quiz/Quiz.h"
#include "records/TermEntry.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>

// Small records for the quiz and learning tests.
namespace doduvadiv::test::quiz {

inline TermEntry entry(const QString &key, const QString &explanation, bool known = false) {
    TermEntry e;
    e.key = key;
    e.term = key.toUpper();
    e.explanation = explanation;
    e.known = known;
    return e;
}

// n entries "t0".."t<n-1>" whose meanings are "meaning <i>".
inline std::vector<TermEntry> glossary(int n) {
    std::vector<TermEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back(entry(QStringLiteral("t%1").arg(i), QStringLiteral("meaning %1").arg(i)));
    return out;
}

inline QDateTime day(int d, int hour = 9) { return QDateTime(QDate(2026, 3, d), QTime(hour, 0), Qt::UTC); }

inline Quiz::Progress progress(qint64 attempts, qint64 correct, qint64 streak, std::optional<QDateTime> last = {},
                               std::optional<QString> missing = {}) {
    return Quiz::Progress{attempts, correct, streak, std::move(last), std::move(missing)};
}

inline Quiz::Answer answer(const QString &key, bool right, Quiz::Kind kind = Quiz::Kind::Choice,
                           std::optional<qint64> score = {}, std::optional<QString> missing = {}) {
    return Quiz::Answer{key, key.toUpper(), kind, right, score, std::move(missing)};
}

// A practice round of `right` right and `wrong` wrong choice answers.
inline Quiz::Round round(const QDateTime &date, int right, int wrong, Quiz::Kind kind = Quiz::Kind::Choice) {
    std::vector<Quiz::Answer> answers;
    for (int i = 0; i < right + wrong; ++i)
        answers.push_back(answer(QStringLiteral("k%1").arg(i), i < right, kind));
    return Quiz::Round(date, Quiz::Mode::Mixed, answers);
}

// The event log of the test's data root, every line handed over so far written.
inline QString eventLog(const TestEnv &env) {
    EventLog::shared()->flush();
    return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
}

// The copies of an unreadable file that a save kept aside.
inline QStringList keptAside(const TestEnv &env, const QString &name) {
    return QDir(env.root()).entryList({name + QStringLiteral(".unreadable-*")}, QDir::Files);
}

} // namespace doduvadiv::test::quiz
