// The saved connector read in "google-calendar.json", on the real disk.
#include "support/TestMain.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "calendar/GoogleEventsCache.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace doduvadiv;

namespace tst_googleeventscache {
// JSON written with single quotes (moc trips over raw strings).
QString q(const char *text) { return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"')); }
// Fixed instant handed to load() as the current time, so whether an event has ended doesn't depend
// on the day the test runs.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

// Each meeting lasts 30 minutes, so the offset alone decides whether it is over at kNow: -31 ended
// a minute ago, -10 runs for another 20 minutes, 60 is still to come. The title doubles as the id.
UpcomingMeeting meeting(const QString &title, int fromMinutes) {
    UpcomingMeeting m;
    m.id = title;
    m.title = title;
    m.start = kNow.addSecs(fromMinutes * 60);
    m.end = m.start.addSecs(1800);
    m.calendar = "Google Calendar";
    m.account = "ann@corp.test";
    return m;
}

// A file that can't be opened gives the same empty result as an empty one.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The slots share one folder and one cache path, which init() empties of earlier saves before each
// slot and each data row, so no case depends on another's file.
class TestGoogleEventsCache : public QObject {
    Q_OBJECT
    test::TestEnv env;
    QString path;
    QString dir;

private Q_SLOTS:
    void init() {
        dir = env.path("cache");
        QDir().mkpath(dir);
        path = dir + "/google-calendar.json";
        QFile::remove(path);
        // Copies set aside by one damaged row would otherwise add to the next row's count, which
        // must be exactly one.
        for (const QString &f : QDir(dir).entryList({"google-calendar.json.unreadable-*"}))
            QFile::remove(dir + "/" + f);
    }

    void roundTripDropsEndedEvents() {
        const GoogleEventsCache cache{path};
        // The odd 1500 ms shows that the save time keeps its fraction of a second on the way to
        // disk and back.
        GoogleEventsCache::Saved saved{"ann@corp.test", {meeting("ended", -31), meeting("running", -10), meeting("next", 60)},
                                       kNow.addMSecs(-1500), kNow.addDays(8)};
        cache.save(saved);
        const QByteArray bytes = readAll(path);
        QVERIFY(!bytes.contains('\n')); // compact
        const QJsonObject o = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(o.value("at").toDouble(), JSON::referenceSeconds(kNow) - 1.5);
        // The first event on disk is the ended one: save() writes what it is given, and load()
        // does the dropping against the time it receives.
        QCOMPARE(o.value("events").toArray().at(0).toObject().value("start").toDouble(),
                 JSON::referenceSeconds(kNow.addSecs(-31 * 60)));
        const auto loaded = cache.load(kNow);
        QVERIFY(loaded);
        saved.events.erase(saved.events.begin());
        QCOMPARE(*loaded, saved);
        // All ended: still a record, with no events.
        const auto later = cache.load(kNow.addDays(1));
        QVERIFY(later);
        QVERIFY(later->events.empty());
        // The saved window end, eight days after kNow, is returned unchanged even when no event is
        // left.
        QCOMPARE(later->until, saved.until);
    }

    void absentUntilIsLeftOut() {
        const GoogleEventsCache cache{path};
        cache.save({"ann@corp.test", {meeting("next", 60)}, kNow, std::nullopt});
        QVERIFY(!QJsonDocument::fromJson(readAll(path)).object().contains("until"));
        QCOMPARE(cache.load(kNow)->until, std::nullopt);
    }

    void damagedFilesReadAsAbsent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ISO dates")
            << q("{'account':'a@b.c','at':'2026-03-02T10:00:00Z','events':[]}").toUtf8();
        // The outer fields are well formed here, so one bad event date is enough to reject the
        // whole file rather than just that event.
        QTest::newRow("ISO event date")
            << q("{'account':'a@b.c','at':794138400,'events':[{'id':'x','title':'x','start':'2026-03-02T10:00:00Z','end':794138400,'attendees':[],'calendar':'c'}]}").toUtf8();
        QTest::newRow("truncated") << q("{'account':'a@b.c','at':7941").toUtf8();
        QTest::newRow("missing account") << q("{'at':794138400,'events':[]}").toUtf8();
    }
    void damagedFilesReadAsAbsent() {
        QFETCH(QByteArray, bytes);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const GoogleEventsCache cache{path};
        QCOMPARE(cache.load(kNow), std::nullopt);
        // The first save keeps the unreadable file aside instead of writing over it.
        cache.save({"ann@corp.test", {}, kNow, kNow.addDays(1)});
        const QStringList aside = QDir(dir).entryList({"google-calendar.json.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(dir + "/" + aside.front()), bytes);
        // The new save is readable at the usual path, and its empty event list still counts as a
        // record.
        QVERIFY(cache.load(kNow));
    }

    void failedSaveIsLoggedAndKeepsTheOldFile() {
        const GoogleEventsCache cache{path};
        cache.save({"ann@corp.test", {meeting("next", 60)}, kNow, kNow.addDays(1)});
        const QByteArray before = readAll(path);
        auto log = std::make_shared<EventLog>(dir);
        // save() reports its failure through the shared log, so this one must be installed before
        // the blocked save.
        EventLog::setShared(log);
        // A folder in place of the temporary file's parent: the write cannot happen.
        const GoogleEventsCache blocked{dir + "/google-calendar.json/inner.json"};
        blocked.save({"ann@corp.test", {}, kNow, kNow.addDays(1)});
        EventLog::setShared(nullptr);
        // The local pointer keeps the log alive after it is unshared; flushing puts its lines on
        // disk before the file is read below.
        log->flush();
        QCOMPARE(readAll(path), before);
        QVERIFY(readAll(log->path()).contains("error: couldn't save inner.json"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestGoogleEventsCache)
} // namespace tst_googleeventscache

#include "tst_googleeventscache.moc"
