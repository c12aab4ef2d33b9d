// Full-text ranking over a large meeting corpus: index build, one ranked
// query, and the glossary fold over all hints, beside the time grep (or rg)
// needs to count the same word in the same files.
//
// Goals: a ranked query answers in under 50 ms once the index is built, and
// the build costs at most 3x the raw JSON parse of the meeting files.

#include "records/MeetingRecord.h"
#include "records/TermIndex.h"
#include "records/TextMatch.h"
#include "records/UserProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace doduvadiv;

namespace {

constexpr int meetingCount = 1500;
const QString queryText = QStringLiteral("canary rollout latency regression");
const QString grepWord = QStringLiteral("canary");

// Deterministic made-up meetings in the meeting-file form.
void writeCorpus(const QString &folder) {
    std::mt19937 rng(1234);
    static const char *common[] = {"we", "need", "to", "the", "and", "ship", "deploy", "review", "customer", "migration",
                                   "latency", "budget", "hiring", "plan", "roadmap", "webhook", "retries", "dashboard",
                                   "release", "incident", "metrics", "onboarding", "pricing", "contract", "renewal",
                                   "security", "compliance", "canary", "rollout", "regression", "staging", "database",
                                   "schema", "backlog", "sprint", "estimate", "blocked", "owner", "deadline", "friday"};
    std::vector<QString> vocabulary;
    for (const char *w : common)
        vocabulary.push_back(QString::fromLatin1(w));
    static const char *syllables[] = {"ka", "lo", "mi", "tra", "ven", "dor", "pel", "su", "rin", "ga", "zo", "ber"};
    for (int i = 0; i < 3000; ++i) {
        QString w;
        int n = 2 + int(rng() % 3);
        for (int j = 0; j < n; ++j)
            w += QString::fromLatin1(syllables[rng() % 12]);
        vocabulary.push_back(w);
    }
    std::uniform_int_distribution<size_t> word(0, vocabulary.size() - 1);
    std::uniform_int_distribution<size_t> commonWord(0, std::size(common) - 1);
    QDateTime start(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    for (int m = 0; m < meetingCount; ++m) {
        QJsonArray transcript;
        const int lines = 80 + int(rng() % 160);
        for (int l = 0; l < lines; ++l) {
            QStringList words;
            const int n = 6 + int(rng() % 18);
            for (int k = 0; k < n; ++k)
                words << (rng() % 3 == 0 ? QString::fromLatin1(common[commonWord(rng)]) : vocabulary[word(rng)]);
            QJsonObject line{{"time", l * 7.5}, {"text", words.join(QLatin1Char(' '))}};
            if (l % 3 == 0)
                line.insert("speaker", "You");
            transcript.append(line);
        }
        QJsonArray hints;
        const int hintCount = int(rng() % 12);
        for (int h = 0; h < hintCount; ++h)
            hints.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                     {"term", vocabulary[word(rng) % 400]},
                                     {"explanation", "A made-up term of the corpus."},
                                     {"unfamiliarity", qint64(rng() % 101)},
                                     {"reason", "corpus"},
                                     {"status", "ready"},
                                     {"time", h * 30.0}});
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QJsonObject record{{"id", id},
                           {"title", QStringLiteral("Meeting %1 %2").arg(m).arg(vocabulary[word(rng)])},
                           {"app", "zoom"},
                           {"startedAt", start.addSecs(qint64(m) * 3600 * 5).toString(Qt::ISODate)},
                           {"attendees", QJsonArray{"ana@example.com", "bo@example.com"}},
                           {"transcript", transcript},
                           {"hints", hints}};
        QFile f(folder + QLatin1Char('/') + id + QStringLiteral(".json"));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the corpus");
        f.write(QJsonDocument(record).toJson(QJsonDocument::Indented));
    }
}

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
    writeCorpus(dir.path());
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    qint64 bytes = 0;
    for (const QString &f : files)
        bytes += QFileInfo(dir.filePath(f)).size();

    // Raw JSON: read and parse every file.
    std::vector<QJsonObject> records;
    const double parseMs = bestOf(3, [&] {
        records.clear();
        for (const QString &f : files) {
            QFile file(dir.filePath(f));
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
        toolArgs << dir.filePath(f);
    const double grepMs = bestOf(3, [&] {
        QProcess p;
        p.setProgram(tool);
        p.setArguments(toolArgs);
        p.start();
        p.waitForFinished(-1);
    });

    std::printf("corpus: %d meetings, %.1f MB of meeting files\n", int(files.size()), bytes / 1e6);
    std::printf("JSON parse (read + parse all files): %8.1f ms\n", parseMs);
    std::printf("MeetingRecord decode of the parsed files: %8.1f ms\n", decodeMs);
    std::printf("documents from records (title + transcript): %8.1f ms\n", extractMs);
    std::printf("TextMatch build:                     %8.1f ms  (%.2fx JSON parse; goal <= 3x)\n", buildMs, buildMs / parseMs);
    std::printf("TextMatch query '%s': median %.2f ms, worst %.2f ms over %d runs, %lld of %d documents match (goal < 50 ms)\n",
                qPrintable(queryText), median(queryTimes), *std::max_element(queryTimes.begin(), queryTimes.end()),
                int(queryTimes.size()), (long long)hits, int(scores.size()));
    std::printf("%s -c -i '%s' over the same files:   %8.1f ms  (build is %.2fx of it)\n",
                qPrintable(QFileInfo(tool).fileName()), qPrintable(grepWord), grepMs, buildMs / grepMs);
    std::printf("TermIndex.build over %zu hints of %d meetings (200 known terms): %.1f ms, %zu terms\n", hintCount,
                int(meetings.size()), termIndexMs, glossary.size());
    return 0;
}
