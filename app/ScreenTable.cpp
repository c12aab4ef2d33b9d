/*
 * Binds the slots of ScreenTable to the concrete views that fill them, so a view holding the table
 * can have another one made without naming its class. build() fills the slots with lambdas that
 * capture nothing, and desktop() runs it once and hands out the same const table from then on. No
 * view is made until a caller invokes a slot. Factories that name their table parameter pass it on
 * to the view, so views made further down draw on the same slots.
 */
#include "widgets/ScreenTable.h"

#include "canvas/CanvasView.h"
#include "panel/AnswerModeToggle.h"
#include "panel/PillStylePicker.h"
#include "screens/accounts/AccountsView.h"
#include "screens/artifacts/ArchiveView.h"
#include "screens/ask/ChatView.h"
#include "screens/briefings/BriefingSheet.h"
#include "screens/review/CoachingList.h"
#include "screens/glossary/GlossaryView.h"
#include "screens/guides/GuidesSection.h"
#include "screens/home/HomeView.h"
#include "screens/meetings/MeetingDetailView.h"
#include "screens/meetings/MeetingsView.h"
#include "screens/people/PeopleView.h"
#include "screens/prep/QuizView.h"
#include "screens/recipes/RecipesView.h"
#include "screens/settings/SettingsView.h"
#include "screens/setup/AIProviderPicker.h"
#include "screens/sharing/ShareRecapSheet.h"
#include "screens/sharing/SharedRecapView.h"
#include "screens/signin/AccountSignIn.h"
#include "screens/signin/SignInSplash.h"
#include "screens/sources/MCPSourcesView.h"
#include "screens/sources/SourcesView.h"
#include "screens/spaces/SpaceSwitcher.h"
#include "screens/tasks/TasksView.h"
#include "screens/team/TeamView.h"
#include "screens/teamsettings/InviteTeamSheet.h"
#include "screens/teamsettings/TeamSettings.h"

#include "model/AppModel.h"
#include "model/glossary/GlossaryEntries.h"

namespace doduvadiv::app {

namespace {

// Choosing a view and making it are separate steps: the entry for Section::Tasks holds a function,
// and only calling that with a table, model, navigation and parent yields a TasksView.
ScreenTable build() {
    using Section = ScreenTable::Section;
    ScreenTable t;
    // Each section's page is new each time it shows: searches, filters, open
    // sheets and what was typed there do not outlive it (the conversation in
    // Ask and the meetings' list are the model's).
    t.sections = {
        {Section::Home,
         [](const ScreenTable &s, AppModel &m, MainNavigation &n, QWidget *p) -> QWidget * {
             return new HomeView(m, n, s, p);
         }},
        {Section::Meetings,
         [](const ScreenTable &s, AppModel &m, MainNavigation &n, QWidget *p) -> QWidget * {
             return new MeetingsView(m, n, s, p);
         }},
        {Section::Tasks,
         [](const ScreenTable &, AppModel &m, MainNavigation &n, QWidget *p) -> QWidget * {
             // The section factories share one signature so that they fit one container; an
             // unnamed parameter marks something this page's constructor does not take.
             return new TasksView(m, n, p);
         }},
        {Section::Glossary,
         [](const ScreenTable &, AppModel &m, MainNavigation &n, QWidget *p) -> QWidget * {
             return new GlossaryView(m, n, p);
         }},
        // On the glossary of the selected space.
        {Section::Prep,
         [](const ScreenTable &s, AppModel &m, MainNavigation &n, QWidget *p) -> QWidget * {
             // The entries come first because the page's constructor takes them. n.space() is read
             // at this moment, so they are made for the space selected when the page is built, and
             // the pointer is handed to QuizView without being kept here.
             auto *entries = new GlossaryEntries({m.meetings(), m.data(), m.workspaceItems()}, n.space());
             return new QuizView(m, entries, n, s, p);
         }},
        {Section::People,
         [](const ScreenTable &, AppModel &m, MainNavigation &n, QWidget *p) -> QWidget * {
             return new PeopleView(m, n, p);
         }},
        {Section::Ask,
         [](const ScreenTable &, AppModel &m, MainNavigation &n, QWidget *p) -> QWidget * {
             return new ChatView(m, n, p);
         }},
        {Section::Recipes,
         [](const ScreenTable &, AppModel &m, MainNavigation &, QWidget *p) -> QWidget * {
             // Navigation is left out as well as the table: this page is given the model and a
             // parent, nothing else.
             return new RecipesView(m, p);
         }},
        {Section::Customers,
         [](const ScreenTable &, AppModel &m, MainNavigation &, QWidget *p) -> QWidget * {
             return new AccountsView(m, p);
         }},
        {Section::Team,
         [](const ScreenTable &s, AppModel &m, MainNavigation &n, QWidget *p) -> QWidget * {
             return new TeamView(m, n, s, p);
         }},
        // Starts with no search and selects what the model asks for, or the newest artifact.
        {Section::Archive,
         [](const ScreenTable &s, AppModel &m, MainNavigation &n, QWidget *p) -> QWidget * {
             return new ArchiveView(m, n, s, p);
         }},
        {Section::Sources,
         [](const ScreenTable &, AppModel &m, MainNavigation &, QWidget *p) -> QWidget * {
             return new SourcesView(m, p);
         }},
        {Section::Settings,
         [](const ScreenTable &s, AppModel &m, MainNavigation &, QWidget *p) -> QWidget * {
             // Passing the table puts slots such as pillStylePicker and answerModeToggle, filled
             // further down, within reach of the settings page.
             return new SettingsView(m, s, p);
         }},
    };
    // Kept apart from the sections because it needs an id: each call makes a new page for the
    // meeting it names.
    t.meetingPage = [](const ScreenTable &s, AppModel &m, MainNavigation &n, const QString &id,
                       QWidget *p) -> QWidget * { return new MeetingDetailView(m, n, id, s, p); };
    // Needs neither table nor navigation, so it can be made where only the model is at hand.
    t.signInSplash = [](AppModel &m, QWidget *p) -> QWidget * { return new SignInSplash(m, p); };
    t.spaceSwitcher = [](const ScreenTable &, AppModel &m, MainNavigation &n, QWidget *p) -> QWidget * {
        return new SpaceSwitcher(m, n, p);
    };

    t.sharedRecapPage = [](AppModel &m, const QString &shareID, QWidget *p) -> QWidget * {
        return new SharedRecapView(m, shareID, p);
    };
    // Typed as QDialog, unlike the page slots, so the caller can open the result as a dialog
    // without a cast.
    t.inviteSheet = [](AppModel &m, MainNavigation &n, QWidget *p) -> QDialog * { return new InviteTeamSheet(m, n, p); };
    t.guidesSection = [](AppModel &m, QWidget *p) -> QWidget * { return new GuidesSection(m, p); };
    t.teamSettings = [](const ScreenTable &s, AppModel &m, QWidget *p) -> QWidget * {
        return new TeamSettings(m, s, p);
    };

    // The callback arrives by value, so this call owns its copy and can move it into the picker
    // instead of copying it again.
    t.pillStylePicker = [](std::function<void()> onChange, QWidget *p) -> QWidget * {
        return new PillStylePicker(std::move(onChange), p);
    };
    // This constructor takes the model by address, so the model has to outlive any use the toggle
    // makes of that pointer.
    t.answerModeToggle = [](AppModel &m, QWidget *p) -> QWidget * { return new AnswerModeToggle(&m, p); };
    // Canvas pages run in the web engine, which the screens reach only through this.
    t.canvasPane = [](AppModel &m, QWidget *p) -> CanvasPane * { return new CanvasView(m.sharedLog(), p); };

    // Returns nothing: the sheet is tracked in the caller's own QPointer, lent by reference, which
    // Qt sets to null when the dialog it holds is destroyed.
    t.followBriefings = [](AppModel &m, QPointer<QDialog> &sheet, QWidget *host, bool here) {
        BriefingSheet::follow(m, sheet, host, here);
    };
    // Also returns nothing, so the caller gets no pointer to whatever present() puts up.
    t.shareRecap = [](const ScreenTable &s, AppModel &m, const MeetingRecord &meeting, QWidget *p) {
        ShareRecapSheet::present(m, meeting, s, p);
    };
    // The record comes by reference and must stay valid at least until the list is constructed.
    t.coachingList = [](AppModel &m, const MeetingRecord &meeting, QWidget *p) -> QWidget * {
        return new CoachingList(m, meeting, p);
    };
    t.accountSignIn = [](AppModel &m, QWidget *p) -> QWidget * { return new AccountSignIn(m, p); };
    t.aiProviderPicker = [](const ScreenTable &s, AppModel &m, QWidget *p) -> QWidget * {
        return new AIProviderPicker(m, s, p);
    };
    // One class serves both layouts; the caller picks with the compact flag at construction.
    t.mcpSources = [](AppModel &m, bool compact, QWidget *p) -> QWidget * { return new MCPSourcesView(m, compact, p); };
    return t;
}

} // namespace

const ScreenTable &ScreenTable::desktop() {
    // Built on the first call, and by one thread only even if several arrive together. It then
    // lives until the process's statics are destroyed, so views may hold the reference without
    // owning the table.
    static const ScreenTable table = build();
    return table;
}

} // namespace doduvadiv::app
