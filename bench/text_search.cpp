// Full-text ranking over a large meeting corpus: index build, one ranked
// query, and the glossary fold over all hints, beside the time grep (or rg)
// needs to count the same word in the same files.
//
// Goals: a ranked query answers in under 50 ms once the index is built, and
// the build costs at most 3x the raw JSON parse of the meeting files.

#include "corpus.h"
#include "timing.h"

#include "base/Keywords.h"
#include "records/MeetingRecord.h"
#include "records/TermIndex.h"
#include "records/TextMatch.h"
#include "records/UserProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace doduvadiv;

namespace {

const QString queryText = QStringLiteral("canary rollout latency regression");
const QString grepWord = QStringLiteral("canary");

double bestOf(int runs, const std::function<void()> &work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const bench::CorpusStats corpus = bench::writeCorpus(dir.path());
    const QStringList &files = corpus.files;
    const qint64 bytes = corpus.bytes;

    // Raw JSON: read and parse every file.
    std::vector<QJsonObject> records;
    const double parseMs = bestOf(3, [&] {
        records.clear();
        for (const QString &f : files) {
            QFile file(f);
            file.open(QIODevice::ReadOnly);
            records.push_back(QJsonDocument::fromJson(file.readAll()).object());
        }
    });

    std::vector<MeetingRecord> meetings;
    const double decodeMs = bestOf(3, [&] {
        meetings.clear();
        for (const QJsonObject &r : records)
            meetings.push_back(MeetingRecord::fromJson(r));
    });

    // One document per meeting: its title, and its transcript as the body.
    std::vector<TextMatch::Document> documents;
    const double extractMs = bestOf(3, [&] {
        documents.clear();
        for (const MeetingRecord &m : meetings) {
            QStringList lines;
            for (const MeetingRecord::Line &l : m.transcript)
                lines << l.text;
            documents.push_back({m.displayTitle(), lines.join(QLatin1Char('\n'))});
        }
    });

    TextMatch index;
    const double buildMs = bestOf(3, [&] { index = TextMatch(documents); });

    std::vector<double> queryTimes;
    std::vector<double> scores;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        scores = index.scores(queryText);
        queryTimes.push_back(t.nsecsElapsed() / 1e6);
    }
    const auto hits = std::count_if(scores.begin(), scores.end(), [](double s) { return s > 0; });

    size_t hintCount = 0;
    for (const MeetingRecord &m : meetings)
        hintCount += m.hints.size();
    UserProfile profile;
    for (int i = 0; i < 200; ++i)
        profile.markKnown(QStringLiteral("known term %1").arg(i));
    std::vector<TermEntry> glossary;
    const double termIndexMs = bestOf(3, [&] { glossary = TermIndex::build(meetings, profile); });

    // The reference: counting one word in the same files.
    QString tool = QStandardPaths::findExecutable(QStringLiteral("rg"));
    QStringList toolArgs{QStringLiteral("-c"), QStringLiteral("-i"), grepWord};
    if (tool.isEmpty()) {
        tool = QStandardPaths::findExecutable(QStringLiteral("grep"));
    }
    for (const QString &f : files)
        toolArgs << f;
    const double grepMs = bestOf(3, [&] {
        QProcess p;
        p.setProgram(tool);
        p.setArguments(toolArgs);
        p.start();
        p.waitForFinished(-1);
    });

    // The shared keyword tokenizer over every document's text (search and
    // memory cut questions and transcripts with it).
    qsizetype keywordChars = 0;
    for (const TextMatch::Document &d : documents)
        keywordChars += d.body.size();
    size_t keywordCount = 0;
    const double keywordsMs = bestOf(3, [&] {
        keywordCount = 0;
        for (const TextMatch::Document &d : documents)
            keywordCount += size_t(Keywords::words(d.body).size());
    });

    std::printf("corpus: %d meetings, %lld transcript words, %.1f MB of meeting files\n", corpus.meetings,
                (long long)corpus.words, bytes / 1e6);
    std::printf("JSON parse (read + parse all files): %8.1f ms\n", parseMs);
    std::printf("MeetingRecord decode of the parsed files: %8.1f ms\n", decodeMs);
    std::printf("documents from records (title + transcript): %8.1f ms\n", extractMs);
    std::printf("TextMatch build:                     %8.1f ms  (%.2fx JSON parse; goal <= 3x: %s)\n", buildMs,
                buildMs / parseMs, bench::met(buildMs <= 3 * parseMs));
    const double worstQuery = *std::max_element(queryTimes.begin(), queryTimes.end());
    std::printf("TextMatch query '%s': median %.2f ms, worst %.2f ms over %d runs, %lld of %d documents match "
                "(goal < 50 ms every run: %s)\n",
                qPrintable(queryText), median(queryTimes), worstQuery, int(queryTimes.size()), (long long)hits,
                int(scores.size()), bench::met(worstQuery < 50));
    std::printf("%s -c -i '%s' over the same files:   %8.1f ms  (build is %.2fx of it)\n",
                qPrintable(QFileInfo(tool).fileName()), qPrintable(grepWord), grepMs, buildMs / grepMs);
    std::printf("TermIndex.build over %zu hints of %d meetings (200 known terms): %.1f ms, %zu terms\n", hintCount,
                int(meetings.size()), termIndexMs, glossary.size());
    std::printf("Keywords::words over every transcript (%.1f M characters): %.1f ms, %.1f M characters/s, %zu words\n",
                keywordChars / 1e6, keywordsMs, keywordChars / 1e3 / keywordsMs, keywordCount);
    return 0;
}
