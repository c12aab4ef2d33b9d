/*
 * Checks how the user's choice of app language is stored, read at launch and applied, and how a
 * restart hands over to a new process. setOverride changes the stored keys at once, but
 * launchOverride and current stay with what the first read found. That value outlives a single
 * test, so init resets it each time, and a test that needs a stored language writes it before the
 * first read. The rest covers the names and direction of the offered codes, a start without a
 * catalogue, and the steps of a relaunch: quitting, passing on the process id and waiting for that
 * process to end.
 */
#include "support/TestMain.h"
#include "model/settings/AppLanguage.h"

#include "model/settings/DerivedValues.h"

#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace doduvadiv;

namespace tst_applanguage {

const QStringList allKeys{"appLanguage", "AppleLanguages", "AppleTextDirection", "NSForceRightToLeftWritingDirection"};

// The four keys as stored: absent ones left out.
QVariantMap stored() {
    // The language list is read as a list, so a single entry compares equal to the expected
    // QStringList whatever type the plain value would have. Leaving out absent keys lets one
    // comparison catch both a missing key and one left behind.
    QVariantMap out;
    for (const QString &key : allKeys)
        if (Settings::contains(key))
            out.insert(key, key == "AppleLanguages" ? QVariant(Settings::stringList(key)) : Settings::value(key));
    return out;
}

class TestAppLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a launch value read by
    // one row cannot leak into the next.
    void init() { AppLanguage::resetForTests(); }

    // Each choice leaves exactly the keys it owns; what the one before set goes.
    void overrideWritesAndRemovesTheFourKeys_data() {
        QTest::addColumn<QStringList>("choices"); // "-": cleared
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap german{{"appLanguage", "de"}, {"AppleLanguages", QStringList{"de"}}};
        const QVariantMap arabic{{"appLanguage", "ar"}, {"AppleLanguages", QStringList{"ar"}},
                                 {"AppleTextDirection", true}, {"NSForceRightToLeftWritingDirection", true}};
        QTest::newRow("German") << QStringList{"de"} << german;
        QTest::newRow("Arabic sets both direction keys") << QStringList{"ar"} << arabic;
        // Arabic goes first in this row and in those that clear, so there are direction keys to
        // remove; starting from nothing, a forgotten removal would go unseen.
        QTest::newRow("Japanese after Arabic removes them")
            << QStringList{"ar", "ja"} << QVariantMap{{"appLanguage", "ja"}, {"AppleLanguages", QStringList{"ja"}}};
        QTest::newRow("a script code") << QStringList{"zh-Hant"}
                                       << QVariantMap{{"appLanguage", "zh-Hant"}, {"AppleLanguages", QStringList{"zh-Hant"}}};
        QTest::newRow("cleared after Arabic") << QStringList{"ar", "-"} << QVariantMap{};
        // Codes that are not offered are never stored: they clear, as "Same as the system" does.
        QTest::newRow("empty") << QStringList{"ar", ""} << QVariantMap{};
        QTest::newRow("unknown code") << QStringList{"ar", "xx"} << QVariantMap{};
        // Codes are matched with their case: "DE" is not "de" and clears the override.
        QTest::newRow("wrong case") << QStringList{"ar", "DE"} << QVariantMap{};
        QTest::newRow("a path") << QStringList{"ar", "../../etc/passwd"} << QVariantMap{};
        QTest::newRow("1 MB") << QStringList{"ar", QString(1 << 20, u'd')} << QVariantMap{};
    }
    void overrideWritesAndRemovesTheFourKeys() {
        QFETCH(QStringList, choices);
        QFETCH(QVariantMap, expected);
        test::TestEnv env;
        // This first read fixes the launch value as "none" before anything is written; the last
        // check of the test depends on it.
        QCOMPARE(AppLanguage::launchOverride(), std::optional<QString>()); // read at start-up
        // Only "-" becomes nullopt. An empty choice is passed on as an empty string, so the two
        // ways to clear are tested apart.
        for (const QString &choice : choices)
            AppLanguage::setOverride(choice == "-" ? std::nullopt : std::optional<QString>(choice));
        QCOMPARE(stored(), expected);
        // The launch override is what was stored before: later writes don't move it.
        QCOMPARE(AppLanguage::launchOverride(), std::optional<QString>());
    }

    // What was stored at launch, read once; junk counts as no override.
    void launchOverrideIsReadOnce_data() {
        QTest::addColumn<QVariant>("value"); // invalid: no key
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("absent") << QVariant() << "";
        QTest::newRow("French") << QVariant("fr") << "fr";
        QTest::newRow("Brazilian Portuguese") << QVariant("pt-BR") << "pt-BR";
        QTest::newRow("empty text") << QVariant("") << "";
        QTest::newRow("unknown") << QVariant("klingon") << "";
        QTest::newRow("number") << QVariant(42) << "";
        // A list is not searched for a usable code: its first entry "de" is on offer, and still
        // there is no override.
        QTest::newRow("list") << QVariant(QStringList{"de", "fr"}) << "";
        QTest::newRow("1 MB") << QVariant(QString(1 << 20, u'x')) << "";
    }
    void launchOverrideIsReadOnce() {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        test::TestEnv env;
        if (value.isValid())
            Settings::setValue("appLanguage", value);
        const std::optional<QString> launch = expected.isEmpty() ? std::nullopt : std::optional<QString>(expected);
        QCOMPARE(AppLanguage::launchOverride(), launch);
        // Without an override the current language comes from DerivedValues. With "fr" stored,
        // launch and current are both "fr", and they stay so after "ja" is written below: a new
        // choice waits for the next start.
        QCOMPARE(AppLanguage::current(), launch.value_or(DerivedValues::appLanguage()));
        AppLanguage::setOverride(QStringLiteral("ja"));
        QCOMPARE(AppLanguage::launchOverride(), launch);
        QCOMPARE(AppLanguage::current(), launch.value_or(DerivedValues::appLanguage()));
    }

    void nativeNames_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("en") << "en" << "English";
        QTest::newRow("es") << "es" << "Español";
        QTest::newRow("fr") << "fr" << "Français";
        QTest::newRow("de") << "de" << "Deutsch";
        QTest::newRow("pt-BR") << "pt-BR" << "Português (Brasil)";
        QTest::newRow("tr") << "tr" << "Türkçe";
        QTest::newRow("uk") << "uk" << "Українська";
        QTest::newRow("ar") << "ar" << "العربية";
        QTest::newRow("ja") << "ja" << "日本語";
        QTest::newRow("zh-Hans") << "zh-Hans" << "简体中文";
        QTest::newRow("zh-Hant") << "zh-Hant" << "繁體中文";
        // A code without a name comes back unchanged. everyOfferedCodeHasAName builds on this: a
        // result equal to the code means that the name is missing.
        QTest::newRow("unknown code stays") << "xx" << "xx";
        QTest::newRow("empty") << "" << "";
    }
    void nativeNames() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(AppLanguage::nativeName(code), name);
    }

    void everyOfferedCodeHasAName() {
        // The table above spells out eleven of these names; a new language changes this number and
        // needs a name as well.
        QCOMPARE(AppLanguage::codes().size(), 17);
        for (const QString &code : AppLanguage::codes())
            QVERIFY2(AppLanguage::nativeName(code) != code, qPrintable(code));
        // The anchors keep longer codes that contain "ar" from matching. Arabic being there once
        // also makes sure that the loop below meets a right-to-left code.
        QCOMPARE(AppLanguage::codes().filter(QRegularExpression("^ar$")).size(), 1);
        for (const QString &code : AppLanguage::codes())
            QCOMPARE(AppLanguage::rightToLeft(code), code == "ar");
    }

    // A language without a catalogue still sets the locale; a file that is
    // not a catalogue is no catalogue.
    void startWithoutACatalogue_data() {
        QTest::addColumn<QByteArray>("file"); // what lies at doduvadiv_de.qm; empty: nothing
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("junk file") << QByteArray("not a catalogue");
        // Empty but not null, unlike the row without a file: the test asks isNull(), so this row
        // creates a file of zero bytes.
        QTest::newRow("empty file") << QByteArray("\0", 0);
    }
    void startWithoutACatalogue() {
        QFETCH(QByteArray, file);
        test::TestEnv env;
        QTemporaryDir folder;
        if (!file.isNull()) {
            // The file object goes out of scope with this block, which flushes and closes it
            // before the catalogue is looked for.
            QFile qm(folder.filePath("doduvadiv_de.qm"));
            QVERIFY(qm.open(QIODevice::WriteOnly));
            qm.write(file);
        }
        Settings::setValue("appLanguage", "de");
        // A default-made QLocale copies the current default. It is put back at the end, since
        // setDefault holds for the whole process and later tests compare locales.
        const QLocale before;
        QCOMPARE(AppLanguage::catalogue("de", {folder.path()}), QString());
        QCOMPARE(AppLanguage::applyAtStart({folder.path()}), std::optional<QString>("de"));
        QCOMPARE(QLocale().language(), QLocale::German);
        // With no translator installed, translate() hands back its source text.
        QCOMPARE(QCoreApplication::translate("LanguageSettings", "Restart now"), QString("Restart now"));
        QLocale::setDefault(before);
    }

    // No override: the system's locale stays.
    void startWithoutAnOverrideChangesNothing() {
        test::TestEnv env;
        // Not an offered code, so it counts as no override, though it ends in one that is.
        Settings::setValue("appLanguage", "../de");
        const QLocale before;
        QCOMPARE(AppLanguage::applyAtStart({}), std::optional<QString>());
        QCOMPARE(QLocale(), before);
    }

    void relaunchedFrom_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<qint64>("pid"); // 0: none
        const qint64 self = QCoreApplication::applicationPid();
        QTest::newRow("pid") << QStringList{"app", "--relaunched", "4242"} << qint64(4242);
        QTest::newRow("among others") << QStringList{"app", "--demo", "--relaunched", "77", "x"} << qint64(77);
        QTest::newRow("absent") << QStringList{"app"} << qint64(0);
        QTest::newRow("no value") << QStringList{"app", "--relaunched"} << qint64(0);
        QTest::newRow("letters") << QStringList{"app", "--relaunched", "abc"} << qint64(0);
        // Process 1 is alive as long as the system runs, so waiting for it could not end; the same
        // goes for the process's own id below.
        QTest::newRow("init") << QStringList{"app", "--relaunched", "1"} << qint64(0);
        QTest::newRow("negative") << QStringList{"app", "--relaunched", "-5"} << qint64(0);
        QTest::newRow("itself") << QStringList{"app", "--relaunched", QString::number(self)} << qint64(0);
        // More digits than a qint64 can hold: the failed conversion gives none, not a cut-off id.
        QTest::newRow("too large") << QStringList{"app", "--relaunched", "99999999999999999999999"} << qint64(0);
    }
    void relaunchedFrom() {
        QFETCH(QStringList, arguments);
        QFETCH(qint64, pid);
        QCOMPARE(AppLanguage::relaunchedFrom(arguments), pid ? std::optional<qint64>(pid) : std::nullopt);
    }

    // A running process is waited for only as long as allowed; one that has
    // ended (not yet reaped, or gone) counts as exited at once.
    void waitsForThePreviousInstance() {
        // The child sleeps until a signal comes. It leaves through _exit, so that it never runs
        // the clean-up of the test process it was copied from.
        const pid_t running = fork();
        if (running == 0) {
            ::pause();
            ::_exit(0);
        }
        QVERIFY(!AppLanguage::waitForExit(running, std::chrono::milliseconds(300)));
        ::kill(running, SIGKILL);
        // Ended but not reaped: a zombie has exited.
        QVERIFY(AppLanguage::waitForExit(running, std::chrono::milliseconds(5000)));
        ::waitpid(running, nullptr, 0);
        // Reaped by waitpid, the id is gone. A limit of zero shows that the state is looked at
        // before the time is.
        QVERIFY(AppLanguage::waitForExit(running, std::chrono::milliseconds(0)));
    }

    void relaunchQuitsAndRemembersTheRequest() {
        int quits = 0;
        // quit is a replaceable function. The counter stands in for it so that the test process
        // goes on, and the old one is put back at the end.
        const std::function<void()> quit = AppLanguage::quit;
        AppLanguage::quit = [&quits] { ++quits; };
        QVERIFY(!AppLanguage::relaunchRequested());
        AppLanguage::relaunch();
        QCOMPARE(quits, 1);
        QVERIFY(AppLanguage::relaunchRequested());
        // The same flag and id that relaunchedFrom reads in the new process, without the program
        // name in front.
        QCOMPARE(AppLanguage::relaunchArguments(123), (QStringList{"--relaunched", "123"}));
        AppLanguage::quit = quit;
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppLanguage)
} // namespace tst_applanguage
#include "tst_applanguage.moc"
