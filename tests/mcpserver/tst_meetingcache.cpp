// The MCP server's meetings between calls (MeetingCache): each refresh shows
// the folder as it is, decodes only new or changed files, keeps unreadable
// files aside until they change, and does not trip over files that are not
// meetings. Searching the kept words ranks meetings as the full records do,
// a digest read from a file equals the digest of the whole record, and a
// search that comes first answers as one after a listing does.
#include "support/TestMain.h"
#include "McpTestSupport.h"

#include "base/JSON.h"
#include "mcpserver/DoduvadivMCP.h"
#include "mcpserver/MeetingCache.h"
#include "records/MeetingSearch.h"
#include "records/MeetingDecoder.h"
#include "records/ArchiveItem.h"
#include "records/MeetingStore.h"
#include "records/Space.h"
#include "records/TestRecords.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"
#include "support/Fifo.h"
#include "../../bench/corpus.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

MeetingRecord meeting(const QString &title, int day, const std::vector<QString> &lines = {}) {
    std::vector<MeetingRecord::Line> transcript;
    double t = 0;
    for (const QString &text : lines)
        transcript.push_back({t += 10, text, std::nullopt, std::nullopt});
    const QDateTime start(QDate(2026, 3, day), QTime(9, 0), Qt::UTC);
    return MeetingRecord(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(1800), {},
                         std::move(transcript), {}, std::nullopt, std::nullopt);
}

// The digest of the whole record at `path`, its words as wordsOf takes them.
void sameDigest(const MeetingDigest &fast, const MeetingRecord &whole, const QString &path) {
    const MeetingSearch::MeetingWords words = MeetingSearch::wordsOf(whole);
    QCOMPARE(fast.path, path);
    QCOMPARE(fast.record, MeetingDigest::of(whole, path).record);
    QCOMPARE(fast.words().description, words.description);
    QCOMPARE(fast.words().transcript, words.transcript);
}

// Longer than the 64 bytes the ASCII readers take at a time.
const QString kLongWord = QStringLiteral("pneumonoultramicroscopicsilicovolcanoconiosis").repeated(2);

QStringList titles(const MeetingDigests &digests) {
    QStringList out;
    for (const auto &d : digests)
        out.append(d->record.title);
    return out;
}

} // namespace

class TestMeetingCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheFolder();
    void keepsOnlyWhatToolsNeed();
    void wordsTakenWhenSearched();
    void filesThatAreNotMeetings();
    void toolsAnswerFromTheFolder();
    void digestsReadFromFiles();
    void rankingMatchesFullRecords_data();
    void rankingMatchesFullRecords();
    void firstSearchAnswersAsLaterOnes_data();
    void firstSearchAnswersAsLaterOnes();
};

void TestMeetingCache::followsTheFolder() {
    QTemporaryDir dir;
    const MeetingStore store(dir.path());
    MeetingRecord a = meeting(QStringLiteral("Alpha"), 1);
    const MeetingRecord b = meeting(QStringLiteral("Beta"), 2);
    QVERIFY(store.save(a));
    QVERIFY(store.save(b));
    MeetingCache cache(dir.path());
    QCOMPARE(titles(cache.refresh()), QStringList({"Beta", "Alpha"}));
    QCOMPARE(cache.lastDecoded(), 2);
    QCOMPARE(titles(cache.refresh()), QStringList({"Beta", "Alpha"}));
    QCOMPARE(cache.lastDecoded(), 0); // nothing changed, nothing decoded

    // A change of the same size within the same second is still seen.
    a.title = QStringLiteral("Alpho");
    QVERIFY(store.save(a));
    const MeetingRecord c = meeting(QStringLiteral("Gamma"), 3);
    QVERIFY(store.save(c));
    QCOMPARE(titles(cache.refresh()), QStringList({"Gamma", "Beta", "Alpho"}));
    QCOMPARE(cache.lastDecoded(), 2);

    QVERIFY(store.remove(b.id));
    QCOMPARE(titles(cache.refresh()), QStringList({"Gamma", "Alpho"}));
    QCOMPARE(cache.lastDecoded(), 0);

    // A damaged file is skipped, and not decoded again until it changes.
    QFile damaged(store.path(c.id));
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"id\": broken");
    damaged.close();
    QCOMPARE(titles(cache.refresh()), QStringList({"Alpho"}));
    QCOMPARE(cache.lastDecoded(), 1);
    QCOMPARE(titles(cache.refresh()), QStringList({"Alpho"}));
    QCOMPARE(cache.lastDecoded(), 0);
    QVERIFY(store.save(c));
    QCOMPARE(titles(cache.refresh()), QStringList({"Gamma", "Alpho"}));
}

void TestMeetingCache::keepsOnlyWhatToolsNeed() {
    QTemporaryDir dir;
    const MeetingStore store(dir.path());
    MeetingRecord m = meeting(QStringLiteral("Budget"), 1, {QStringLiteral("The forecast is late")});
    m.answers = std::vector<SuggestedAnswer>{};
    QVERIFY(store.save(m));
    MeetingCache cache(dir.path());
    const MeetingDigests digests = cache.refresh();
    QCOMPARE(digests.size(), size_t(1));
    const MeetingDigest &d = *digests.front();
    QVERIFY(d.record.transcript.empty());
    QVERIFY(!d.record.answers);
    QVERIFY(!d.hasWords());
    QVERIFY(d.words().containsTranscript(QStringLiteral("forecast")));
    QVERIFY(d.words().containsDescription(QStringLiteral("budget")));
    QCOMPARE(d.wholeRecord(), std::optional<MeetingRecord>(m));
}

// Listing takes no transcript words; the first search takes them all, and
// after a change only the changed meeting's again. A file gone before its
// words were taken is scored by its record alone.
void TestMeetingCache::wordsTakenWhenSearched() {
    QTemporaryDir dir;
    const MeetingStore store(dir.path());
    std::vector<MeetingRecord> saved;
    for (int i = 0; i < 6; ++i) {
        saved.push_back(meeting(QStringLiteral("Sync %1").arg(i), 1 + i, {QStringLiteral("forecast number %1").arg(i)}));
        QVERIFY(store.save(saved.back()));
    }
    MeetingCache cache(dir.path());
    MeetingDigests digests = cache.refresh();
    QCOMPARE(digests.size(), saved.size());
    for (const auto &d : digests)
        QVERIFY(!d->hasWords());
    takeWords(digests);
    for (const auto &d : digests) {
        QVERIFY(d->hasWords());
        sameDigest(*d, *d->wholeRecord(), d->path);
    }

    for (const int changed : {2, 4}) {
        saved[size_t(changed)].transcript.front().text = QStringLiteral("headcount instead");
        QVERIFY(store.save(saved[size_t(changed)]));
    }
    digests = cache.refresh();
    for (const auto &d : digests)
        QCOMPARE(d->hasWords(), d->record.id != saved[2].id && d->record.id != saved[4].id);
    QVERIFY(store.remove(saved[4].id));
    takeWords(digests);
    for (const auto &d : digests) {
        QVERIFY(d->hasWords());
        if (d->record.id == saved[2].id)
            QCOMPARE(d->words().transcript, QStringList({"headcount", "instead"}));
        if (d->record.id == saved[4].id) {
            QVERIFY(d->words().transcript.isEmpty());
            QVERIFY(d->words().containsDescription(QStringLiteral("sync")));
        }
    }
}

void TestMeetingCache::filesThatAreNotMeetings() {
    QTemporaryDir dir;
    const MeetingStore store(dir.path());
    QVERIFY(store.save(meeting(QStringLiteral("Real"), 1)));
    const QString folder = dir.path() + QLatin1Char('/');
    // A FIFO would block a plain read for good; a link to /dev/zero never ends.
    QVERIFY(makeFifo(folder + QStringLiteral("fifo.json")));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("zero.json")));
    QVERIFY(QFile::link(folder + QStringLiteral("loop.json"), folder + QStringLiteral("loop.json")));
    QVERIFY(QDir().mkdir(folder + QStringLiteral("folder.json")));
    QFile big(folder + QStringLiteral("big.json"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(MeetingCache::maxFileBytes + 1));
    big.close();
    QFile empty(folder + QStringLiteral("empty.json"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    MeetingCache cache(dir.path());
    QStringList found;
    QVERIFY(returnsDespiteFifos([&] { found = titles(cache.refresh()); }, {folder + QStringLiteral("fifo.json")}));
    QCOMPARE(found, QStringList({"Real"}));
}

void TestMeetingCache::toolsAnswerFromTheFolder() {
    TestEnv env;
    const MeetingStore store(env.path(QStringLiteral("meetings")));
    const MeetingRecord m = meeting(QStringLiteral("Budget"), 1, {QStringLiteral("Hello"), QStringLiteral("The forecast is late")});
    QVERIFY(store.save(m));
    const DoduvadivMCP server(QStringLiteral("1.0"), env.root());
    QVERIFY(server.call(QStringLiteral("search_meetings"), {{"query", "forecast"}})
                .endsWith(QStringLiteral("Matching lines:\n[0:10] Hello\n[0:20] The forecast is late")));
    QVERIFY(server.call(QStringLiteral("get_meeting"), {{"id", m.id}, {"include_transcript", true}})
                .endsWith(QStringLiteral("## Transcript\nHello\nThe forecast is late")));
    // Saved a moment ago by the app: found on the next call.
    QVERIFY(store.save(meeting(QStringLiteral("Later"), 2)));
    QVERIFY(server.call(QStringLiteral("list_meetings"), {}).startsWith(QStringLiteral("- Later")));
    QVERIFY(store.remove(m.id));
    QCOMPARE(server.call(QStringLiteral("search_meetings"), {{"query", "forecast"}}), QStringLiteral("No meetings matched."));
}

// Fixtures, benchmark meetings, mixed scripts and a file only the strict
// reader takes: read from bytes, and through a folder refresh (the padded
// in-place path), each digest is the one of the whole decoded record.
void TestMeetingCache::digestsReadFromFiles() {
    std::vector<QByteArray> files;
    const QDir fixtures(QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/records/fixtures"));
    for (const QString &name : fixtures.entryList({QStringLiteral("meeting-*.json")}, QDir::Files)) {
        QFile f(fixtures.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        files.push_back(f.readAll());
    }
    QVERIFY(files.size() >= 4);
    bench::CorpusOptions options;
    options.wordsPerMeeting = 400;
    for (int i = 0; i < 300; ++i) {
        const MeetingRecord m = bench::makeMeeting(i, options);
        files.push_back(MeetingStore::encode(i % 10 == 0 ? test::withMixedText(m, quint32(i)) : m));
    }
    // A time beyond a 64-bit integer: the fast reader leaves it to QJsonDocument.
    MeetingRecord odd = meeting(QStringLiteral("Odd"), 4, {QStringLiteral("forecast")});
    odd.transcript.front().time = 4242.5;
    QByteArray oddBytes = MeetingStore::encode(odd).replace("4242.5", "18446744073709551616");
    QVERIFY(!MeetingDecoder::outline(oddBytes));
    files.push_back(oddBytes);

    QTemporaryDir dir;
    std::map<QString, MeetingRecord> expected;
    for (size_t i = 0; i < files.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("%1.json").arg(i));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(files[i]);
        f.close();
        const std::optional<MeetingRecord> whole = MeetingStore::decode(files[i]);
        const std::optional<MeetingDigest> fast = MeetingDigest::read(files[i], path);
        QCOMPARE(fast.has_value(), whole.has_value());
        if (!whole) {
            QVERIFY(f.remove());
            continue;
        }
        sameDigest(*fast, *whole, path);
        const std::optional<MeetingDigest> withWords = MeetingDigest::read(files[i], path, false, MeetingDigest::Words::Now);
        QVERIFY(withWords && withWords->hasWords());
        sameDigest(*withWords, *whole, path);
        expected.emplace(path, *whole);
    }
    QVERIFY(expected.size() >= 302);
    MeetingCache cache(dir.path());
    const MeetingDigests &digests = cache.refresh();
    QCOMPARE(digests.size(), expected.size());
    takeWords(digests);
    for (const auto &d : digests)
        sameDigest(*d, expected.at(d->path), d->path);
    // A search that decodes the files scores them in the same read, as
    // their words score them: words in the title or recap only, speakers,
    // mixed scripts, a word no meeting holds.
    for (const QString &text : {QStringLiteral("forecast budget roadmap"), QStringLiteral("probably you"),
                                QStringLiteral("café résumé İstanbul"), QStringLiteral("zyxwvut")}) {
        const auto question = std::make_shared<const MeetingSearch::Question>(text);
        QVERIFY(question->scores());
        MeetingCache searched(dir.path());
        const MeetingDigests digests = searched.refresh(question);
        for (const auto &d : digests) {
            const MeetingRecord &whole = expected.at(d->path);
            QVERIFY2(d->scoredFor(*question) != d->hasWords(), qPrintable(d->path)); // the strict reader's file has words
            QCOMPARE(d->score(*question), question->score(MeetingSearch::wordsOf(whole)));
        }
        // The words for later questions, taken in the background, are the whole records'.
        searched.takeWordsLater(digests);
        searched.waitForWords();
        for (const auto &d : digests) {
            QVERIFY(d->hasWords());
            sameDigest(*d, expected.at(d->path), d->path);
        }
    }
}

void TestMeetingCache::rankingMatchesFullRecords_data() {
    QTest::addColumn<QString>("question");
    QTest::newRow("shared words") << QStringLiteral("forecast budget");
    QTest::newRow("description only") << QStringLiteral("roadmap");
    QTest::newRow("accents") << QStringLiteral("café résumé");
    QTest::newRow("speaker words") << QStringLiteral("probably you");
    QTest::newRow("recency") << QStringLiteral("the latest one");
    QTest::newRow("stop words only") << QStringLiteral("the and for");
    QTest::newRow("nothing shared") << QStringLiteral("kubernetes");
}

void TestMeetingCache::rankingMatchesFullRecords() {
    QFETCH(QString, question);
    std::vector<MeetingRecord> meetings;
    const QStringList texts = {QStringLiteral("The forecast is late"), QStringLiteral("Budget, budget and BUDGET"),
                               QStringLiteral("Un café et un résumé"), QStringLiteral("İstanbul office"),
                               QStringLiteral("Roadmap review next week"), QStringLiteral("ok")};
    for (int i = 0; i < 12; ++i) {
        MeetingRecord m = meeting(i % 3 ? QStringLiteral("Sync %1").arg(i) : QStringLiteral("Roadmap %1").arg(i), 1 + i % 5,
                                  {texts.at(i % texts.size()), texts.at((i * 7) % texts.size())});
        m.transcript.front().speaker = MeetingRecord::Line::you;
        if (i % 4 == 0)
            m.transcript.back().guess = QStringLiteral("Dana");
        meetings.push_back(std::move(m));
    }
    std::vector<MeetingSearch::MeetingWords> words;
    for (const MeetingRecord &m : meetings)
        words.push_back(MeetingSearch::wordsOf(m));
    std::vector<const MeetingRecord *> records;
    std::vector<const MeetingSearch::MeetingWords *> wordPointers;
    for (size_t i = 0; i < meetings.size(); ++i) {
        records.push_back(&meetings[i]);
        wordPointers.push_back(&words[i]);
    }
    for (int limit : {1, 5, 20}) {
        QStringList viaRecords, viaWords;
        for (const MeetingRecord &m : MeetingSearch::relevant(question, meetings, limit))
            viaRecords.append(m.id);
        for (size_t i : MeetingSearch::relevantIndices(question, records, wordPointers, limit))
            viaWords.append(meetings[i].id);
        QCOMPARE(viaWords, viaRecords);
    }
}

void TestMeetingCache::firstSearchAnswersAsLaterOnes_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("matches");
    QTest::newRow("topic words") << QStringLiteral("canary rollout latency regression") << 5 << true;
    QTest::newRow("many meetings") << QStringLiteral("budget for hiring") << 20 << true;
    QTest::newRow("recency") << QStringLiteral("what happened in the latest one") << 3 << true;
    QTest::newRow("mixed scripts") << QStringLiteral("café résumé İstanbul") << 10 << true;
    QTest::newRow("the strict reader's file") << QStringLiteral("forecast") << 20 << true;
    QTest::newRow("nothing shared") << QStringLiteral("zyxwvut") << 5 << false;
    QTest::newRow("a quoted phrase") << QStringLiteral("\"the forecast slipped\"") << 5 << true;
    QTest::newRow("a word of a title only") << QStringLiteral("kickoff") << 5 << true;
    QTest::newRow("speakers") << QStringLiteral("probably you") << 20 << true;
    QTest::newRow("a word of 64 letters or more") << kLongWord.toUpper() << 5 << true;
}

// The same bytes whether the search decodes the files itself (the first call
// of a server), takes the words after a listing decoded them, or ranks the
// whole records a loader gives.
void TestMeetingCache::firstSearchAnswersAsLaterOnes() {
    QFETCH(QString, query);
    QFETCH(int, limit);
    QFETCH(bool, matches);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("meetings"));
    const MeetingStore store(folder);
    const QDir fixtures(QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/records/fixtures"));
    for (const QString &name : fixtures.entryList({QStringLiteral("meeting-*.json")}, QDir::Files)) {
        QFile f(fixtures.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        if (const std::optional<MeetingRecord> m = MeetingStore::decode(f.readAll()))
            QVERIFY(store.save(*m));
    }
    bench::CorpusOptions options;
    options.wordsPerMeeting = 300;
    for (int i = 0; i < 60; ++i) {
        const MeetingRecord m = bench::makeMeeting(i, options);
        QVERIFY(store.save(i % 10 == 0 ? test::withMixedText(m, quint32(i)) : m));
    }
    QVERIFY(store.save(meeting(QStringLiteral("Quarterly kickoff"), 5,
                               {QStringLiteral("Hello there"), QStringLiteral("The ") + kLongWord + QStringLiteral(" plan")})));
    MeetingRecord odd = meeting(QStringLiteral("Odd forecast"), 4, {QStringLiteral("the forecast slipped")});
    odd.transcript.front().time = 4242.5;
    QFile oddFile(store.path(odd.id));
    QVERIFY(oddFile.open(QIODevice::WriteOnly));
    oddFile.write(MeetingStore::encode(odd).replace("4242.5", "18446744073709551616"));
    oddFile.close();

    const QJsonObject arguments{{"query", query}, {"limit", limit}};
    const QString search = QStringLiteral("search_meetings");
    const DoduvadivMCP first(QStringLiteral("1.0"), dir.path());
    const QString answer = first.call(search, arguments);
    QCOMPARE(answer != QStringLiteral("No meetings matched."), matches);
    const DoduvadivMCP listedFirst(QStringLiteral("1.0"), dir.path());
    listedFirst.call(QStringLiteral("list_meetings"), {});
    QCOMPARE(listedFirst.call(search, arguments), answer);
    const DoduvadivMCP loaded(
        QStringLiteral("1.0"), [&] { return MeetingStore(folder).all(); }, [] { return std::vector<WorkItem>(); },
        [] { return std::vector<ArchiveItem>(); }, [] { return std::vector<Space>(); }, [] { return UserProfile(); });
    QCOMPARE(loaded.call(search, arguments), answer);
    QCOMPARE(first.call(search, arguments), answer); // and again from what the first call kept
    // Another question after it, from the words taken after the first answer.
    const QJsonObject other{{"query", QStringLiteral("forecast budget kickoff")}, {"limit", 20}};
    QCOMPARE(first.call(search, other), DoduvadivMCP(QStringLiteral("1.0"), dir.path()).call(search, other));
}

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingCache)
#include "tst_meetingcache.moc"
