// The calendar service reached the way the desktop program reaches it: through
// its module in libexec, loaded with the first access request, on the real
// calendar service with the test fixture.
#include "support/TestMain.h"
#include "BackendModule.h"
#include "OnDemandCalendarStore.h"
#include "base/ThreadPools.h"
#include "support/CalendarSandbox.h"

#include <QCoreApplication>
#include <QTest>

using namespace doduvadiv;

namespace tst_calendarmodule_integration {

class TestCalendarModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void calendarThroughItsModule() {
        OnDemandCalendarStore store;
        // Unasked, it answers as an unasked calendar store, without loading anything.
        QCOMPARE(store.authorization(), CalendarStore::Authorization::NotDetermined);
        QVERIFY(store.calendars().empty());
        QVERIFY(store.events(QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc().addDays(15), {"ann-work"})
                    .events.empty());
        QVERIFY(!BackendModule::isLoaded(OnDemandCalendarStore::moduleName()));
        int notices = 0;
        store.watch([&] { ++notices; }); // set before the module: kept for the real store

        // Held (as a start holds it until its first frame), a request maps
        // nothing until the hold is released.
        store.holdLoading();
        QObject context;
        std::optional<bool> granted;
        QCoro::connect(store.requestAccess(), &context, [&](bool answer) { granted = answer; });
        QCoreApplication::processEvents();
        ThreadPools::background().waitForDone();
        QVERIFY(!granted);
        QVERIFY(!BackendModule::isLoaded(OnDemandCalendarStore::moduleName()));
        store.releaseLoading();
        QTRY_VERIFY_WITH_TIMEOUT(granted, 30000);
        QVERIFY(*granted);
        QVERIFY(BackendModule::isLoaded(OnDemandCalendarStore::moduleName()));
        QCOMPARE(store.authorization(), CalendarStore::Authorization::FullAccess);
        bool projects = false;
        for (const CalendarStore::Calendar &c : store.calendars())
            projects = projects || (c.id == "bob-calendar" && c.account == "bob@other.test" && c.title == "Projects");
        QVERIFY(projects);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QTRY_VERIFY_WITH_TIMEOUT(store.events(now, now.addDays(15), {"ann-work"}).complete, 30000);
        const auto read = store.events(now, now.addDays(15), {"ann-work"});
        QVERIFY(std::any_of(read.events.begin(), read.events.end(),
                            [](const CalendarStore::Event &e) { return e.title == QStringLiteral("Weekly sync"); }));
        // The watch reached the real store: the connected calendars were announced.
        QTRY_VERIFY_WITH_TIMEOUT(notices > 0, 15000);
    }
};

} // namespace tst_calendarmodule_integration

int runCalendarmoduleIntegration(int argc, char **argv) {
    return test::runInCalendarSandbox<QCoreApplication, tst_calendarmodule_integration::TestCalendarModule>(argc, argv);
}

DODUVADIV_TEST_FUNCTION(runCalendarmoduleIntegration)

#include "tst_calendarmodule_integration.moc"
