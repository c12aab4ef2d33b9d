#pragma once

#include "model/navigation/MainNavigation.h"

#include <QString>
#include <functional>
#include <optional>

namespace doduvadiv {

// The windows the model asks to show. The panel and shell screens implement
// them; tests record the calls. All calls come on the main thread.

// The in-call panel (or the pill when the user minimised it).
class PanelPresenter {
public:
    virtual ~PanelPresenter() = default;
    // Cancels a pending delayed hide and shows the panel.
    virtual void show() = 0;
    // Hides the panel after the given seconds unless show() comes first; 0 hides at once.
    virtual void hide(double afterSeconds) = 0;
    // Gives an open pill the size and look of the style now stored in
    // "pillStyle" at once; nothing when no pill window exists.
    virtual void restyle() {}
};

class MainWindowPresenter {
public:
    virtual ~MainWindowPresenter() = default;
    // Shows the main window, opening the given meeting when one is given.
    virtual void show(const std::optional<QString> &meetingID) = 0;
    // Shows the main window on the prep section, no meeting opened.
    virtual void showPrep() { show(std::nullopt); }
    // Shows the main window on the People section, no meeting opened.
    virtual void showPeople() { show(std::nullopt); }
    // Switches the window to the artifacts section (the artifact shown is
    // the model's archive focus); the window is not brought forward.
    virtual void showArchive() {}
    // Switches the window to a section, no meeting opened; the window is not
    // brought forward (the user is in it).
    virtual void showSection(MainNavigation::Section section) { (void)section; }
    // Profile & Settings on the Meetings tab, at its calendars.
    virtual void showCalendarSettings() {}
    // The space the window filters every page by; none for all spaces.
    virtual std::optional<QString> selectedSpace() const { return std::nullopt; }
    // Calls `then` once the window has drawn what it shows now (the turn after
    // its next paint); at once when no window is on screen.
    virtual void afterNextPaint(std::function<void()> then) { then(); }
};

class SetupWindowPresenter {
public:
    virtual ~SetupWindowPresenter() = default;
    // Shows the first-run setup; fromStart false opens where the user left off.
    virtual void show(bool fromStart) = 0;
    // The same, not from its first step, when a call was detected: the window
    // comes up without taking the keyboard from what the user is typing in.
    virtual void showWithoutActivating() { show(false); }
    // Closes the setup window when it is open.
    virtual void close() = 0;
};

} // namespace doduvadiv
