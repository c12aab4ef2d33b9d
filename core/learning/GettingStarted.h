#pragma once

#include <QString>
#include <iterator>
#include <optional>

// The eight first steps a new user is led through and which of them are
// done. The progress is derived from the app's state each time, never stored.
// Plain values, any thread.
namespace doduvadiv::GettingStarted {

enum class Step { Sample, Calendar, Record, Ask, Recipe, Org, Team, Sources };
// In checklist order.
inline constexpr Step allSteps[] = {Step::Sample, Step::Calendar, Step::Record, Step::Ask,
                                    Step::Recipe, Step::Org,      Step::Team,   Step::Sources};
// The step's identity and the name of its "firstRun." setting: "sample", "calendar"…
QString rawValue(Step step);
// Exact, case-sensitive; absent for any other text.
std::optional<Step> stepFrom(const QString &raw);
// The checklist row's texts: its title, what it brings, its button's word.
QString title(Step step);
QString detail(Step step);
QString action(Step step);

struct Progress {
    bool openedSample = false;
    bool calendarConnected = false;
    bool recordedMeeting = false;
    bool askedQuestion = false;
    bool ranRecipe = false;
    bool importedOrgChart = false;
    bool inTeam = false;
    bool connectedSource = false;

    bool isDone(Step step) const;
    int doneCount() const;
    bool isComplete() const { return doneCount() == int(std::size(allSteps)); }
    // The first step not done; absent when all are.
    std::optional<Step> next() const;
    bool operator==(const Progress &) const = default;
};

} // namespace doduvadiv::GettingStarted
