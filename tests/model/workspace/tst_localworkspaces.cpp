/*
 * Checks how the list of workspaces is read from the settings and repaired, and how a workspace's
 * settings are saved to a snapshot file and loaded back. The tests plant values through Settings
 * or write a file, call LocalWorkspaces, and compare the ids, values or files that result. A
 * TestEnv has to exist before a test touches settings or files, since it supplies the folder that
 * the snapshots are written to. The first workspace has an empty id and is passed as an empty
 * optional; others go by their hex id.
 */
#include "support/TestMain.h"
#include "model/workspace/LocalWorkspaces.h"
#include "model/workspace/PropertyList.h"

#include "base/AppPaths.h"
#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTest>

using namespace doduvadiv;

namespace tst_localworkspaces {
// Both ids have the valid form of sixteen lower-case hex digits. The stored rows show that upper
// case or a path in place of an id is dropped.
const QString idA = QStringLiteral("0123456789abcdef");
const QString idB = QStringLiteral("fedcba9876543210");

// Stores raw bytes without going through LocalWorkspaces, so that a test can plant a list which
// the class itself would not write.
void storeList(const QByteArray &json) { Settings::setValue(LocalWorkspaces::listKey, json); }

// Stored lists and what they read as (kept outside the class for moc).
QList<QPair<const char *, QPair<QByteArray, QStringList>>> storedListRows() {
    // The two entries the rows are built from: the first workspace with its empty id, and a valid
    // second one.
    const QByteArray first = R"({"id":"","name":"Home","autoName":false})";
    const QByteArray a = R"({"id":"0123456789abcdef","name":"A","autoName":true})";
    return {
        {"valid", {"[" + first + R"(,{"id":"0123456789abcdef","name":"Work","autoName":true,"email":"a@b.c"}])", {"", idA}}},
        {"not JSON", {"[{", {""}}},
        {"not an array", {R"({"id":""})", {""}}},
        {"wrong type reads as empty", {R"([{"id":"","name":5,"autoName":true}])", {""}}},
        {"climbing id dropped", {"[" + first + R"(,{"id":"../x","name":"X","autoName":true}])", {""}}},
        {"upper-case id dropped", {"[" + first + R"(,{"id":"0123456789ABCDEF","name":"X","autoName":true}])", {""}}},
        {"duplicate kept once", {"[" + first + "," + a + "," + a + "]", {"", idA}}},
        {"first workspace missing is put in front", {"[" + a + "]", {"", idA}}},
    };
}

// A readable property list with an array at the top. It parses, but it is no dictionary and so
// must count as damaged.
QByteArray xmlArrayPlist() {
    return R"(<?xml version="1.0"?><plist version="1.0"><array><string>a</string></array></plist>)";
}

QStringList ids(const QList<LocalWorkspace> &list) {
    QStringList out;
    for (const auto &w : list)
        out << w.id;
    return out;
}

class TestLocalWorkspaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noStoredListIsThePersonalWorkspace() {
        test::TestEnv env;
        const auto list = LocalWorkspaces::all();
        QCOMPARE(list.size(), 1);
        // With nothing stored, the first workspace is made up on the spot and not saved, as the
        // check of the key below shows.
        QCOMPARE(list[0], (LocalWorkspace{.id = {}, .name = "Personal", .email = {}, .autoName = true}));
        QCOMPARE(LocalWorkspaces::active().name, QStringLiteral("Personal"));
        // Reading writes nothing.
        QVERIFY(!Settings::contains(LocalWorkspaces::listKey));
    }

    void storedListsAreCheckedEntryByEntry_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("ids");
        for (const auto &row : storedListRows())
            QTest::newRow(row.first) << row.second.first << row.second.second;
    }
    // A bad id or a repeated entry costs only that entry, while a list that cannot be read at all
    // still gives the first workspace. The result is never empty in these rows.
    void storedListsAreCheckedEntryByEntry() {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, ids);
        test::TestEnv env;
        storeList(stored);
        // The fetched variable hides the helper of the same name, so the helper is called with its
        // namespace.
        QCOMPARE(tst_localworkspaces::ids(LocalWorkspaces::all()), ids);
    }

    void activeWorkspaceMissingFromTheListIsAdded() {
        test::TestEnv env;
        // The active id is valid, but no list is stored. It must still appear, after the first
        // workspace, and take its name from the separate map of names.
        Settings::setValue(LocalWorkspaces::activeKey, idB);
        Settings::setValue(LocalWorkspaces::namesKey, QVariantMap{{idB, QStringLiteral("Old name")}});
        auto list = LocalWorkspaces::all();
        QCOMPARE(tst_localworkspaces::ids(list), (QStringList{"", idB}));
        QCOMPARE(list[1].name, QStringLiteral("Old name"));
        QCOMPARE(LocalWorkspaces::active().id, idB);

        // This is not a valid id, so nothing is added for it and the first workspace counts as
        // active.
        Settings::setValue(LocalWorkspaces::activeKey, QStringLiteral("junk"));
        QCOMPARE(tst_localworkspaces::ids(LocalWorkspaces::all()), QStringList{""});
        QCOMPARE(LocalWorkspaces::active().id, QString());
    }

    void addMakesAHexIDAndStoresTheList() {
        test::TestEnv env;
        const LocalWorkspace added = LocalWorkspaces::add();
        QVERIFY(LocalWorkspaces::isValidID(added.id));
        QCOMPARE(added.name, QStringLiteral("New workspace"));
        QCOMPARE(tst_localworkspaces::ids(LocalWorkspaces::all()), (QStringList{"", added.id}));
        // A second call must give a different id. Adding does not switch either: the active
        // workspace stays the first one.
        QVERIFY(LocalWorkspaces::add().id != added.id);
        // Still the first workspace.
        QCOMPARE(LocalWorkspaces::active().id, QString());
    }

    void macLevelKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("macLevel");
        // Each listed key becomes a row of its own, so a failure names the key. The rows after the
        // loop cover the prefixes.
        for (const QString &key : LocalWorkspaces::macKeys())
            QTest::newRow(qPrintable(key)) << key << true;
        QTest::newRow("NS prefix") << "NSWindow Frame DoduvadivMain" << true;
        QTest::newRow("SU prefix") << "SUEnableAutomaticChecks" << true;
        QTest::newRow("Apple prefix") << "AppleInterfaceStyle" << true;
        QTest::newRow("com.apple.") << "com.apple.x" << true;
        QTest::newRow("case counts") << "nsWindow" << false;
        // The dot belongs to the prefix, so a name that merely begins with the same letters is a
        // workspace setting.
        QTest::newRow("com.applex") << "com.applex" << false;
        QTest::newRow("workspace setting") << "setupComplete" << false;
        QTest::newRow("selected space") << "selectedSpace" << false;
    }
    void macLevelKeys() {
        QFETCH(QString, key);
        QFETCH(bool, macLevel);
        QCOMPARE(LocalWorkspaces::isMacLevel(key), macLevel);
    }

    void snapshotRoundTripKeepsValuesAndLeavesMacKeysAlone() {
        test::TestEnv env;
        // One value of each kind, to show that text, flags, whole numbers, fractions, lists and
        // bytes come back from the file as they were.
        Settings::setValue("aiProvider", "openai");
        Settings::setValue("answerMode", true);
        Settings::setValue("count", 42);
        Settings::setValue("ratio", 0.25);
        Settings::setValue("names", QStringList{"a", "b"});
        // The length is given because the data begins with a zero byte, where a plain C string
        // would end.
        Settings::setValue("blob", QByteArray("\x00\x01\xff", 3));
        Settings::setValue("appLanguage", "de");
        Settings::setValue("NSWindow Frame DoduvadivMain", "1 2 3 4");
        LocalWorkspaces::saveSettings(std::nullopt);

        const auto snapshot = PropertyList::dictionary(env.readFile(LocalWorkspaces::snapshotName));
        QVERIFY(snapshot);
        QVERIFY(!snapshot->contains("appLanguage"));
        QVERIFY(!snapshot->contains("NSWindow Frame DoduvadivMain"));
        QVERIFY(env.readFile(LocalWorkspaces::snapshotName).startsWith("bplist00"));

        // Another workspace's settings meanwhile.
        Settings::setValue("aiProvider", "gemini");
        // This key is not in the snapshot and has to be gone after loading, which replaces the
        // workspace's settings and does not merge them.
        Settings::setValue("onlyInB", "x");
        // Changed after the save, so the check below can tell the current value "fr" from the
        // older "de".
        Settings::setValue("appLanguage", "fr");
        LocalWorkspaces::loadSettings(std::nullopt);

        QCOMPARE(Settings::string("aiProvider"), QStringLiteral("openai"));
        QVERIFY(Settings::boolean("answerMode"));
        QCOMPARE(Settings::integer("count"), 42);
        QCOMPARE(Settings::number("ratio"), 0.25);
        QCOMPARE(Settings::stringList("names"), (QStringList{"a", "b"}));
        QCOMPARE(Settings::value("blob").toByteArray(), QByteArray("\x00\x01\xff", 3));
        QVERIFY(!Settings::contains("onlyInB"));
        // The computer's keys keep the value they had just before.
        QCOMPARE(Settings::string("appLanguage"), QStringLiteral("fr"));
        QCOMPARE(Settings::string("NSWindow Frame DoduvadivMain"), QStringLiteral("1 2 3 4"));
    }

    // Empty bytes stand for a missing file. Only a file that exists but cannot be read is expected
    // to be kept aside.
    void missingOrDamagedSnapshotGivesTheTwoDefaults_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("missing") << QByteArray() << false;
        const QByteArray good = *PropertyList::toBinary({{"aiProvider", "openai"}, {"x", 1}});
        // Half of a valid file still begins like a property list, so a check of its opening bytes
        // alone would not notice the damage.
        QTest::newRow("truncated") << good.left(good.size() / 2) << true;
        QTest::newRow("garbage") << QByteArray("not a plist at all") << true;
        QTest::newRow("array at top") << xmlArrayPlist() << true;
    }
    void missingOrDamagedSnapshotGivesTheTwoDefaults() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, keptAside);
        test::TestEnv env;
        if (!bytes.isEmpty())
            env.writeFile(LocalWorkspaces::snapshotName, bytes);
        // Three settings with different fates: the provider is reset to the default, the stale one
        // is removed, and installCounted survives as a key of the computer.
        Settings::setValue("aiProvider", "openai");
        Settings::setValue("stale", "x");
        Settings::setValue("installCounted", true);
        LocalWorkspaces::loadSettings(std::nullopt);
        QVERIFY(Settings::boolean("setupComplete"));
        QCOMPARE(Settings::string("aiProvider"), QStringLiteral("hosted"));
        QVERIFY(!Settings::contains("stale"));
        QVERIFY(Settings::boolean("installCounted"));

        // The damaged file is not lost when the next save replaces it.
        LocalWorkspaces::saveSettings(std::nullopt);
        // The damaged file is found under a new name with its bytes unchanged, and the save has
        // put a readable snapshot in its place.
        const QStringList aside = QDir(env.root()).entryList({"settings.plist.unreadable-*"});
        QCOMPARE(aside.size(), keptAside ? 1 : 0);
        if (keptAside)
            QCOMPARE(env.readFile(aside[0]), bytes);
        QVERIFY(PropertyList::dictionary(env.readFile(LocalWorkspaces::snapshotName)));
    }

    void otherWorkspacesKeepTheirSnapshotInTheirFolder() {
        test::TestEnv env;
        Settings::setValue("k", "v");
        LocalWorkspaces::saveSettings(idA);
        QVERIFY(QFile::exists(env.path("workspaces/" + idA + "/settings.plist")));
        QVERIFY(!QFile::exists(env.path("settings.plist")));
        // An invalid id gets no path at all, so it cannot lead out of the workspaces folder.
        QVERIFY(!LocalWorkspaces::snapshotPath(QStringLiteral("../etc")));
    }

    void valuesWithoutAPropertyListFormWriteNothing() {
        test::TestEnv env;
        Settings::setValue("k", "v");
        // A point has no property list form. The whole snapshot is then given up, although the
        // other value could be stored, so no partial file appears.
        Settings::setValue("point", QPoint(1, 2));
        LocalWorkspaces::saveSettings(std::nullopt);
        QVERIFY(!QFile::exists(env.path("settings.plist")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLocalWorkspaces)
} // namespace tst_localworkspaces

#include "tst_localworkspaces.moc"
