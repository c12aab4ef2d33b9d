/*
 * Restarts a test program under the calendar services script by replacing its own process, so on
 * success nothing after the exec runs in the first process.
 */
#include "support/CalendarSandbox.h"

#include <QByteArray>
#include <QByteArrayList>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace doduvadiv::test {

QString calendarFixture() { return QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/calendar/fixtures/eds"); }

void enterCalendarSandbox(int argc, char **argv) {
    // The list is split at spaces and matched by whole word; without this return the restarted
    // program would exec itself forever.
    if (qgetenv("DODUVADIV_SERVICES").split(' ').contains("calendar"))
        return;
    const QByteArray script = QByteArrayLiteral(DODUVADIV_TEST_SOURCE_DIR "/../scripts/with-services");
    const QByteArray fixture = calendarFixture().toLocal8Bit();
    std::vector<char *> args{const_cast<char *>("bash"), const_cast<char *>(script.constData()),
                             const_cast<char *>("--calendar"), const_cast<char *>(fixture.constData())};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    // execvp returns only when it fails.
    execvp("bash", args.data());
    std::perror("calendar sandbox: bash");
    _exit(70);
}

} // namespace doduvadiv::test
