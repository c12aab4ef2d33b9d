#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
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

    TextMatch() = default;
    explicit TextMatch(const std::vector<Document> &documents);

    // One score per document, in the order given; 0 when a document holds
    // none of the query's terms.
    std::vector<double> scores(const QString &query) const;

    // Lower-cased, stop words and short words dropped, stemmed; repeats kept.
    static QStringList terms(const QString &text);
    // `word` must already be lower-cased.
    static QString stem(const QString &word);
    static const QSet<QString> &stop();

    const std::vector<QHash<QString, int>> &docs() const { return m_docs; }
    const std::vector<double> &lengths() const { return m_lengths; }
    double averageLength() const { return m_averageLength; }
    const QHash<QString, int> &documentFrequency() const { return m_documentFrequency; }

private:
    std::vector<QHash<QString, int>> m_docs;
    std::vector<double> m_lengths;
    double m_averageLength = 1;
    QHash<QString, int> m_documentFrequency;
};

} // namespace doduvadiv
