#pragma once

#include "records/JSONListStore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// What one end-of-day review learned ("daily-reviews.json"). Plain value,
// any thread.
struct DailyReview {
    struct TermFix {
        QString term;
        QString meaning;
        static TermFix fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
        bool operator==(const TermFix &) const = default;
    };
    // A hinted spelling folded into the real term.
    struct Merge {
        QString term; // as hinted
        QString into;
        static Merge fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
        bool operator==(const Merge &) const = default;
    };

    QString id; // upper-case UUID
    QDateTime date;
    QStringList meetings; // display titles, in review order
    QString summary;
    QStringList facts;
    QStringList removed; // texts of remembered facts today's facts replace
    std::vector<TermFix> terms;
    QStringList known;
    QStringList lessons;
    std::vector<TermFix> researched;
    std::optional<bool> scoped;
    std::optional<QString> space; // upper-case UUID
    std::optional<std::vector<Merge>> merges;

    DailyReview() = default;
    DailyReview(QString id, QDateTime date, QStringList meetings, QString summary, QStringList facts,
                QStringList removed, std::vector<TermFix> terms, QStringList known, QStringList lessons,
                std::vector<TermFix> researched)
        : id(std::move(id)), date(std::move(date)), meetings(std::move(meetings)), summary(std::move(summary)),
          facts(std::move(facts)), removed(std::move(removed)), terms(std::move(terms)), known(std::move(known)),
          lessons(std::move(lessons)), researched(std::move(researched)) {}

    // Every review belongs to "all spaces"; only a scoped review of that
    // space belongs to one space.
    bool belongs(const std::optional<QString> &toSpace) const;
    // Facts, removals, term meanings, known terms or researched terms; lessons
    // and merges alone do not count.
    bool learnedAnything() const;

    // Strict: the ten plain keys required; throws DecodeError.
    static DailyReview fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const DailyReview &) const = default;
};

// The reviews, oldest first; the newest 60 are kept. An unreadable file loads
// as empty and is kept aside before the next save; a failed save is logged
// and leaves the old file.
class DailyReviewStore {
public:
    static constexpr int keep = 60;
    static inline const QString fileName = QStringLiteral("daily-reviews.json");

    explicit DailyReviewStore(const QString &path) : m_store(JSONListStore<DailyReview>::onFile(path)) {}

    const QString &path() const { return m_store.path(); }
    std::vector<DailyReview> load() const { return m_store.load(); }
    // False when nothing was written.
    bool save(const std::vector<DailyReview> &reviews) const;

private:
    JSONListStore<DailyReview> m_store;
};

} // namespace doduvadiv
