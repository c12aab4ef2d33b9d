/*
 * Exercises the JSON helpers from single values up to whole files: dates, UUIDs, strict and
 * lenient field reads, then reading, setting aside, staging and replacing files. The data-driven
 * tests take their rows from the slot of the same name ending in _data, and in those rows an empty
 * expected string stands for no value. The file tests each work in a TestEnv of their own and
 * follow the order a caller keeps: readFile gives a status, beforeSave acts on an unreadable one,
 * and only then comes the write. Write and stage calls return something true on failure, while
 * beforeSave returns true when the save may go ahead.
 */
#include "support/TestMain.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "base/RegularFile.h"
#include "support/Fifo.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimeZone>
#include <QJsonArray>

using namespace doduvadiv;

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dates_data() {
        QTest::addColumn<QString>("text");
        // Both expected columns hold the parsed date written back by formatDate, so they show the
        // instant in UTC and not the spelling that was read.
        QTest::addColumn<QString>("lenient"); // empty = absent
        QTest::addColumn<QString>("strict");
        QTest::newRow("utc") << "2026-03-02T09:15:07Z" << "2026-03-02T09:15:07Z" << "2026-03-02T09:15:07Z";
        // 10:15:07 at one hour ahead of UTC is 09:15:07Z. The strict form refuses the text
        // although the instant is well defined.
        QTest::newRow("offset") << "2026-03-02T10:15:07+01:00" << "2026-03-02T09:15:07Z" << "";
        QTest::newRow("offset without colon") << "2026-03-02T04:15:07-0500" << "2026-03-02T09:15:07Z" << "";
        // The same instant as the plain Z spelling, yet strict accepts only the Z: it checks the
        // spelling, not the offset's value.
        QTest::newRow("zero offset") << "2026-03-02T09:15:07+00:00" << "2026-03-02T09:15:07Z" << "";
        // Lenient reading accepts the quarter second, but the text written back has whole seconds
        // only.
        QTest::newRow("fraction") << "2026-03-02T09:15:07.250Z" << "2026-03-02T09:15:07Z" << "";
        QTest::newRow("fraction and offset") << "2026-03-02T10:15:07.5+01:00" << "2026-03-02T09:15:07Z" << "";
        // Without a zone the instant is unknown, so this row and "no zone" are refused by both
        // forms and no local or UTC time is assumed.
        QTest::newRow("bare date") << "2026-03-02" << "" << "";
        QTest::newRow("no zone") << "2026-03-02T09:15:07" << "" << "";
        QTest::newRow("bad month") << "2026-13-02T09:15:07Z" << "" << "";
        QTest::newRow("garbage") << "yesterday" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void dates() {
        QFETCH(QString, text);
        QFETCH(QString, lenient);
        QFETCH(QString, strict);
        // Turns a missing date into a null QString, which Qt compares equal to the empty string in
        // the expected columns.
        const auto formatted = [](const std::optional<QDateTime> &d) { return d ? JSON::formatDate(*d) : QString(); };
        QCOMPARE(formatted(JSON::parseDate(text)), lenient);
        QCOMPARE(formatted(JSON::parseDate(text, JSON::DateForm::Strict)), strict);

        // The strict record reader takes only the strict form; the lenient one takes more.
        const QJsonObject object{{"at", text}};
        // Stays null when date() throws, so a refusal by the reader compares equal to an empty
        // strict column. An accepted date must match it exactly.
        QString read;
        try {
            read = formatted(JSON::Reader(object, QStringLiteral("Thing")).date(QStringLiteral("at")));
        } catch (const DecodeError &) {
        }
        QCOMPARE(read, strict);
        QCOMPARE(formatted(JSON::lenientDate(object, QStringLiteral("at"))), lenient);
    }

    void referenceSecondsRoundTrip() {
        // One minute after the start of 2001 in UTC gives 60.0, which pins both the zero point and
        // the unit.
        QDateTime d(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC);
        QCOMPARE(JSON::referenceSeconds(d), 60.0);
        // 789.5 is 13 minutes (780 seconds) plus 9.5 seconds, so the half second has to come back
        // as 500 milliseconds.
        QCOMPARE(JSON::fromReferenceSeconds(789.5), QDateTime(QDate(2001, 1, 1), QTime(0, 13, 9, 500), Qt::UTC));
    }

    void uuids() {
        const QString u = JSON::newUUID();
        QCOMPARE(u, u.toUpper());
        QVERIFY(!u.contains(QLatin1Char('{')));
        QVERIFY(JSON::isUUID(u));
        // Normalizing restores the upper case that newUUID produces, so two spellings of one id
        // end up as equal strings.
        QCOMPARE(*JSON::normalizedUUID(u.toLower()), u);
        QVERIFY(!JSON::isUUID(QStringLiteral("../../etc/passwd")));
        QVERIFY(!JSON::isUUID(u + QLatin1Char('0')));
    }

    void uuidShapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized"); // empty: not a UUID
        const QString u = QStringLiteral("7B0C1E52-3F0A-4C43-9E53-6E4A0D9B1A01");
        QTest::newRow("upper") << u << u;
        QTest::newRow("lower") << u.toLower() << u;
        QTest::newRow("mixed case") << QStringLiteral("7b0C1e52-3F0A-4c43-9E53-6e4A0D9B1A01") << u;
        // Only the shape counts. The version and variant digits are not checked, so all zeros
        // pass.
        QTest::newRow("not version 4") << QStringLiteral("00000000-0000-0000-0000-000000000000")
                                       << QStringLiteral("00000000-0000-0000-0000-000000000000");
        QTest::newRow("braces") << "{" + u + "}" << QString();
        QTest::newRow("one short") << u.chopped(1) << QString();
        QTest::newRow("one long") << u + "1" << QString();
        QTest::newRow("trailing newline") << u + "\n" << QString();
        // Still 32 digits and four dashes in 36 characters, but the first group has seven digits
        // and the second five. Counting alone would accept it, so dash positions must be checked.
        QTest::newRow("dash moved") << QStringLiteral("7B0C1E5-23F0A-4C43-9E53-6E4A0D9B1A01") << QString();
        QTest::newRow("no dashes") << QStringLiteral("7B0C1E523F0A4C439E536E4A0D9B1A01") << QString();
        // The length is right and the four expected dashes are in place. The fifth one sits where
        // a digit must be.
        QTest::newRow("dash for a digit") << QStringLiteral("7B0C1E52-3F0A-4C43-9E53-6E4A0D9B1A0-") << QString();
        QTest::newRow("not hex") << QStringLiteral("7B0C1E52-3F0A-4C43-9E53-6E4A0D9B1A0G") << QString();
        // U+FF11 counts as a digit in Unicode, so a test such as QChar::isDigit would let it
        // through. Only ASCII hex digits may pass.
        QTest::newRow("full-width digit") << QStringLiteral("7B0C1E52-3F0A-4C43-9E53-6E4A0D9B1A0\uFF11") << QString();
        // This path is 36 characters long, the same as a UUID, so a length check does not stop it.
        QTest::newRow("path") << QStringLiteral("../../etc/passwd/../../../../../../x") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void uuidShapes() {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(JSON::normalizedUUID(text).value_or(QString()), normalized);
        // The two functions must agree on every row: isUUID is true exactly when normalizedUUID
        // yields a value.
        QCOMPARE(JSON::isUUID(text), !normalized.isEmpty());
    }

    void strictReaderFailsOnShape_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray(R"({})") << "Thing: title is missing";
        // For a required field an explicit null gives the same message as an absent key, not a
        // wrong-type message.
        QTest::newRow("null") << QByteArray(R"({"title":null})") << "Thing: title is missing";
        QTest::newRow("wrong type") << QByteArray(R"({"title":3})") << "Thing: title is not a string";
        // The last two rows carry a valid title because the reads run in a fixed order and the
        // first failure ends them.
        QTest::newRow("bad date") << QByteArray(R"({"title":"a","at":"soon"})") << "Thing: at is not a date";
        QTest::newRow("fractional count") << QByteArray(R"({"title":"a","count":1.5})") << "Thing: count is not an integer";
    }
    void strictReaderFailsOnShape() {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        JSON::Reader r(QJsonDocument::fromJson(json).object(), QStringLiteral("Thing"));
        try {
            r.string(QStringLiteral("title"));
            // An absent optional field must not throw. The "fractional count" row has no "at" and
            // still has to get as far as the count.
            r.optionalDate(QStringLiteral("at"));
            r.optionalInteger(QStringLiteral("count"));
            // Reached only when none of the three reads threw, which no row allows.
            QFAIL("no error");
        } catch (const DecodeError &e) {
            QCOMPARE(e.description(), message);
        }
    }

    void lenientReadsEachFieldOnItsOwn() {
        // Each key holds a value that fits some readers and not others, so one object shows both
        // conversion and fallback.
        auto o = QJsonDocument::fromJson(R"({"a":"x","n":"42","b":"yes","l":["p",3,"q"],"w":{"z":1}})").object();
        QCOMPARE(JSON::lenientString(o, "a"), QStringLiteral("x"));
        QCOMPARE(JSON::lenientString(o, "n"), QStringLiteral("42"));
        // An object cannot be read as a string, so the caller's default comes back.
        QCOMPARE(JSON::lenientString(o, "w", "dflt"), QStringLiteral("dflt"));
        // The text "42" converts to a number, while "x" in the next check does not and yields the
        // given 7.
        QCOMPARE(JSON::lenientNumber(o, "n"), 42.0);
        QCOMPARE(JSON::lenientNumber(o, "a", 7), 7.0);
        QCOMPARE(JSON::lenientBool(o, "b"), true);
        // The number 3 is left out and its neighbours are kept in order, so one bad element does
        // not cost the whole list.
        QCOMPARE(JSON::lenientStringList(o, "l"), (QStringList{"p", "q"}));
        QCOMPARE(JSON::lenientStringList(o, "missing"), QStringList());
    }

    void optionalsAreOmitted() {
        QJsonObject o;
        // An empty optional adds no key at all. A null value would make contains() true further
        // down.
        JSON::insertOptional(o, "absent", std::optional<QString>());
        JSON::insertOptional(o, "present", std::optional<QString>(QStringLiteral("v")));
        // The 600 milliseconds are there to show that dates are stored in whole seconds.
        JSON::insertOptional(o, "when", std::optional<QDateTime>(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 600), Qt::UTC)));
        QVERIFY(!o.contains("absent"));
        QCOMPARE(o.value("present").toString(), QStringLiteral("v"));
        QCOMPARE(o.value("when").toString(), QStringLiteral("2026-01-02T03:04:05Z"));
    }

    void filesReadAsMissingOkOrUnreadable() {
        test::TestEnv env;
        const QString p = env.path("x.json");
        QCOMPARE(JSON::readFile(p).status, JSON::ReadStatus::Missing);
        // The text breaks off after the colon, so the file exists but does not parse. That has to
        // be told apart from a missing file.
        env.writeFile("x.json", "{\"a\":");
        auto r = JSON::readFile(p);
        QCOMPARE(r.status, JSON::ReadStatus::Unreadable);
        QVERIFY(!r.error.isEmpty());
        // writeFile replaces the broken file without keeping it; setting it aside is left to
        // beforeSave. The keys are given as b, a because QJsonObject sorts them, which the text
        // compared below shows.
        QVERIFY(!JSON::writeFile(p, QJsonDocument(QJsonObject{{"b", 1}, {"a", 2}})));
        r = JSON::readFile(p);
        QCOMPARE(r.status, JSON::ReadStatus::Ok);
        // Pretty and sorted.
        QCOMPARE(env.readFile("x.json"), QByteArray("{\n    \"a\": 2,\n    \"b\": 1\n}\n"));
    }

    // What may sit in a file's place in a hostile or broken data folder: each
    // reads as unreadable without blocking or filling memory, and a save keeps
    // it aside like any unreadable file.
    void filesThatAreNotWhatTheySeem_data() {
        QTest::addColumn<QString>("kind");
        // Opening a fifo for reading normally blocks until some process opens it for writing, so a
        // plain open could hang here.
        QTest::newRow("fifo") << "fifo";
        // /dev/zero never reaches an end, so reading until end of file would go on filling memory.
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("over the size cap") << "big";
    }
    void filesThatAreNotWhatTheySeem() {
        QFETCH(QString, kind);
        test::TestEnv env;
        QVERIFY(QDir().mkpath(env.root()));
        const QString p = env.path("tasks.json");
        if (kind == "fifo") {
            QVERIFY(test::makeFifo(p));
        } else if (kind == "zero") {
            QVERIFY(QFile::link("/dev/zero", p));
        } else {
            // A list padded past the cap: it would decode if it were read.
            QByteArray bytes("[]");
            // Two bytes of "[]" plus the cap minus one in spaces make exactly one byte over the
            // cap, the smallest size that must be refused.
            bytes.append(QByteArray(maxJSONFileBytes + 1 - bytes.size(), ' '));
            env.writeFile("tasks.json", bytes);
        }
        JSON::FileRead read;
        // The read runs through a helper that is told about the fifo path, so a blocked read shows
        // up as a failed check and does not hang the test run.
        QVERIFY2(test::returnsDespiteFifos([&] { read = JSON::readFile(p); }, {p}), "reading the file did not return");
        QCOMPARE(read.status, JSON::ReadStatus::Unreadable);
        QVERIFY(!read.error.isEmpty());

        // The entry itself is renamed, whatever its kind, and so the path reads as Missing right
        // after.
        QVERIFY(JSON::beforeSave(p, true));
        QCOMPARE(JSON::readFile(p).status, JSON::ReadStatus::Missing);
        // QDir::System is needed because Qt lists fifos and device files only with that flag.
        // Without it the fifo row would find no entry.
        QCOMPARE(QDir(env.root()).entryList({"tasks.json.unreadable-*"}, QDir::AllEntries | QDir::System).size(), 1);
    }

    // What a save killed after naming its finished copy leaves behind is
    // cleared by the next save; a replaced file keeps its mode.
    void saveClearsALeftoverAndKeepsTheMode() {
        test::TestEnv env;
        const QString p = env.path("x.json");
        env.writeFile("x.json", "[1]");
        // Plays the part of the finished copy that an interrupted save left under its temporary
        // name.
        env.writeFile("x.json.saving", "[2]");
        QVERIFY(QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(!JSON::writeBytes(p, "[3]"));
        QCOMPARE(env.readFile("x.json"), QByteArray("[3]"));
        // The pattern would also match x.json.saving, so a single entry proves that the leftover
        // is gone and that this save left none of its own.
        QCOMPARE(QDir(env.root()).entryList({"x.json*"}, QDir::Files | QDir::Hidden), QStringList{"x.json"});
        // The mask keeps the owner, group and other bits and drops the user bits (0x0700), which
        // Qt reports for whoever runs the test.
        QCOMPARE(QFile::permissions(p) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A missing folder is made; a failed save names its reason and leaves nothing.
        QVERIFY(!JSON::writeBytes(env.path("new/y.json"), "[]"));
        env.writeFile("blocker", "a file where a folder should be");
        QVERIFY(JSON::writeBytes(env.path("blocker/z.json"), "[]"));
        QVERIFY(!QFile::exists(env.path("blocker/z.json.saving")));
    }

    // The two-step write: the staged bytes stay hidden beside the target
    // until the commit, which replaces the target (keeping its mode) only
    // while the look under the save lock says yes.
    void stagedWriteCommitsOnlyAfterItsCheck() {
        test::TestEnv env;
        const QString p = env.path("x.json");
        env.writeFile("x.json", "[1]");
        // Group read is added so that the mode differs from a plain owner-only file and its
        // survival through the commit can be seen.
        QVERIFY(QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        JSON::StagedWrite staged;
        QVERIFY(!JSON::stageBytes(p, "[2]", staged));
        // isStageName takes a bare file name, so the folder is stripped from the stage path first.
        QVERIFY(JSON::isStageName(QFileInfo(staged.stage).fileName()));
        QCOMPARE(env.readFile("x.json"), QByteArray("[1]"));
        // A check that returns false leaves the target as it was and also removes the stage, as
        // the listing below shows. Another try has to stage its bytes again.
        QCOMPARE(JSON::commitStaged(staged, [] { return false; }), JSON::CommitResult::Declined);
        QCOMPARE(env.readFile("x.json"), QByteArray("[1]"));
        // Hidden is part of the filter because the stage is a hidden file and would otherwise be
        // missed.
        QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.json"});
        QVERIFY(!JSON::stageBytes(p, "[3]", staged));
        QCOMPARE(JSON::commitStaged(staged, [] { return true; }), JSON::CommitResult::Committed);
        QCOMPARE(env.readFile("x.json"), QByteArray("[3]"));
        QCOMPARE(QFile::permissions(p) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.json"});
        // A stage that cannot be written names its reason and leaves nothing.
        env.writeFile("blocker", "a file where a folder should be");
        // The same StagedWrite is passed in again, and after the failure its stage must be empty
        // so that it names no file to commit.
        QVERIFY(JSON::stageBytes(env.path("blocker/z.json"), "[]", staged));
        QVERIFY(staged.stage.isEmpty());
    }

    void unreadableFileIsKeptAsideBeforeSave() {
        test::TestEnv env;
        env.writeFile("list.json", "not json");
        const QString p = env.path("list.json");
        // beforeSave does not have to find out the state for itself: the caller passes in what its
        // own read reported.
        QVERIFY(JSON::beforeSave(p, JSON::readFile(p).status == JSON::ReadStatus::Unreadable));
        QVERIFY(!JSON::writeFile(p, QJsonDocument(QJsonArray())));
        const QStringList kept = QDir(env.root()).entryList({"list.json.unreadable-*"});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(env.readFile(kept.first()), QByteArray("not json"));
        // The log is flushed before its file is read, so that the entry beforeSave made is on disk
        // by then.
        EventLog::shared()->flush();
        const QByteArray log = env.readFile("events.log");
        QVERIFY2(log.contains("error: list.json was unreadable, kept as " + kept.first().toUtf8()), log.constData());
        // A readable file is simply overwritten.
        QVERIFY(JSON::beforeSave(p, false));
        QCOMPARE(QDir(env.root()).entryList({"list.json.unreadable-*"}).size(), 1);
        // A file that cannot be moved (its kept-aside name would be too long)
        // stops the save, and says so.
        const QString longName = QString(230, QLatin1Char('n')) + QStringLiteral(".json");
        env.writeFile(longName, "not json");
        // False tells the caller not to write. Going on would overwrite the only copy of the bytes
        // that could not be read.
        QVERIFY(!JSON::beforeSave(env.path(longName), true));
        QCOMPARE(env.readFile(longName), QByteArray("not json"));
        EventLog::shared()->flush();
        QVERIFY(env.readFile("events.log").contains("error: couldn't save " + longName.toUtf8() +
                                                    ": the unreadable file could not be kept aside"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
