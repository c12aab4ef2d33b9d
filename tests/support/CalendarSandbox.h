#pragma once

#include <QString>

namespace doduvadiv::test {

// The calendar fixture: an account "ann@corp.test" with Work, Team and
// Planning, an account "bob@other.test" with Projects, and weekly events.
QString calendarFixture();

// Runs this test program again inside `scripts/with-services --calendar` on
// the fixture, unless it already runs there (then returns). The real
// calendar service then starts on a private bus with a fresh copy.
void enterCalendarSandbox(int argc, char **argv);

} // namespace doduvadiv::test
