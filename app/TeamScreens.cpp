/*
 * Registers the team page with MainView, and gives TeamView factories for the invite sheet and the
 * shared recap page, so nothing is built until one is called.
 */
#include "TeamScreens.h"

#include "screens/sharing/SharedRecapView.h"
#include "screens/teamsettings/InviteTeamSheet.h"
#include "screens/team/TeamView.h"
#include "window/MainView.h"

namespace doduvadiv::app {

void registerTeamScreens() {
    // A new page each time the section shows: nothing of the last visit stays.
    MainView::registerScreen(MainNavigation::Section::Team,
                             [](AppModel &model, MainNavigation &nav, QWidget *parent) -> QWidget * {
                                 return new TeamView(model, nav, parent);
                             });
    // Registered on the class, so it is not tied to one page, and pages come and go.
    TeamView::registerInviteSheet([](AppModel &model, MainNavigation &nav, QWidget *parent) -> QDialog * {
        return new InviteTeamSheet(model, nav, parent);
    });
    // The shareID comes with each call, so one factory serves different recaps.
    TeamView::registerSharedRecapPage([](AppModel &model, const QString &shareID, QWidget *parent) -> QWidget * {
        return new SharedRecapView(model, shareID, parent);
    });
}

} // namespace doduvadiv::app
