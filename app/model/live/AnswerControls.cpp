/*
 * Passes a dismissal straight to the live meeting; this object keeps no answers itself.
 */
#include "model/live/AnswerControls.h"

#include "model/live/LiveMeeting.h"

namespace doduvadiv {

AnswerControls::AnswerControls(LiveMeeting &live, QObject *parent) : QObject(parent), m_live(live) {}

void AnswerControls::dismissAnswer(const QString &id) { m_live.removeAnswer(id); }

} // namespace doduvadiv
