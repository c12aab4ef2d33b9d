#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>
#include <vector>

namespace doduvadiv {

// Okapi BM25 ranking of short title-and-body documents. Built once over a
// collection, then queried many times; it keeps no document text.
class TextMatch {
public:
    struct Document {
        QString title;
        QString body;
    };

    static constexpr double k1 = 1.2;
    static constexpr double b = 0.75;
    static constexpr double idfFloor = 0.25;
    static constexpr int titleWeight = 2;

    TextMatch();
    explicit TextMatch(const std::vector<Document> &documents);

    // One score per document, in the order given; 0 when a document holds
    // none of the query's terms.
    std::vector<double> scores(const QString &query) const;

    // Lower-cased, stop words and short words dropped, stemmed; repeats kept.
    static QStringList terms(const QString &text);
    // `word` must already be lower-cased.
    static QString stem(const QString &word);
    static const QSet<QString> &stop();

    size_t size() const { return m_docs.size(); }
    // How often each term occurs in document i (title terms count twice).
    QHash<QString, int> counts(size_t i) const;
    const std::vector<double> &lengths() const { return m_lengths; }
    double averageLength() const { return m_averageLength; }
    // In how many documents a term occurs at least once.
    int documentFrequency(const QString &term) const;

private:
    // Every term of the collection once; documents refer to terms by number.
    // An open-addressing table from a term's text to its number.
    struct Slot {
        quint32 hash = 0;
        int id = -1; // -1: empty
    };
    int find(QStringView term, quint32 hash) const;
    int intern(QStringView term);

    std::vector<QString> m_terms;                    // by term number
    std::vector<Slot> m_slots;                       // power-of-two size
    std::vector<int> m_documentFrequency;            // by term number
    std::vector<std::vector<std::pair<int, int>>> m_docs; // (term number, count), sorted
    std::vector<double> m_lengths;
    double m_averageLength = 1;
};

} // namespace doduvadiv
