#pragma once

#include <QString>
#include <QTest>

namespace doduvadiv::test {

// The calendar fixture: an account "ann@corp.test" with Work, Team and
// Planning, an account "bob@other.test" with Projects, and weekly events.
QString calendarFixture();

// Runs this test program again inside `scripts/with-services --calendar` on
// the fixture, unless it already runs there (then returns). The real
// calendar service then starts on a private bus with a fresh copy.
void enterCalendarSandbox(int argc, char **argv);

// A test program's body inside the sandbox: the application, then the tests.
template <typename App, typename Tests> int runInCalendarSandbox(int argc, char **argv) {
    enterCalendarSandbox(argc, argv);
    App app(argc, argv);
    Tests tests;
    return QTest::qExec(&tests, argc, argv);
}

} // namespace doduvadiv::test
