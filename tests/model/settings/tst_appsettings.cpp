/*
 * Checks how the settings object reads stored values, writes them back and tells others about it.
 * Each test opens its own TestEnv before it makes an AppSettings; a second object made later plays
 * the part of a restart and shows that a value was really stored. Raw keys are written through
 * Settings to imitate text from the file, damaged data or a change made by other code.
 * Notifications come in two kinds, one for a real change and one for an assignment, and the signal
 * counts keep them apart.
 */
#include "support/TestMain.h"
#include "model/settings/AppSettings.h"

#include "base/Settings.h"
#include "support/TestEnv.h"
#include "team/TeamActivity.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace {
// The user-defaults file as text, to see what is stored and what is not.
QString iniText() {
    // Writes that are still pending have to reach the file before it is read. If it cannot be
    // opened, for instance because nothing was ever stored, the text is empty.
    Settings::sync();
    QFile f(Settings::fileName());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartReadsTheDefaultsAndStoresNothing() {
        test::TestEnv env;
        AppSettings s;
        QCOMPARE(s.autoDetect(), true);
        QCOMPARE(s.threshold(), 60);
        QCOMPARE(s.silenceMinutes(), 2.0);
        QCOMPARE(s.setupComplete(), false);
        QCOMPARE(s.answerMode(), true);
        QCOMPARE(s.meetingLanguage(), QStringLiteral("en-US"));
        QCOMPARE(s.prepareInBackground(), false);
        QCOMPARE(s.researchTermsAhead(), true);
        QCOMPARE(s.shareMeetingCounts(), true);
        QVERIFY(s.calendarKinds().isEmpty());
        QVERIFY(!s.lastIndexRun());
        QCOMPARE(s.notifyPrefs(), TeamActivity::NotifyPrefs());
        QCOMPARE(s.showingSignInSplash(), true);
        QCOMPARE(s.investigateInBackground(), true);
        QCOMPARE(s.searchTheWeb(), false);
        QCOMPARE(s.learnDaily(), true);
        QCOMPARE(s.iCloudSync(), false);
        // Walks the whole table, so a new row is covered without a change here: making the object
        // and reading its defaults must not write a key.
        for (const AppSettings::Row &row : AppSettings::table())
            QVERIFY2(!Settings::contains(row.key), qPrintable(row.key));
        QVERIFY(!iniText().contains(QStringLiteral("autoDetect")));
    }

    // What the INI file hands back is text: reads go by content.
    void storedTextIsReadByContent_data() {
        // The key and the member are separate columns because they can differ: the row for
        // signInSplashSkipped reads showingSignInSplash, which is its opposite.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("integer") << "threshold" << "75" << "threshold" << QVariant(qint64(75));
        // The fraction is cut off, not rounded: 42.9 gives 42.
        QTest::newRow("integer from a real") << "threshold" << "42.9" << "threshold" << QVariant(qint64(42));
        // Text that is no number reads as 0 and not as the default of 60; only an absent key gives
        // the default.
        QTest::newRow("text under an integer") << "threshold" << "lots" << "threshold" << QVariant(qint64(0));
        QTest::newRow("real") << "silenceMinutes" << "3.5" << "silenceMinutes" << QVariant(3.5);
        QTest::newRow("text under a real") << "silenceMinutes" << "soon" << "silenceMinutes" << QVariant(0.0);
        QTest::newRow("flag off") << "autoDetect" << "false" << "autoDetect" << QVariant(false);
        // Both this flag and the next are on by default, yet they treat unreadable text
        // differently: a registered flag turns false, an object flag falls back to its default of
        // true.
        QTest::newRow("text under a registered flag") << "autoDetect" << "maybe" << "autoDetect" << QVariant(false);
        QTest::newRow("text under an object flag") << "researchTermsAhead" << "sometimes" << "researchTermsAhead"
                                                   << QVariant(true);
        QTest::newRow("object flag off") << "shareMeetingCounts" << "false" << "shareMeetingCounts" << QVariant(false);
        // A stored empty text is a value of its own and is not replaced by the default "en-US".
        QTest::newRow("empty language stays empty") << "meetingLanguage" << "" << "meetingLanguage"
                                                    << QVariant(QString());
        QTest::newRow("language") << "meetingLanguage" << "de-DE" << "meetingLanguage" << QVariant(QStringLiteral("de-DE"));
        QTest::newRow("splash skipped") << "signInSplashSkipped" << "true" << "showingSignInSplash" << QVariant(false);
        // Text that is no date gives an invalid QVariant, the same as no date at all.
        QTest::newRow("text under a date") << "lastIndexRun" << "yesterday" << "lastIndexRun" << QVariant();
        // A plain text stored where a list belongs is read as a list of one.
        QTest::newRow("one hidden deadline") << "hiddenDeadlines" << "D1" << "hiddenDeadlines"
                                             << QVariant(QStringList{"D1"});
    }
    void storedTextIsReadByContent() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, member);
        QFETCH(QVariant, expected);
        test::TestEnv env;
        // Stored before the object is made, as a start of the app would find it.
        Settings::setValue(key, stored);
        AppSettings s;
        QCOMPARE(s.value(member), expected);
    }

    void notifyPrefsFallBackWhenUndecodable() {
        test::TestEnv env;
        // JSON cut off in the middle: the preferences fall back to the defaults as a whole.
        Settings::setValue(QStringLiteral("teamNotifyPrefs"), QByteArray("{\"mentions\":"));
        QCOMPARE(AppSettings().notifyPrefs(), TeamActivity::NotifyPrefs());
        TeamActivity::NotifyPrefs quiet;
        quiet.mentions = false;
        quiet.guides = false;
        // Each line uses an AppSettings of its own, so the value read next can only have come
        // through the store.
        AppSettings().setNotifyPrefs(quiet);
        QCOMPARE(AppSettings().notifyPrefs(), quiet);
    }

    void everySettingSurvivesARestart() {
        test::TestEnv env;
        // A UTC time in whole seconds, so the comparison after the restart does not hang on the
        // local zone or on stored milliseconds.
        const QDateTime when(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC);
        {
            // The inner block ends this object before the second is made, so the two share nothing
            // but the store.
            AppSettings s;
            s.setAutoDetect(false);
            s.setThreshold(45);
            s.setSilenceMinutes(1.5);
            s.setSetupComplete(true);
            s.setMeetingLanguage(QStringLiteral("fr-FR"));
            s.setCalendarKinds({{"cal-1", true}, {"cal-2", false}});
            s.setPresenting(QStringLiteral("event-9"), true);
            s.setHiddenDeadlines({"A", "B"});
            s.setLastIndexRun(when);
            s.setShowingSignInSplash(false);
            s.setResearchTermsAhead(false);
        }
        AppSettings s;
        QCOMPARE(s.autoDetect(), false);
        QCOMPARE(s.threshold(), 45);
        QCOMPARE(s.silenceMinutes(), 1.5);
        QCOMPARE(s.setupComplete(), true);
        QCOMPARE(s.meetingLanguage(), QStringLiteral("fr-FR"));
        QCOMPARE(s.calendarKinds(), (QHash<QString, bool>{{"cal-1", true}, {"cal-2", false}}));
        QCOMPARE(s.presentingOverrides(), (QHash<QString, bool>{{"event-9", true}}));
        QCOMPARE(s.hiddenDeadlines(), (QSet<QString>{"A", "B"}));
        QCOMPARE(s.lastIndexRun(), std::optional<QDateTime>(when));
        QCOMPARE(s.showingSignInSplash(), false);
        // The key holds the opposite of the member: the splash set to false is stored as skipped,
        // here the text "true".
        QCOMPARE(Settings::value(QStringLiteral("signInSplashSkipped")).toString(), QStringLiteral("true"));
        QCOMPARE(s.researchTermsAhead(), false);
    }

    // Notified only on a real change; the key is written and the hook runs every time.
    void assignmentNotifiesOnlyOnChangeButAlwaysWrites() {
        test::TestEnv env;
        AppSettings s;
        QSignalSpy changed(&s, &AppSettings::remindTasksChanged);
        QSignalSpy assigned(&s, &AppSettings::assigned);
        s.setRemindTasks(true); // the default: no change
        QCOMPARE(changed.count(), 0);
        QCOMPARE(assigned.count(), 1);
        QCOMPARE(assigned.at(0).at(0).toString(), QStringLiteral("remindTasks"));
        QVERIFY(Settings::contains(QStringLiteral("remindTasks")));
        s.setRemindTasks(false);
        // The same value again: no further change signal, but a third assignment, counting the one
        // that set the default above.
        s.setRemindTasks(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(assigned.count(), 3);

        QSignalSpy kinds(&s, &AppSettings::calendarKindsChanged);
        s.setCalendarKinds({{"a", true}});
        s.setCalendarKinds({{"a", true}});
        s.setCalendarKinds({{"a", false}});
        // Three assignments and two changes: from empty to a=true, then from true to false; the
        // repeat in the middle is silent.
        QCOMPARE(kinds.count(), 2);

        QSignalSpy hidden(&s, &AppSettings::hiddenDeadlinesChanged);
        s.setHiddenDeadlines({"x", "y"});
        s.setHiddenDeadlines({"y", "x"}); // same set
        QCOMPARE(hidden.count(), 1);
    }

    void shareMeetingCountsForgetsWhatWasSentEveryTime() {
        test::TestEnv env;
        AppSettings s;
        QSignalSpy assigned(&s, &AppSettings::assigned);
        Settings::setValue(QStringLiteral("meetingCountsSent"), QStringLiteral("2026-W10"));
        s.setShareMeetingCounts(false);
        QVERIFY(!Settings::contains(QStringLiteral("meetingCountsSent")));
        // Put back after the first call removed it, so the second call has to remove it by itself.
        // Both switching off and switching on forget the record.
        Settings::setValue(QStringLiteral("meetingCountsSent"), QStringLiteral("2026-W10"));
        s.setShareMeetingCounts(true);
        QVERIFY(!Settings::contains(QStringLiteral("meetingCountsSent")));
        QCOMPARE(assigned.count(), 2);
    }

    void clearingLastIndexRunRemovesTheKey() {
        test::TestEnv env;
        AppSettings s;
        s.setLastIndexRun(QDateTime::currentDateTimeUtc());
        QVERIFY(Settings::contains(QStringLiteral("lastIndexRun")));
        // No date means no key, not an empty one, so a later start finds nothing to read.
        s.setLastIndexRun(std::nullopt);
        QVERIFY(!Settings::contains(QStringLiteral("lastIndexRun")));
        QVERIFY(!AppSettings().lastIndexRun());
    }

    void defaultsOnlySettingsBumpTheirRevision() {
        test::TestEnv env;
        AppSettings s;
        QSignalSpy revision(&s, &AppSettings::agentRevisionChanged);
        QSignalSpy sync(&s, &AppSettings::iCloudSyncAssigned);
        s.setSearchTheWeb(true);
        s.setSearchTheWeb(true); // every assignment counts
        s.setICloudSync(true);
        // Two assignments of the web search, one of them a repeat, and one of iCloudSync make
        // three. The sync setting also sends a signal of its own.
        QCOMPARE(s.agentRevision(), 3);
        QCOMPARE(revision.count(), 3);
        QCOMPARE(sync.count(), 1);
        QCOMPARE(s.searchTheWeb(), true);
        // Read afresh on every access: a value written by other code shows at once.
        Settings::setValue(QStringLiteral("learnDaily"), QStringLiteral("not a flag"));
        // Unreadable text counts as the default, which is true for learnDaily, while the stored
        // false below is taken as it is. Neither needs a new AppSettings to show.
        QCOMPARE(s.learnDaily(), true);
        Settings::setValue(QStringLiteral("learnDaily"), false);
        QCOMPARE(s.learnDaily(), false);
    }

    void firstRunStepsAreMarkedOnce() {
        test::TestEnv env;
        AppSettings s;
        QVERIFY(!s.firstRunDone(QStringLiteral("ask")));
        s.markFirstRun(QStringLiteral("ask"));
        s.markFirstRun(QStringLiteral("ask"));
        QVERIFY(s.firstRunDone(QStringLiteral("ask")));
        // Marked twice but counted once: a step that is already done does not move the revision.
        QCOMPARE(s.firstRunRevision(), 1);
    }

    void dismissedSuggestionsKeepOnlyUUIDs() {
        test::TestEnv env;
        const QString id = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
        // The id is stored in lower case and expected back in upper case, so ids are brought to
        // one form on reading; the two entries that are no UUIDs are dropped.
        Settings::setValue(QStringLiteral("dismissedSpaceSuggestions"),
                           QStringList{id.toLower(), QStringLiteral("not-a-uuid"), QStringLiteral("../x")});
        AppSettings s;
        QCOMPARE(s.dismissedSpaceSuggestions(), QSet<QString>{id});
        const QString other = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
        s.dismissSpaceSuggestion(other);
        // Dismissing adds to what was stored before. A new object still finds the first id along
        // with the second.
        QCOMPARE(AppSettings().dismissedSpaceSuggestions(), (QSet<QString>{id, other}));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
