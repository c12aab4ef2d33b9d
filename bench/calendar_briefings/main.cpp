// Calendar and briefings: the pure work of one minute tick (which meeting to
// brief, which briefing to announce, whose talking points to refresh) and
// the speaking statistics of a two-hour meeting.
#include "parts.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int failures = 0;
    failures += runTick();
    failures += runSpeaking();
    return failures == 0 ? 0 : 1;
}
