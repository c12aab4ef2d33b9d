#pragma once

#include "quiz/Quiz.h"

#include <QString>

namespace doduvadiv {

// "quiz.json": the progress of every key, one pretty-printed object with
// sorted keys. Holds only its file's path; load and save block on the
// caller's thread.
struct QuizStore {
    QString path;

    explicit QuizStore(QString path) : path(std::move(path)) {}

    // Empty when the file is missing or anything in it does not decode.
    Quiz::ProgressMap load() const;
    // Rewrites the file with the whole map. A file that is there but does not
    // decode is kept aside first; false (logged) when nothing was written.
    bool save(const Quiz::ProgressMap &progress) const;

    // The file's bytes for a map: what QJsonDocument's indented form of the
    // same object would be, written directly (the app saves after every answer).
    static QByteArray encode(const Quiz::ProgressMap &progress);
    // Throws DecodeError.
    static Quiz::ProgressMap decode(const QJsonDocument &document);
};

// "quiz-history.json": the finished rounds, oldest first, the newest 200 kept.
struct QuizHistoryStore {
    static constexpr qsizetype keep = 200;

    QString path;

    explicit QuizHistoryStore(QString path) : path(std::move(path)) {}

    // Empty when the file is missing or any round does not decode.
    std::vector<Quiz::Round> load() const;
    // Rewrites the file with the last 200 rounds of the list.
    bool save(const std::vector<Quiz::Round> &rounds) const;

    static std::vector<Quiz::Round> decode(const QJsonDocument &document);
};

} // namespace doduvadiv
