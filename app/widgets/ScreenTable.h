#pragma once

#include "model/navigation/MainNavigation.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <map>

class QDialog;
class QWidget;

namespace doduvadiv {
class AppModel;
struct MeetingRecord;
} // namespace doduvadiv

namespace doduvadiv::app {

class CanvasPane;

// What the screens build of each other: each section's screen, and the
// sheets and views one screen shows from another (a screen folder never
// includes another's). The program's table (ScreenTable.cpp at app/'s root,
// where every screen is known) is handed to the views at construction; a
// view keeps a reference, so the table outlives them. A factory that builds
// a view which builds others in turn gets the table it was found in.
// Main thread.
struct ScreenTable {
    using Section = MainNavigation::Section;
    // A section's screen, or a control in the main view's frame.
    using Screen = std::function<QWidget *(const ScreenTable &screens, AppModel &model, MainNavigation &nav,
                                           QWidget *parent)>;
    // A view that needs only the model.
    using ModelView = std::function<QWidget *(AppModel &model, QWidget *parent)>;

    // Built afresh each time its section shows; a section without one shows
    // its title.
    std::map<Section, Screen> sections;
    // The page of one meeting: the last identifier of the meetings path.
    std::function<QWidget *(const ScreenTable &screens, AppModel &model, MainNavigation &nav,
                            const QString &meetingID, QWidget *parent)>
        meetingPage;
    // The sign-in splash that lies over the whole main view.
    ModelView signInSplash;
    // Fills the sidebar's space-switcher slot.
    Screen spaceSwitcher;

    // The Team page's pushed page of one shared recap.
    std::function<QWidget *(AppModel &model, const QString &shareID, QWidget *parent)> sharedRecapPage;
    // The Team page's invite sheet.
    std::function<QDialog *(AppModel &model, MainNavigation &nav, QWidget *parent)> inviteSheet;
    // The team's guides, a section of the Team page.
    ModelView guidesSection;
    // Team settings, a tab of Settings.
    std::function<QWidget *(const ScreenTable &screens, AppModel &model, QWidget *parent)> teamSettings;

    // The panel's controls that Settings and setup show.
    std::function<QWidget *(std::function<void()> onChange, QWidget *parent)> pillStylePicker;
    ModelView answerModeToggle;
    // A canvas artifact's live page (the web engine's; no screen reaches it).
    std::function<CanvasPane *(AppModel &model, QWidget *parent)> canvasPane;

    // Keeps a page's `sheet` in step with the briefing the model asks to
    // show: opens it window-modal over `host` while `here`, closes it otherwise.
    std::function<void(AppModel &model, QPointer<QDialog> &sheet, QWidget *host, bool here)> followBriefings;
    // Opens the share sheet of a meeting's recap over `parent`.
    std::function<void(const ScreenTable &screens, AppModel &model, const MeetingRecord &meeting, QWidget *parent)>
        shareRecap;
    // A meeting's answer coaching, a tab of its page.
    std::function<QWidget *(AppModel &model, const MeetingRecord &meeting, QWidget *parent)> coachingList;
    // The account's sign-in (or, signed in, its details).
    ModelView accountSignIn;
    // The choice of AI provider, its key and its models.
    std::function<QWidget *(const ScreenTable &screens, AppModel &model, QWidget *parent)> aiProviderPicker;
    // The MCP servers with the catalogue; `compact` in setup.
    std::function<QWidget *(AppModel &model, bool compact, QWidget *parent)> mcpSources;

    // The program's table.
    static const ScreenTable &desktop();
};

} // namespace doduvadiv::app
