#pragma once

// The parts of the calendar and briefings benchmark; each prints its figures
// and its goal, and returns 0 (a missed goal is reported, not a failure).
// Re-runs the program inside a calendar sandbox on a generated fixture;
// returns only inside it.
void enterUpcomingSandbox(int argc, char **argv);
int runUpcoming();
int runTick();
int runSpeaking();
