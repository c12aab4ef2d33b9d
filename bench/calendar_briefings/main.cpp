// Calendar and briefings: (1) reading the upcoming meetings from the desktop's
// calendar service (upcoming.cpp), in a calendar sandbox it starts itself.
// Each part prints its figures and its goal.

#include <QCoreApplication>

void enterUpcomingSandbox(int argc, char **argv);
int runUpcoming();

int main(int argc, char **argv) {
    enterUpcomingSandbox(argc, argv);
    QCoreApplication app(argc, argv);
    return runUpcoming();
}
