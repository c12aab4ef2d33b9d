#include "learning/GettingStarted.h"

#include <iterator>

namespace doduvadiv::GettingStarted {

QString rawValue(Step step) {
    switch (step) {
    case Step::Sample:
        return QStringLiteral("sample");
    case Step::Calendar:
        return QStringLiteral("calendar");
    case Step::Record:
        return QStringLiteral("record");
    case Step::Ask:
        return QStringLiteral("ask");
    case Step::Recipe:
        return QStringLiteral("recipe");
    case Step::Org:
        return QStringLiteral("org");
    case Step::Team:
        return QStringLiteral("team");
    case Step::Sources:
        break;
    }
    return QStringLiteral("sources");
}

std::optional<Step> stepFrom(const QString &raw) {
    for (Step s : allSteps)
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

bool Progress::isDone(Step step) const {
    switch (step) {
    case Step::Sample:
        return openedSample;
    case Step::Calendar:
        return calendarConnected;
    case Step::Record:
        return recordedMeeting;
    case Step::Ask:
        return askedQuestion;
    case Step::Recipe:
        return ranRecipe;
    case Step::Org:
        return importedOrgChart;
    case Step::Team:
        return inTeam;
    case Step::Sources:
        break;
    }
    return connectedSource;
}

int Progress::doneCount() const {
    int n = 0;
    for (Step s : allSteps)
        n += isDone(s);
    return n;
}

std::optional<Step> Progress::next() const {
    for (Step s : allSteps)
        if (!isDone(s))
            return s;
    return std::nullopt;
}

} // namespace doduvadiv::GettingStarted
