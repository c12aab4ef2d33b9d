// Calendar and briefings: (1) reading the upcoming meetings from the desktop's
// calendar service, in a calendar sandbox the program starts itself; (2) the
// pure work of one minute tick (which meeting to brief, which briefing to
// announce, whose talking points to refresh); (3) the speaking statistics of
// a two-hour meeting.
#include "parts.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    enterUpcomingSandbox(argc, argv);
    QCoreApplication app(argc, argv);
    int failures = 0;
    failures += runUpcoming();
    failures += runTick();
    failures += runSpeaking();
    return failures == 0 ? 0 : 1;
}
