/*
 * Checks that stored settings override registered defaults and that the settings file is written
 * only when a value really changes. Writes are observed from outside: saving replaces the file, so
 * comparing its inode before and after a call shows whether it was written. Each test creates a
 * TestEnv first, which places the file in a configuration folder of its own.
 */
#include "support/TestMain.h"
#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace doduvadiv;

namespace {
// A write replaces the file: a new inode.
ino_t inode(const QString &path) {
    // The struct keyword is required because the function stat hides the type of the same name. A
    // failed call, for instance on a missing file, yields 0.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}
} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsUntilStored() {
        test::TestEnv env;
        Settings::registerDefaults({{"autoDetect", true}, {"threshold", 60}, {"silenceMinutes", 2.0}, {"meetingLanguage", "en-US"}});
        QCOMPARE(Settings::boolean("autoDetect"), true);
        QCOMPARE(Settings::integer("threshold"), 60);
        QCOMPARE(Settings::number("silenceMinutes"), 2.0);
        // A default alone does not count as stored, although reading the key returns it.
        QVERIFY(!Settings::contains("autoDetect"));
        Settings::setValue("autoDetect", false);
        Settings::setValue("silenceMinutes", 3.5);
        QCOMPARE(Settings::boolean("autoDetect"), false);
        QCOMPARE(Settings::number("silenceMinutes"), 3.5);
        QVERIFY(Settings::fileName().startsWith(env.configHome()));
        // Removing the stored value brings the registered default back into view; the key does not
        // become unset.
        Settings::remove("autoDetect");
        QCOMPARE(Settings::boolean("autoDetect"), true);
        QVERIFY(!Settings::optionalString("neverSet"));
    }

    // Each write is a durable save of the whole file: the same value again is not written.
    void unchangedValuesAreNotWritten_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << QVariant(QStringLiteral("frame"));
        // A list of one is its own case because a text format may read it back as a plain string,
        // which would then look like a change.
        QTest::newRow("list of one") << QVariant(QStringList{"A"});
        QTest::newRow("list") << QVariant(QStringList{"A", "B", "C"});
    }
    void unchangedValuesAreNotWritten() {
        QFETCH(QVariant, value);
        test::TestEnv env;
        Settings::setValue("key", value);
        const ino_t first = inode(Settings::fileName());
        // Without this check a file that was never created would give 0 both times and pass as
        // unchanged.
        QVERIFY(first != 0);
        Settings::setValue("key", value);
        QCOMPARE(inode(Settings::fileName()), first);
        Settings::setValue("key", QStringLiteral("changed"));
        QVERIFY(inode(Settings::fileName()) != first);
        QCOMPARE(Settings::string("key"), QStringLiteral("changed"));
    }

    // Several keys land in one write, or in none when all are stored already.
    void severalKeysInOneWrite() {
        test::TestEnv env;
        Settings::setValue("kept", 1);
        const ino_t before = inode(Settings::fileName());
        // The only key already holds this value, so the call must leave the file alone.
        Settings::setValues({{"kept", 1}});
        QCOMPARE(inode(Settings::fileName()), before);
        // One unchanged key among new ones does not hold back the write, and it keeps its value.
        Settings::setValues({{"kept", 1}, {"a", "x"}, {"b", 2.5}});
        QVERIFY(inode(Settings::fileName()) != before);
        QCOMPARE(Settings::string("a"), QStringLiteral("x"));
        QCOMPARE(Settings::number("b"), 2.5);
        QCOMPARE(Settings::integer("kept"), 1);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
