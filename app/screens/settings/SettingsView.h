#pragma once

#include "widgets/ScreenTable.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QScrollArea;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The settings screen's tabs, in the tab bar's order; the selected one is
// kept in "settingsTab" as its raw value.
enum class SettingsTab { General, Team, AI, Meetings, Vocabulary, About };

namespace SettingsTabs {
QList<SettingsTab> all();
QString rawValue(SettingsTab tab);
// The exact, case-sensitive raw value; no tab for any other text.
std::optional<SettingsTab> fromRaw(const QString &raw);
QString title(SettingsTab tab);
QString symbol(SettingsTab tab);
} // namespace SettingsTabs

// The screen of the main window's section "settings" ("Profile & Settings"):
// a row of tabs, a line, and under it the grouped form of the selected tab,
// which alone scrolls. The frame keeps the selected tab (the user default)
// and whether local notifications are allowed, checked when shown and each
// time the application becomes active. A tab's form is built afresh each
// time the tab is chosen. Main thread.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Profile & Settings");
    static inline const QString pillFooter = QStringLiteral(
        "How the hints panel looks when you minimize it during a call. Drag it anywhere; click it to open the panel "
        "again.");
    // The keyring item whose presence opens the About tab's "Admin" section.
    static inline const QString adminItem = QStringLiteral("vcohe-lpddt-gfx");

    // The tabs the bar offers.
    static QList<SettingsTab> offeredTabs();
    // The tab a stored raw value opens: General for junk or a tab not offered.
    static SettingsTab tabFor(const QString &raw);
    // The "Admin" section shows only outside demo mode with the item present.
    // This is a convenience gate, not an access check: whoever can write the
    // keyring can open it.
    static bool showsAdmin(bool demo, bool hasAdminItem);

    // The panel's controls, team settings, the sign-in and the provider
    // picker come from `screens` (screens include neither the panel nor
    // each other).
    SettingsView(AppModel &model, const ScreenTable &screens, QWidget *parent = nullptr);

    AppModel &model() const { return *m_model; }
    const ScreenTable &screens() const { return m_screens; }
    SettingsTab tab() const { return m_tab; }
    // Selects a tab as a click on it does: stores it and builds its form.
    void setTab(SettingsTab tab);
    QAbstractButton *tabButton(SettingsTab tab) const;
    // The selected tab's form.
    QWidget *form() const { return m_form; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // True: allowed; false: refused; absent: not known.
    std::optional<bool> notificationsAllowed() const { return m_notificationsAllowed; }
    void setNotificationsAllowed(std::optional<bool> allowed);
    // Asks the model again and stores the answer.
    QCoro::Task<void> refreshNotifications();
    // Whether the About tab's "Admin" section shows: false until the keyring,
    // read once off the main thread, has answered (the open tab then follows).
    bool adminAllowed() const { return m_admin.value_or(false); }

Q_SIGNALS:
    void tabChanged();
    void notificationsAllowedChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The one place a tab's form is made.
    QWidget *makeTabBody(SettingsTab tab);
    void rebuildForm();
    QCoro::Task<void> readAdmin();

    QPointer<AppModel> m_model;
    const ScreenTable &m_screens;
    SettingsTab m_tab = SettingsTab::General;
    std::optional<bool> m_notificationsAllowed;
    std::optional<bool> m_admin;
    QButtonGroup *m_tabs = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_form;
};

} // namespace doduvadiv::app
