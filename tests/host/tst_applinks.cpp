/*
 * Checks how a URL given to the program is sorted into a kind, and what opening it then does. The
 * parse table compares kind and meeting ID for each URL; those that are neither meeting nor
 * sign-in links give Kind::Other with an empty ID, not an error. The open test sends four links to
 * a started AppModel and judges them by the recorded window calls and the log.
 */
#include "support/TestMain.h"
#include "host/AppLinks.h"

#include "support/ShellRig.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;
using Kind = AppLinks::Kind;

namespace {
// Upper case, because parse returns IDs in that form: the lower-case row expects this same text
// back.
const QString uuid = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
}

class TestAppLinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("meetingID");
        QTest::newRow("meeting") << "doduvadiv://meeting/" + uuid << Kind::Meeting << uuid;
        QTest::newRow("meeting lower case") << "doduvadiv://meeting/" + uuid.toLower() << Kind::Meeting << uuid;
        // The ID is taken from the last path component, whatever stands before it.
        QTest::newRow("meeting, last component") << "doduvadiv://meeting/x/" + uuid << Kind::Meeting << uuid;
        QTest::newRow("scheme case") << "DODUVADIV://meeting/" + uuid << Kind::Meeting << uuid;
        QTest::newRow("not a UUID") << "doduvadiv://meeting/../../etc" << Kind::Other << "";
        QTest::newRow("no id") << "doduvadiv://meeting/" << Kind::Other << "";
        QTest::newRow("sso") << "doduvadiv://sso?code=abc" << Kind::SignIn << "";
        QTest::newRow("other host") << "doduvadiv://settings" << Kind::Other << "";
        QTest::newRow("other scheme") << "https://meeting/" + uuid << Kind::Other << "";
        QTest::newRow("file") << "file:///meeting/" + uuid << Kind::Other << "";
        // The path holds 1,048,576 letters. Each is a valid hex digit, so it is the shape of the
        // text that rules it out as a UUID.
        QTest::newRow("megabyte") << "doduvadiv://meeting/" + QString(1 << 20, 'a') << Kind::Other << "";
    }
    void parse() {
        QFETCH(QString, url);
        QFETCH(Kind, kind);
        QFETCH(QString, meetingID);
        const auto link = AppLinks::parse(QUrl(url));
        QCOMPARE(link.kind, kind);
        QCOMPARE(link.meetingID, meetingID);
    }

    void openActsOnlyOnMeetingLinks() {
        test::TestEnv env;
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppModel model(AppPaths::dataFolder(std::nullopt), test::recordedServices(recorder));
        QVERIFY(test::started(model));
        // Starting the model may already have made window calls. Clearing them lets the comparison
        // below demand the exact list.
        recorder->calls.clear();
        AppLinks::open(model, QUrl("doduvadiv://meeting/" + uuid.toLower()));
        AppLinks::open(model, QUrl("doduvadiv://settings"));
        AppLinks::open(model, QUrl("https://example.com/meeting/" + uuid));
        AppLinks::open(model, QUrl("doduvadiv://sso?code=secret-code"));
        // Four links give one call, and the ID arrives in upper case although the link had it in
        // lower case.
        QCOMPARE(recorder->calls, QStringList{"main.show " + uuid});
        model.log().flush();
        const QString log = QString::fromUtf8(env.readFile("events.log"));
        QVERIFY(log.contains("link: ignored a sign-in link"));
        QVERIFY(!log.contains("secret-code"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppLinks)
#include "tst_applinks.moc"
