#pragma once

// The parts of the calendar and briefings benchmark; each prints its figures
// and its goal, and returns 0 (a missed goal is reported, not a failure).
int runTick();
int runSpeaking();
