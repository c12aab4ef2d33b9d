/*
 * Checks the app's main navigation: section titles and their look-up, the remembered space, and
 * the stack of open meetings. The space goes through Settings, so tests that build a navigation
 * make a TestEnv first and seed or inspect the stored key around it. Section and path are set in
 * memory through the setters, with signal spies telling a real change from a repeated value. The
 * two table-driven tests cover what a stored space may look like and which section moves empty the
 * path.
 */
#include "support/TestMain.h"
#include "model/navigation/MainNavigation.h"

#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using Section = MainNavigation::Section;

// QTest keeps table cells by metatype, so an optional section must be known to that system before
// it can be a column or be fetched.
Q_DECLARE_METATYPE(std::optional<Section>)

namespace {
// Upper case on purpose: a space stored in lower case is expected to come back in this form.
const QString uuid = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
}

class TestMainNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sectionTitlesAndLookUp() {
        QCOMPARE(MainNavigation::allSections().size(), 13);
        QCOMPARE(MainNavigation::rawValue(Section::Customers), QStringLiteral("Accounts"));
        QCOMPARE(MainNavigation::rawValue(Section::Archive), QStringLiteral("Artifacts"));
        QCOMPARE(MainNavigation::fromRawValue("Accounts"), Section::Customers);
        QCOMPARE(MainNavigation::fromRawValue("Profile & Settings"), Section::Settings);
        // Look-up goes by the exact title. The customers section is titled "Accounts", so its code
        // name finds nothing, and "home" fails although a Home section exists.
        QVERIFY(!MainNavigation::fromRawValue("customers"));
        QVERIFY(!MainNavigation::fromRawValue("home"));
        // Every section is in exactly one group.
        QList<Section> grouped;
        for (const auto &group : MainNavigation::groups())
            grouped += group;
        // Thirteen entries in total, together with a count of one for each of the thirteen
        // sections, rule out both a missing section and a doubled one.
        QCOMPARE(grouped.size(), 13);
        for (Section s : MainNavigation::allSections())
            QCOMPARE(grouped.count(s), 1);
        QCOMPARE(MainNavigation::groups()[1].first(), Section::Ask);
    }

    void remembersTheSpace_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<QString>>("space");
        QTest::newRow("none") << QVariant() << std::optional<QString>();
        QTest::newRow("empty") << QVariant("") << std::optional<QString>();
        QTest::newRow("not a UUID") << QVariant("kitchen") << std::optional<QString>();
        QTest::newRow("lower case") << QVariant(uuid.toLower()) << std::optional<QString>(uuid);
    }
    void remembersTheSpace() {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<QString>, space);
        test::TestEnv env;
        // An invalid variant stands for a key that was never written, which is a different case
        // from the stored empty string in the next row.
        if (stored.isValid())
            Settings::setValue(MainNavigation::spaceKey, stored);
        MainNavigation nav;
        QCOMPARE(nav.space(), space);
        QCOMPARE(nav.section(), Section::Home);
        QVERIFY(nav.path().isEmpty());
    }

    void spaceNotifiesOnChangeAndAlwaysWrites() {
        test::TestEnv env;
        MainNavigation nav;
        QSignalSpy spy(&nav, &MainNavigation::spaceChanged);
        nav.setSpace(uuid);
        // Removing the key behind the navigation's back makes the second, equal assignment
        // visible: no new signal comes, yet the key must be there again.
        Settings::remove(MainNavigation::spaceKey);
        nav.setSpace(uuid);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(Settings::string(MainNavigation::spaceKey), uuid);
        // No space is stored as an absent key, not as an empty value.
        nav.setSpace(std::nullopt);
        QCOMPARE(spy.count(), 2);
        QVERIFY(!Settings::contains(MainNavigation::spaceKey));
    }

    void leavingMeetingsClosesTheMeeting_data() {
        QTest::addColumn<std::optional<Section>>("from");
        QTest::addColumn<std::optional<Section>>("to");
        QTest::addColumn<bool>("pathKept");
        QTest::newRow("meetings to tasks") << std::optional(Section::Meetings) << std::optional(Section::Tasks) << false;
        QTest::newRow("meetings to none") << std::optional(Section::Meetings) << std::optional<Section>() << false;
        QTest::newRow("meetings to meetings") << std::optional(Section::Meetings) << std::optional(Section::Meetings)
                                              << true;
        QTest::newRow("tasks to meetings") << std::optional(Section::Tasks) << std::optional(Section::Meetings) << true;
    }
    void leavingMeetingsClosesTheMeeting() {
        QFETCH(std::optional<Section>, from);
        QFETCH(std::optional<Section>, to);
        QFETCH(bool, pathKept);
        test::TestEnv env;
        MainNavigation nav;
        nav.setSection(from);
        // Set after the starting section, so that an emptied path can come only from the second
        // move.
        nav.setPath({uuid});
        QSignalSpy sections(&nav, &MainNavigation::sectionChanged);
        nav.setSection(to);
        QCOMPARE(nav.path().isEmpty(), !pathKept);
        // Staying in meetings is no change and gives no signal; the other rows give one.
        QCOMPARE(sections.count(), from == to ? 0 : 1);
        // With no section chosen, Home is what is shown.
        QCOMPARE(nav.shownSection(), to.value_or(Section::Home));
    }

    void openingAMeetingReplacesTheStack() {
        test::TestEnv env;
        MainNavigation nav;
        nav.openMeeting(uuid);
        nav.setPath({uuid, "B"});
        // The stack held two entries, the uuid and "B"; opening "C" must leave one, not three.
        nav.openMeeting("C");
        QCOMPARE(nav.section(), Section::Meetings);
        QCOMPARE(nav.path(), QStringList{"C"});
        QSignalSpy paths(&nav, &MainNavigation::pathChanged);
        nav.setPath({"C"});
        QCOMPARE(paths.count(), 0);
    }

};

DODUVADIV_TEST_GUILESS_MAIN(TestMainNavigation)
#include "tst_mainnavigation.moc"
