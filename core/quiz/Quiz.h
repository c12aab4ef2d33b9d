#pragma once

#include "quiz/Random.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace doduvadiv {
struct TermEntry;
}

namespace doduvadiv::Quiz {

// Questions on the glossary and, before a meeting, on its briefing; the
// answers, rounds and per-term progress kept in "quiz.json" and
// "quiz-history.json"; round selection, grading and the practice report.
// Plain values and pure functions, any thread.

// A grade score or a round percentage at or above it passes.
inline constexpr int passMark = 70;
// Right answers in a row after which a term is ready.
inline constexpr qint64 readyStreak = 3;

enum class Kind { Choice, Explain };
QString rawValue(Kind kind);
std::optional<Kind> kindFrom(const QString &raw);

enum class Mode { Mixed, Choice, Explain };
inline constexpr Mode allModes[] = {Mode::Mixed, Mode::Choice, Mode::Explain};
QString rawValue(Mode mode);
std::optional<Mode> modeFrom(const QString &raw);

struct Question {
    QString id; // upper-case UUID
    Kind kind = Kind::Choice;
    QString key;     // the term's key; "prep:<event id>:<index>" for a prep question
    QString term;    // as shown; a prep question's topic
    QString meaning; // the expected meaning or answer
    QStringList options;
    qint64 correct = 0; // index into options; 0 without options
    std::optional<QString> asked; // the question put to the user (prep questions only)

    Question() = default;
    // A question with a new identity.
    Question(Kind kind, QString key, QString term, QString meaning, QStringList options, qint64 correct,
             std::optional<QString> asked);

    bool isPrep() const { return asked.has_value(); }

    // Strict: every key but "asked" required, a known kind; throws DecodeError.
    static Question fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const Question &) const = default;
};

// What the user has shown about one key; empty until the first answer.
struct Progress {
    qint64 attempts = 0;
    qint64 correct = 0;
    qint64 streak = 0; // right answers in a row, counting back from the latest
    std::optional<QDateTime> last;
    std::optional<QString> missing; // kept by the app model, cleared by a right answer there

    // Counts one answer; `missing` is left alone.
    void record(bool right, const QDateTime &at);
    bool ready() const { return streak >= readyStreak; }

    // Strict: the three counts required, whole and not negative; a date only
    // in the written form (whole seconds, "Z"). Throws DecodeError.
    static Progress fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const Progress &) const = default;
};

// Progress by key, in key order.
using ProgressMap = std::map<QString, Progress>;

struct Answer {
    QString key;
    QString term;
    Kind kind = Kind::Choice;
    bool right = false;
    std::optional<qint64> score; // the grade of an explain answer, 0 to 100
    std::optional<QString> missing;

    static Answer fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const Answer &) const = default;
};

struct Round {
    QString id; // upper-case UUID
    QDateTime date;
    Mode mode = Mode::Mixed;
    std::vector<Answer> answers;
    std::optional<QString> eventID; // present for a prep round
    std::optional<QString> title;   // that meeting's title

    Round() = default;
    // A round with a new identity.
    Round(QDateTime date, Mode mode, std::vector<Answer> answers, std::optional<QString> eventID = std::nullopt,
          std::optional<QString> title = std::nullopt);

    bool isPrep() const { return eventID.has_value(); }
    qint64 right() const;
    // right × 100 / answers, fraction cut off; 0 without answers.
    qint64 percent() const;

    static Round fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const Round &) const = default;
};

// The verdict on one explain answer, as the grading prompt asks a model for it.
struct Grade {
    int score = 0;
    QString feedback;
    std::optional<QString> missing;

    bool passed() const { return score >= passMark; }

    // Field by field from a model's reply: "score" a finite number (or a
    // numeric text), held to the range of int and cut to a whole number;
    // "feedback" a text; "missing" a text, anything else absent. Throws
    // DecodeError when score or feedback is unusable.
    static Grade fromJson(const QJsonObject &object);
    bool operator==(const Grade &) const = default;
};

struct WeakTerm {
    QString key;
    QString term;
    qint64 attempts = 0;
    qint64 correct = 0;
    std::optional<QString> missing;

    qint64 percent() const;
    bool operator==(const WeakTerm &) const = default;
};

// The practice report; computed, never stored.
struct Report {
    qint64 overall = 0;
    qint64 rounds = 0;
    qint64 answers = 0;
    std::optional<qint64> trend;
    std::optional<qint64> choice;
    std::optional<qint64> explain;
    std::optional<qint64> explainMatch;
    std::vector<WeakTerm> weak;
    bool operator==(const Report &) const = default;
};

// The questions of one practice round over the glossary, least practised
// terms first, at most `count`; empty when nothing can be asked. Draws from
// `random` in a fixed order, so a seeded generator repeats the round.
std::vector<Question> session(const std::vector<TermEntry> &entries, const ProgressMap &progress, Mode mode,
                              qsizetype count, const std::optional<QSet<QString>> &only, bool canGrade,
                              const QDateTime &now, Random &random);

// The prompt that asks a model to grade an explain answer: the prep form for
// a question with `asked`, else the glossary form.
QString gradePrompt(const Question &question, const QString &answer);
QString gradePrompt(const QString &term, const QString &meaning, const QString &answer);
// The local stand-in for a grade, 0 to 100: how many of the meaning's words
// (six characters at most, stop words and short words aside) the answer has.
int roughScore(const QString &answer, const QString &meaning);
// The 22 words the local score ignores.
const QStringList &stopWords();

// The practice report over the rounds without an event; none until there is
// at least one practice answer. `limit` caps the weak terms.
std::optional<Report> report(const std::vector<Round> &rounds, const ProgressMap &progress,
                             const std::vector<TermEntry> &entries, qsizetype limit);

} // namespace doduvadiv::Quiz
