#pragma once

#include "calendar/UpcomingMeeting.h"
#include "records/Hint.h"
#include "records/SuggestedAnswer.h"

#include <QDateTime>
#include <QString>
#include <variant>
#include <vector>

namespace doduvadiv::Demo {

// One spoken line of the scripted meeting: a first name and the words.
struct Say {
    QString speaker;
    QString text;
    bool operator==(const Say &) const = default;
};
// A wait before the next step.
struct Pause {
    double seconds = 0;
    bool operator==(const Pause &) const = default;
};
// One step of the scripted meeting: say, hint, answer or pause, in that order.
using Step = std::variant<Say, Hint, SuggestedAnswer, Pause>;

// A hint on one of the team's own names, as every demo hint is: reason
// "Internal name", from the workspace, at time 0, with a new id.
Hint internalHint(QString term, QString explanation, qint64 unfamiliarity, QString source);

// The three calendar meetings of the demo's up-next list, from the next
// half hour on (DemoTime::nextHalfHour of now).
std::vector<UpcomingMeeting> upcoming(const QDateTime &now);

// The scripted standup: 22 steps, built once on first use.
const std::vector<Step> &script();

} // namespace doduvadiv::Demo
