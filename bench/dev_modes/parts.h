#pragma once

// The parts of the developer modes benchmark, run in this order by main.cpp;
// each prints its figures beside the machine's load and its goal, and
// returns 0 when it measured (a missed goal is reported, not a failure).
int runReplayPacing();
int runDemoStart();
int runPillFrames();
