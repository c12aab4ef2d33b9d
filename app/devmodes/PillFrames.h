#pragma once

#include "panel/PillGlyph.h"

#include <QImage>
#include <QString>

namespace doduvadiv::app {

// Renders the tide pill's animation to numbered PNG files ("00000.png", …),
// from which a video of the pill can be made. Each frame is a fresh glyph at a
// fixed animation time, so the output never depends on the clock or the
// display. Main thread (painting needs the application's fonts).
namespace PillFrames {

// seconds × fps truncated toward zero; not finite or negative gives 0, and no
// more than 100,000 frames are ever made.
qint64 count(double seconds, double fps);
// The glyph at t seconds of the timeline: talking from 0.8 s to 5.2 s, the
// question pending after 5.0 s.
PillGlyph glyph(double t);
// The glyph padded by 2 points, 62 × 62 points at 6 pixels per point.
QImage image(double t);
// The frame as PNG data; empty when it cannot be encoded.
QByteArray png(const QImage &frame);
// Writes frame i (t = i / fps) of each of count(seconds, fps) frames into dir,
// creating it first. Failures are silent: a frame that cannot be made or
// written is missing from the sequence.
void render(const QString &dir, double seconds, double fps);
// DODUVADIV_FRAMES, else "doduvadiv-pill" in the per-user private folder.
QString folder();

} // namespace PillFrames

} // namespace doduvadiv::app
