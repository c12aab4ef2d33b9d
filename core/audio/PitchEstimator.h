#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace doduvadiv {

// The pitch of speech from its samples, for the one question the words
// cannot answer: does the end of an utterance rise ("the build is green
// again?") or fall. A YIN estimate per 10 ms frame over 16-bit mono audio;
// frames without a clear period (silence, breath, noise, consonants) count
// as unvoiced. Pure functions, any thread.
namespace PitchEstimator {

// Speaking voices lie between these; nothing outside is reported.
constexpr double minHz = 60;
constexpr double maxHz = 400;
// How much of an utterance's end the contour is read from.
constexpr double endWindowSeconds = 0.6;
// An end this many semitones above the low point before it is a question
// cue; chosen in bench/transcribe on spoken questions and statements (at 2
// the diphone voice's statements passed 3 %, at 3 fewer questions did).
constexpr double risingEndSemitones = 2.5;
// Fewer voiced frames than this (100 per second) give no contour.
constexpr int minVoicedFrames = 12;

// Pitch in Hz per 10 ms frame; 0 for an unvoiced frame.
std::vector<double> track(const qint16 *samples, qsizetype count, int sampleRate);

// By how many semitones the end of the audio rises above the lowest pitch
// before it (negative when it falls); nothing when too little of it is
// voiced to tell. Reads the last endWindowSeconds.
std::optional<double> endRise(const qint16 *samples, qsizetype count, int sampleRate);

// Whether the end of the audio rises as a spoken question does.
bool risesAtEnd(const qint16 *samples, qsizetype count, int sampleRate);

} // namespace PitchEstimator
} // namespace doduvadiv
