#include "quiz/QuizStore.h"

#include "quiz/StoreFile.h"

#include <QJsonArray>

namespace doduvadiv {

QJsonDocument QuizStore::encode(const Quiz::ProgressMap &progress) {
    QJsonObject o;
    for (const auto &[key, p] : progress)
        o.insert(key, p.toJson());
    return QJsonDocument(o);
}

Quiz::ProgressMap QuizStore::decode(const QJsonDocument &document) {
    if (!document.isObject())
        throw DecodeError(QStringLiteral("quiz.json: not an object"));
    const QJsonObject o = document.object();
    Quiz::ProgressMap out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isObject())
            throw DecodeError(QStringLiteral("quiz.json: ") + it.key() + QStringLiteral(" is not an object"));
        out.emplace_hint(out.end(), it.key(), Quiz::Progress::fromJson(it.value().toObject()));
    }
    return out;
}

Quiz::ProgressMap QuizStore::load() const { return StoreFile::read(path, decode).value_or(Quiz::ProgressMap()); }

bool QuizStore::save(const Quiz::ProgressMap &progress) const {
    return StoreFile::write(path, StoreFile::isUnreadable(path, decode), encode(progress), JSON::Format::Pretty);
}

std::vector<Quiz::Round> QuizHistoryStore::decode(const QJsonDocument &document) {
    if (!document.isArray())
        throw DecodeError(QStringLiteral("quiz-history.json: not an array"));
    return JSON::Reader::decodeArray<Quiz::Round>(document.array(), QStringLiteral("quiz-history.json"));
}

std::vector<Quiz::Round> QuizHistoryStore::load() const {
    return StoreFile::read(path, decode).value_or(std::vector<Quiz::Round>());
}

bool QuizHistoryStore::save(const std::vector<Quiz::Round> &rounds) const {
    QJsonArray array;
    for (size_t i = rounds.size() > size_t(keep) ? rounds.size() - size_t(keep) : 0; i < rounds.size(); ++i)
        array.append(rounds[i].toJson());
    return StoreFile::write(path, StoreFile::isUnreadable(path, decode), QJsonDocument(array), JSON::Format::Pretty);
}

} // namespace doduvadiv
