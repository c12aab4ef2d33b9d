#pragma once

#include "records/ChatLine.h"
#include "records/JSONListStore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace doduvadiv {

// The user's thumbs up or down on one Ask reply, and the lessons the Ask
// prompt takes from the down-votes. Plain values, any thread.
struct AnswerFeedback {
    // The same type a chat line stores its thumbs in.
    using Rating = ChatLine::Rating;
    enum class Reason { WrongFacts, MissedPoint, TooLong, NotDetailed, Other };
    static constexpr std::array<Reason, 5> allReasons{Reason::WrongFacts, Reason::MissedPoint, Reason::TooLong,
                                                      Reason::NotDetailed, Reason::Other};
    static constexpr int questionLimit = 200;

    Rating rating = Rating::Up;
    std::optional<Reason> reason;
    std::optional<QString> note;
    QDateTime date;
    QString question;

    AnswerFeedback() = default;
    // Keeps the first 200 characters of the question.
    AnswerFeedback(Rating rating, std::optional<Reason> reason, std::optional<QString> note, QDateTime date,
                   const QString &question);

    static QString rawValue(Reason reason);
    static std::optional<Reason> reasonFrom(const QString &raw);
    // The fixed sentence a down-vote with this reason teaches; empty for Other.
    static QString lesson(Reason reason);

    // At most `limit` lesson lines from the newest down-votes, each once.
    static QStringList lessons(const std::vector<AnswerFeedback> &feedback, int limit);
    // The prompt block for these lines; empty without lines.
    static QString promptBlock(const QStringList &lessons);

    // Strict, whatever the file holds (no cut); throws DecodeError.
    static AnswerFeedback fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const AnswerFeedback &) const = default;
};

// "answer-feedback.json": the ratings, oldest first, the last 200 kept. An
// unreadable file loads as empty and is kept aside before the next save; a
// failed save is logged and leaves the old file.
class AnswerFeedbackStore {
public:
    static constexpr int keep = 200;
    static inline const QString fileName = QStringLiteral("answer-feedback.json");

    explicit AnswerFeedbackStore(const QString &path) : m_store(JSONListStore<AnswerFeedback>::onFile(path)) {}

    const QString &path() const { return m_store.path(); }
    std::vector<AnswerFeedback> load() const { return m_store.load(); }
    // False when nothing was written.
    bool save(const std::vector<AnswerFeedback> &items) const;

private:
    JSONListStore<AnswerFeedback> m_store;
};

} // namespace doduvadiv
