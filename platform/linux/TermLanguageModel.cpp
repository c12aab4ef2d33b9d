#include "TermLanguageModel.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace doduvadiv::TermLanguageModel {

namespace {
// Absolute discount taken from every seen n-gram and handed to the lower order.
constexpr double discount = 0.5;

QByteArray number(double log10) { return QByteArray::number(log10, 'f', 4); }

using Gram = std::vector<int>; // word indices, history first

// Log10 probabilities of the seen n-grams of one order, discounted, and the
// leftover mass per history.
struct Order {
    std::map<Gram, int> counts;
    std::map<Gram, int> historyCounts;
    std::map<Gram, int> historyTypes;

    void add(const Gram &gram) {
        ++counts[gram];
        const Gram history(gram.begin(), gram.end() - 1);
        if (counts[gram] == 1)
            ++historyTypes[history];
        ++historyCounts[history];
    }
    double probability(const Gram &gram) const {
        const Gram history(gram.begin(), gram.end() - 1);
        return (counts.at(gram) - discount) / historyCounts.at(history);
    }
    double leftover(const Gram &history) const {
        return discount * historyTypes.at(history) / historyCounts.at(history);
    }
};
} // namespace

QSet<QString> boostedAlone(const QList<QStringList> &terms, const QSet<QString> &generalLacks) {
    QSet<QString> out;
    for (const QStringList &term : terms)
        for (const QString &word : term)
            if (term.size() == 1 || generalLacks.contains(word))
                out.insert(word);
    return out;
}

QByteArray arpa(const QList<QStringList> &terms, const QSet<QString> &generalLacks) {
    // Words in sorted order; <s>, </s> and <UNK> among them.
    QStringList words{QStringLiteral("<s>"), QStringLiteral("</s>"), QStringLiteral("<UNK>")};
    QList<QStringList> sentences;
    for (const QStringList &term : terms) {
        if (term.isEmpty())
            continue;
        sentences.append(term);
        words += term;
    }
    if (sentences.isEmpty())
        return {};
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    QHash<QString, int> index;
    for (int i = 0; i < words.size(); ++i)
        index.insert(words[i], i);
    const int start = index.value(QStringLiteral("<s>"));
    const int end = index.value(QStringLiteral("</s>"));
    const int unknown = index.value(QStringLiteral("<UNK>"));

    std::vector<int> unigramCounts(size_t(words.size()), 0);
    int total = 0;
    Order bigrams, trigrams;
    for (const QStringList &sentence : sentences) {
        Gram ids{start};
        for (const QString &w : sentence)
            ids.push_back(index.value(w));
        ids.push_back(end);
        for (size_t i = 1; i < ids.size(); ++i) {
            ++unigramCounts[size_t(ids[i])];
            ++total;
            bigrams.add({ids[i - 1], ids[i]});
            if (i >= 2)
                trigrams.add({ids[i - 2], ids[i - 1], ids[i]});
        }
    }
    // Words of longer terms the general model knows have none of their own
    // (see the header); their share is not handed to the others, so a
    // term's own words are as likely as before.
    const QSet<QString> alone = boostedAlone(sentences, generalLacks);
    std::vector<bool> silent(size_t(words.size()), false);
    for (int w = 0; w < words.size(); ++w)
        silent[size_t(w)] = w != end && w != start && w != unknown && !alone.contains(words[w]);
    auto unigram = [&](int w) { return silent[size_t(w)] ? 0.0 : double(unigramCounts[size_t(w)]) / total; };

    // Back-off weight of a history: its leftover mass over the lower-order
    // mass of the words never seen after it.
    auto unigramBackoff = [&](int w) -> std::optional<double> {
        if (!bigrams.historyCounts.count({w}))
            return std::nullopt;
        double seen = 0;
        for (const auto &[gram, count] : bigrams.counts)
            if (gram[0] == w)
                seen += unigram(gram[1]);
        return bigrams.leftover({w}) / std::max(1e-6, 1.0 - seen);
    };
    auto bigramBackoff = [&](const Gram &h) -> std::optional<double> {
        if (!trigrams.historyCounts.count(h))
            return std::nullopt;
        double seen = 0;
        for (const auto &[gram, count] : trigrams.counts)
            if (gram[0] == h[0] && gram[1] == h[1])
                seen += bigrams.probability({gram[1], gram[2]});
        return trigrams.leftover(h) / std::max(1e-6, 1.0 - seen);
    };

    QByteArray out;
    out += "\\data\\\n";
    out += "ngram 1=" + QByteArray::number(words.size()) + "\n";
    out += "ngram 2=" + QByteArray::number(qsizetype(bigrams.counts.size())) + "\n";
    out += "ngram 3=" + QByteArray::number(qsizetype(trigrams.counts.size())) + "\n\n";
    out += "\\1-grams:\n";
    for (int w = 0; w < words.size(); ++w) {
        out += w == start || w == unknown || silent[size_t(w)] ? QByteArray("-99.0000")
                                                               : number(std::log10(unigram(w)));
        out += ' ' + words[w].toUtf8();
        if (const auto b = unigramBackoff(w))
            out += ' ' + number(std::log10(*b));
        else if (w == unknown)
            out += " 0.0000"; // after any word of the general model: the terms' unigrams
        out += '\n';
    }
    out += "\n\\2-grams:\n";
    for (const auto &[gram, count] : bigrams.counts) {
        out += number(std::log10(bigrams.probability(gram))) + ' ' + words[gram[0]].toUtf8() + ' ' +
               words[gram[1]].toUtf8();
        if (const auto b = bigramBackoff(gram))
            out += ' ' + number(std::log10(*b));
        out += '\n';
    }
    out += "\n\\3-grams:\n";
    for (const auto &[gram, count] : trigrams.counts)
        out += number(std::log10(trigrams.probability(gram))) + ' ' + words[gram[0]].toUtf8() + ' ' +
               words[gram[1]].toUtf8() + ' ' + words[gram[2]].toUtf8() + '\n';
    out += "\n\\end\\\n";
    return out;
}

} // namespace doduvadiv::TermLanguageModel
