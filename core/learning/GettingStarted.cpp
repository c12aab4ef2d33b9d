/*
 * Gives each first step its stored name and checklist texts, and works out progress from eight
 * flags. The name lookup, the count and the search for the next step walk the same step list from
 * the header, so its order decides which step is offered first. The texts sit in a table indexed
 * by the step's numeric value, so the enum, that list and the table have to keep one order.
 */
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
        // Leaves the switch for the return below it, so every path yields a name; a value outside
        // the enum would also come out as "sources".
        break;
    }
    return QStringLiteral("sources");
}

// Inverts rawValue by trying it on each step, so the names are spelled in one place and the two
// directions cannot drift apart.
std::optional<Step> stepFrom(const QString &raw) {
    for (Step s : allSteps)
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

namespace {
struct Texts {
    const char *title;
    const char *detail;
    const char *action;
};
// In step order.
constexpr Texts texts[] = {
    {"Open the sample meeting",
     "A made-up standup with its recap, action items and jargon explained, so you can see what you'll get after "
     "each call.",
     "Open"},
    {"Connect your calendar",
     "See what's coming up, get a brief before each meeting, and have meetings named and filed for you.", "Connect"},
    {"Record your first meeting",
     "Doduvadiv starts by itself when a Zoom, Meet or Teams call begins. Or click Listen to try it now.", "Listen"},
    {"Ask Doduvadiv a question",
     "Ask anything across your meetings. Start with the sample: what was decided, and who owns what?", "Ask"},
    {"Run a recipe", "Saved prompts like Recap my week or Prep for my next customer call, one click each.", "Browse"},
    {"Import your org chart",
     "Add a CSV of who reports to whom, so names, roles and teams show up in your meetings.", "Import"},
    {"Create or join a team",
     "Share recaps, terms and guides with your teammates. Skip this if you work on your own.", "Set Up"},
    {"Connect a work tool",
     "Connect Slack, Notion, Jira or another tool, so explanations use your company's own docs.", "Connect"},
};
// No bounds check here: Step::Ask has value 3 and picks the fourth row, so a new step needs its
// row at the same position.
const Texts &textsOf(Step step) { return texts[int(step)]; }
} // namespace

QString title(Step step) { return QString::fromUtf8(textsOf(step).title); }
QString detail(Step step) { return QString::fromUtf8(textsOf(step).detail); }
QString action(Step step) { return QString::fromUtf8(textsOf(step).action); }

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
    // A done flag adds 1 and an open one 0.
    for (Step s : allSteps)
        n += isDone(s);
    return n;
}

// Later steps may be finished first: with Sample and Record done, this still gives Calendar.
std::optional<Step> Progress::next() const {
    for (Step s : allSteps)
        if (!isDone(s))
            return s;
    return std::nullopt;
}

} // namespace doduvadiv::GettingStarted
