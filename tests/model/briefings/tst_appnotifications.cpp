/*
 * Checks the static helpers of AppNotifications: the text of a briefing notification, the command
 * that opens the desktop's notification settings, and the check for a notification service. The
 * first two are table-driven, each _data slot filling the rows that the slot of the same name
 * fetches one at a time, and they need no desktop because everything they depend on is passed in.
 * The service check runs against a real bus and dunst, in a fixed order: first without the
 * service, then with it.
 */
#include "support/TestMain.h"
#include "model/briefings/AppNotifications.h"

#include "DesktopNotifications.h"
#include "base/Async.h"
#include "base/Text.h"
#include "support/NotificationRig.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;

using Line = std::optional<QString>;
// Lets the optional serve as a test data column, so a row can tell an absent value, Line(), from a
// blank one, Line("").
Q_DECLARE_METATYPE(Line)

class TestAppNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected "Ana, Ben, and Cy" has the US English comma before "and"; pinning the default
    // locale keeps the machine's own from deciding it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void briefingBody_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Line>("owe");
        QTest::addColumn<Line>("ready");
        QTest::addColumn<Line>("last");
        QTest::addColumn<QString>("body");
        QTest::newRow("all empty") << QStringList() << Line() << Line() << Line() << "Your briefing is ready.";
        QTest::newRow("blank lines count as none")
            << QStringList() << Line(" ") << Line("") << Line() << "Your briefing is ready.";
        // The parts are joined by a single space with no full stop added after "the deck". "we
        // met" is passed but must not appear, whereas the next row, without owe and ready, shows
        // it.
        QTest::newRow("names, owe and ready: no last time")
            << QStringList{"Ana", "Ben", "Cy"} << Line("the deck") << Line("pricing") << Line("we met")
            << "With Ana, Ben, and Cy. You owe: the deck Be ready for: pricing";
        QTest::newRow("names only: last time joins")
            << QStringList{"Ana"} << Line() << Line() << Line("we met") << "With Ana. Last time: we met";
        QTest::newRow("markup and ampersands stay as typed")
            << QStringList{"R&D <team>"} << Line() << Line() << Line() << "With R&D <team>.";
    }
    void briefingBody() {
        QFETCH(QStringList, names);
        QFETCH(Line, owe);
        QFETCH(Line, ready);
        QFETCH(Line, last);
        QFETCH(QString, body);
        QCOMPARE(AppNotifications::notificationBody(names, owe, ready, last), body);
    }

    // 220 characters stand whole; from 221 the body is 217 and "…", counted
    // in what a reader sees as characters.
    void bodyLength_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("220 letters") << "a" << 220 << 220;
        QTest::newRow("221 letters") << "a" << 221 << 218;
        // One flag is two code points and four UTF-16 units, yet counts as one character here, so
        // a cut by QString::size() would fail this row.
        QTest::newRow("221 flags") << QString::fromUtf8("\U0001F1E9\U0001F1EA") << 221 << 218;
    }
    void bodyLength() {
        QFETCH(QString, unit);
        QFETCH(int, count);
        QFETCH(int, shown);
        const QString prefix = QStringLiteral("You owe: ");
        // The prefix counts towards the limit: it has 9 characters, so for 221 the unit is
        // repeated 212 times, and the shortened body has 217 + 1 = 218.
        const QString owe = unit.repeated(count - prefix.size());
        const QString body = AppNotifications::notificationBody({}, owe, {}, {});
        QCOMPARE(int(Text::characterCount(body)), shown);
        QCOMPARE(body.endsWith(QStringLiteral("…")), count > 220);
    }

    void settingsCommand_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("command");
        QTest::newRow("GNOME") << "ubuntu:GNOME" << QStringList{"gnome-control-center"}
                               << QStringList{"/usr/bin/gnome-control-center", "notifications"};
        QTest::newRow("KDE") << "KDE" << QStringList{"systemsettings"}
                             << QStringList{"/usr/bin/systemsettings", "kcm_notifications"};
        QTest::newRow("GNOME without its settings program") << "GNOME" << QStringList() << QStringList();
        // The program is installed, but the desktop's name decides, so no command is expected.
        QTest::newRow("another desktop") << "XFCE" << QStringList{"gnome-control-center"} << QStringList();
        QTest::newRow("none") << "" << QStringList{"systemsettings"} << QStringList();
    }
    void settingsCommand() {
        QFETCH(QString, desktop);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, command);
        // Stands in for the search for an installed program: a path when the row lists it, an
        // empty string when not.
        const auto found = AppNotifications::settingsCommand(desktop, [&](const QString &program) {
            return installed.contains(program) ? "/usr/bin/" + program : QString();
        });
        // An absent command compares as an empty list, which is how the rows write "no command".
        QCOMPARE(found.value_or(QStringList()), command);
    }

    // True with a service, absent without; never false (nothing to refuse here).
    void permissionCheck() {
        test::NotificationRig rig;
        if (!rig.startBus())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(rig.problem()));
        // The same notifier serves both checks, so the second passes only if the earlier "absent"
        // answer is not kept once dunst is running.
        auto notifier = std::make_shared<DesktopNotifications>(rig.bus());
        QCOMPARE(doduvadiv::waitFor(AppNotifications::checkNotifications(notifier)), std::optional<bool>());
        if (!rig.startDunst())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(rig.problem()));
        QCOMPARE(doduvadiv::waitFor(AppNotifications::checkNotifications(notifier)), std::optional<bool>(true));
        // Having no notifier at all gives the same empty answer as having no service.
        QCOMPARE(doduvadiv::waitFor(AppNotifications::checkNotifications(nullptr)), std::optional<bool>());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppNotifications)
#include "tst_appnotifications.moc"
