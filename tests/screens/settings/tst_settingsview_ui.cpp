// The settings screen's frame, its General tab and the help section, offscreen
// on a real app model.
#include "support/TestMain.h"
#include "SettingsRig.h"

#include "screens/settings/GeneralTab.h"
#include "screens/settings/SupportSection.h"
#include "window/MainView.h"

#include "DesktopNotifications.h"
#include "base/Settings.h"
#include "model/settings/AppVersion.h"
#include "window/SidebarRow.h"
#include "records/ProfileStore.h"
#include "support/NotificationRig.h"
#include "widgets/ScreenTable.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_settingsview {

// Checks the settings screen around its tabs: which tab opens, what a click stores, how the
// General form saves, and how the view follows the notification permission and the admin item. The
// link between screens is the stored tab key: a view reads it while being built and writes it on a
// click, so tests set the key first and build the view after. Choosing another tab replaces the
// form, which makes earlier form pointers useless. Answers from the desktop and the keychain come
// later, so those tests poll for them.
QStringList tabTitles(const SettingsView &view) {
    QStringList titles;
    for (QAbstractButton *b : view.findChild<QWidget *>(QStringLiteral("tabBar"))->findChildren<QAbstractButton *>())
        titles << b->text();
    return titles;
}

class TestSettingsView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The stored raw value picks the tab; anything that names no offered tab opens
    // General, and opening writes nothing.
    void openingTab_data() {
        // The column is a QVariant so that a row can hold no value at all, or one of the wrong
        // type such as a list.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<SettingsTab>("shown");
        QTest::newRow("absent") << QVariant() << SettingsTab::General;
        QTest::newRow("general") << QVariant("general") << SettingsTab::General;
        QTest::newRow("ai") << QVariant("ai") << SettingsTab::AI;
        QTest::newRow("meetings") << QVariant("meetings") << SettingsTab::Meetings;
        QTest::newRow("vocabulary") << QVariant("vocabulary") << SettingsTab::Vocabulary;
        QTest::newRow("about") << QVariant("about") << SettingsTab::About;
        QTest::newRow("wrong case") << QVariant("General") << SettingsTab::General;
        QTest::newRow("wrong case 2") << QVariant("Vocabulary") << SettingsTab::General;
        QTest::newRow("empty") << QVariant("") << SettingsTab::General;
        QTest::newRow("padded") << QVariant(" meetings") << SettingsTab::General;
        QTest::newRow("emoji") << QVariant("🎛️") << SettingsTab::General;
        QTest::newRow("a list") << QVariant(QStringList{"meetings", "ai"}) << SettingsTab::General;
        QTest::newRow("team") << QVariant("team") << SettingsTab::Team;
    }
    void openingTab() {
        QFETCH(QVariant, stored);
        QFETCH(SettingsTab, shown);
        test::SettingsRig rig;
        // The absent row has to leave the key unset. Storing an invalid QVariant would be a write
        // of its own and not the same case.
        if (stored.isValid())
            Settings::setValue(AppSettings::settingsTabKey, stored);
        auto view = rig.view();
        QCOMPARE(view->tab(), shown);
        QVERIFY(view->tabButton(shown)->isChecked());
        QCOMPARE(view->form()->objectName(), "form:" + SettingsTabs::rawValue(shown));
        // Compared with the very value put in, so falling back to General must not replace an
        // unknown value such as " meetings" with "general".
        QCOMPARE(Settings::value(AppSettings::settingsTabKey), stored);
    }

    void rawValuesAreExact() {
        // Going to the raw value and back must return the same tab, or a stored choice would
        // reopen on another one.
        for (SettingsTab tab : SettingsTabs::all())
            QCOMPARE(SettingsTabs::fromRaw(SettingsTabs::rawValue(tab)), std::optional<SettingsTab>(tab));
        QCOMPARE(SettingsTabs::fromRaw("team"), std::optional<SettingsTab>(SettingsTab::Team));
        // The match is exact: a capital letter or a trailing space gives no tab, and it is left to
        // the view to fall back to General.
        QCOMPARE(SettingsTabs::fromRaw("Team"), std::optional<SettingsTab>());
        QCOMPARE(SettingsTabs::fromRaw("ai "), std::optional<SettingsTab>());
    }

    // A click stores the tab at once and builds its form afresh; the next
    // screen (after a restart) opens on it.
    void clickingATab() {
        test::SettingsRig rig;
        auto view = rig.view();
        view->show();
        QCOMPARE(tabTitles(*view), QStringList({"General", "Team", "AI & Memory", "Meetings", "Vocabulary", "About"}));
        QCOMPARE(view->windowTitle(), QStringLiteral("Profile & Settings"));
        QSignalSpy changed(view.get(), &SettingsView::tabChanged);

        auto *general = qobject_cast<GeneralTab *>(view->form());
        QVERIFY(general);
        // setText() is no keystroke, and the form saves what is typed by key, as aboutYou shows.
        // This text therefore lives in the field alone and must vanish with the form.
        general->roleField()->setText("typed, not stored");
        QTest::mouseClick(view->tabButton(SettingsTab::Vocabulary), Qt::LeftButton, {}, QPoint(3, 3)); // a corner counts
        QCOMPARE(view->tab(), SettingsTab::Vocabulary);
        QCOMPARE(Settings::value(AppSettings::settingsTabKey).toString(), QStringLiteral("vocabulary"));
        QVERIFY(view->tabButton(SettingsTab::Vocabulary)->isChecked());
        QVERIFY(!view->tabButton(SettingsTab::General)->isChecked());
        // The selection is also told to screen readers, and has to be cleared on the tab that
        // loses it.
        QCOMPARE(view->tabButton(SettingsTab::Vocabulary)->accessibleDescription(), QStringLiteral("selected"));
        QCOMPARE(view->tabButton(SettingsTab::General)->accessibleDescription(), QString());
        QCOMPARE(changed.size(), 1);

        // The selected tab again changes nothing.
        QWidget *form = view->form();
        QTest::mouseClick(view->tabButton(SettingsTab::Vocabulary), Qt::LeftButton);
        // A rebuilt form would be another object, so the same pointer shows that clicking the open
        // tab keeps the form and whatever has been typed in it.
        QCOMPARE(view->form(), form);
        QCOMPARE(changed.size(), 1);

        // Back on General the field shows the profile, not what was typed.
        QTest::mouseClick(view->tabButton(SettingsTab::General), Qt::LeftButton);
        QCOMPARE(qobject_cast<GeneralTab *>(view->form())->roleField()->text(), QString());

        QTest::mouseClick(view->tabButton(SettingsTab::Vocabulary), Qt::LeftButton);
        // Stands in for a restart: the old view is destroyed and the settings are flushed, so the
        // new view has only the stored key to go by.
        view.reset();
        Settings::sync();
        auto again = rig.view();
        QCOMPARE(again->tab(), SettingsTab::Vocabulary);
    }

    // The main window's settings section is this screen, on the tab another
    // screen wrote before showing it.
    void reachedFromTheSidebar() {
        test::SettingsRig rig;
        MainNavigation nav;
        MainView main(rig.model.get(), &nav, ScreenTable::desktop());
        main.resize(1100, 800);
        // Written before the click, because the click creates the settings view and the view reads
        // the key as it is built.
        Settings::setValue(AppSettings::settingsTabKey, QStringLiteral("meetings"));
        QTest::mouseClick(main.row(MainNavigation::Section::Settings), Qt::LeftButton);
        auto *view = qobject_cast<SettingsView *>(main.detail());
        QVERIFY(view);
        QCOMPARE(view->tab(), SettingsTab::Meetings);
    }

    // Name and role are saved with every keystroke, exactly as typed, and
    // follow changes made elsewhere.
    void aboutYou() {
        test::SettingsRig rig;
        auto view = rig.view();
        view->show();
        auto *tab = qobject_cast<GeneralTab *>(view->form());
        QCOMPARE(tab->roleField()->placeholderText(), QStringLiteral("e.g. QA engineer on the payments team"));
        QTest::keyClicks(tab->nameField(), QStringLiteral("  Zo"));
        // The ë is sent as an unknown key that carries its text, since a line edit inserts the
        // text of a key event whatever its code. This covers letters outside plain ASCII.
        QTest::sendKeyEvent(QTest::Click, tab->nameField(), Qt::Key_unknown, QStringLiteral("ë"), {});
        QTest::keyClicks(tab->nameField(), QStringLiteral("  "));
        // Return must neither trim the name nor change it: the two spaces at each end are expected
        // in the file.
        QTest::keyClick(tab->nameField(), Qt::Key_Return);
        // Reads the profile file itself and not the model, so the checks below show what has
        // reached the disk. There is no wait in between, so saving has to happen within the
        // keystroke.
        const ProfileStore store(rig.model->file(QStringLiteral("profile.json")));
        QCOMPARE(store.load().name, QStringLiteral("  Zoë  "));
        // Switching tabs at once keeps it.
        QTest::mouseClick(view->tabButton(SettingsTab::Meetings), Qt::LeftButton);
        QCOMPARE(rig.model->data()->profile().name, QStringLiteral("  Zoë  "));
        QTest::mouseClick(view->tabButton(SettingsTab::General), Qt::LeftButton);
        // Going back to General built a new form, so the pointer taken at the start no longer
        // refers to a live one.
        tab = qobject_cast<GeneralTab *>(view->form());
        QCOMPARE(tab->nameField()->text(), QStringLiteral("  Zoë  "));

        QTest::keyClicks(tab->roleField(), QStringLiteral("SRE"));
        QCOMPARE(store.load().role, QStringLiteral("SRE"));
        // Three presses remove the three letters of "SRE". The empty role must be saved as well,
        // or the file would keep the last letter.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(tab->roleField(), Qt::Key_Backspace);
        QCOMPARE(store.load().role, QString());

        // An edit made elsewhere (the setup's profile step) shows here.
        UserProfile profile = rig.model->data()->profile();
        profile.role = QStringLiteral("Platform lead");
        // This goes through the model and not the field, so the open form must be listening for
        // profile changes to show it.
        rig.model->data()->setProfile(profile);
        QCOMPARE(tab->roleField()->text(), QStringLiteral("Platform lead"));
    }

    // Pictures of every tab the bar offers, light and dark (tests/../ui-shots).
    void everyTabLightAndDark() {
        test::SettingsRig rig;
        // A filled profile gives the General tab's fields something to show in its picture.
        UserProfile profile = rig.model->data()->profile();
        profile.name = QStringLiteral("Zoë Adler");
        profile.role = QStringLiteral("Platform lead");
        rig.model->data()->setProfile(profile);
        for (SettingsTab tab : SettingsView::offeredTabs()) {
            // The key is set before each set of pictures because a view takes its tab from it when
            // it is built.
            Settings::setValue(AppSettings::settingsTabKey, SettingsTabs::rawValue(tab));
            rig.shots(QStringLiteral("settings-") + SettingsTabs::rawValue(tab));
        }
    }

    // "Run setup again" asks for the setup window from its first step and changes no setting.
    void runSetupAgain() {
        test::SettingsRig rig;
        // Setup is marked as done first, so that the comparison at the end would notice if running
        // it again cleared the mark.
        rig.model->settings()->setSetupComplete(true);
        const QVariantMap before = Settings::allValues();
        auto view = rig.view();
        view->show();
        // Building and showing the view may already have recorded calls. Clearing them lets the
        // test compare the whole list and so prove that the click makes exactly one.
        rig.rig.recorder->calls.clear();
        QTest::mouseClick(qobject_cast<GeneralTab *>(view->form())->runSetupButton(), Qt::LeftButton);
        QCOMPARE(rig.rig.recorder->calls, QStringList{"setup.show 1"});
        QCOMPARE(Settings::allValues(), before);
    }

    // Support: the chat channel, and a mail to the support address naming the
    // version and the system.
    void helpAndSupport() {
        test::SettingsRig rig;
        auto view = rig.view();
        view->show();
        auto *support = view->form()->findChild<SupportSection *>();
        QVERIFY(support);
        QCOMPARE(support->header()->text(), QStringLiteral("Help & support"));
        const QStringList texts = [&] {
            QStringList out;
            for (QLabel *l : support->findChildren<QLabel *>())
                out << l->text();
            return out;
        }();
        QVERIFY(texts.contains(QStringLiteral("support@doduvadiv.app. Your Doduvadiv version is filled in for you.")));
        QVERIFY(texts.contains(QStringLiteral("Ask on Slack")));

        QTest::mouseClick(support->slackButton(), Qt::LeftButton);
        QTest::mouseClick(support->emailButton(), Qt::LeftButton);
        // The rig collects the addresses in the order of the clicks, so the chat channel is at 0
        // and the mail at 1.
        QCOMPARE(rig.opened->size(), 2);
        QCOMPARE(rig.opened->at(0).scheme(), QStringLiteral("https"));
        const QUrl mail = rig.opened->at(1);
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QStringLiteral("support@doduvadiv.app"));
        // A subject with spaces is percent-encoded inside a mailto URL, so it is decoded in full
        // before the comparison with plain text.
        QCOMPARE(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded),
                 QStringLiteral("Doduvadiv feedback (%1, %2)").arg(AppVersion::shortVersion(), QSysInfo::prettyProductName()));
    }

    // The permission is checked when the screen shows and again whenever the
    // application becomes active, against the desktop's notification service.
    void notificationPermissionFollowsTheDesktop() {
        test::NotificationRig bus;
        if (!bus.startBus() || !bus.startDunst())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(bus.problem()));
        test::AppModelRig rig;
        AppServices services = rig.services();
        // Replaces the rig's notifier with the real one on the rig's own bus. It has to be in the
        // services before the model is built from them.
        services.notifier = std::make_shared<DesktopNotifications>(bus.bus());
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(model));
        SettingsView view(model, ScreenTable::desktop());
        QCOMPARE(view.notificationsAllowed(), std::optional<bool>()); // absent until checked
        view.show();
        // Showing the view only starts the check. The answer arrives through the event loop, so
        // the test polls for it.
        QTRY_COMPARE(view.notificationsAllowed(), std::optional<bool>(true));

        bus.stopDunst();
        QSignalSpy changed(&view, &SettingsView::notificationsAllowedChanged);
        // Offscreen no window system reports a change of state, so the application's signal is
        // emitted by hand.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        // Leaves time for a check that should not have started to show itself before the signals
        // are counted.
        QTest::qWait(50);
        QCOMPARE(changed.size(), 0); // only becoming active asks
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        // A service that has gone has not refused, so the value returns to absent and not to
        // false. The Meetings tab warns only on false. The limit is above the usual five seconds,
        // since the check has to find out that nobody answers.
        QTRY_COMPARE_WITH_TIMEOUT(view.notificationsAllowed(), std::optional<bool>(), 8000);
    }

    // The admin gate: the item's presence outside demo mode, read when asked.
    void adminGate_data() {
        // The section shows only when the item is there and demo mode is off, so one row in four
        // expects it. Demo mode wins even when the item exists.
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("item");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no item") << false << false << false;
        QTest::newRow("item") << false << true << true;
        QTest::newRow("demo with item") << true << true << false;
        QTest::newRow("demo without") << true << false << false;
    }
    void adminGate() {
        QFETCH(bool, demo);
        QFETCH(bool, item);
        QFETCH(bool, shown);
        // The bare rule is tried first and then the same case through a real model and keychain,
        // so a failure tells which of the two is wrong.
        QCOMPARE(SettingsView::showsAdmin(demo, item), shown);
        test::AppModelRig rig;
        AppServices services = rig.services();
        services.demo = demo;
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(model));
        if (item)
            QVERIFY(rig.env.keychain().set(QStringLiteral("anything"), SettingsView::adminItem));
        // Read off the main thread: the About tab open meanwhile is rebuilt with the section.
        AppSettings::setSettingsTab(SettingsTabs::rawValue(SettingsTab::About));
        SettingsView view(model, ScreenTable::desktop());
        // The keychain is read on another thread, so the answer may come after the view is built
        // and has to be polled for.
        QTRY_COMPARE(view.adminAllowed(), shown);
        // Rebuilding the form to add the section must leave the user on the tab that was open.
        QCOMPARE(view.tab(), SettingsTab::About);
        // Leaves no stored tab behind for the next row or a later test, whose view would otherwise
        // open on About.
        Settings::remove(AppSettings::settingsTabKey);
    }
};

} // namespace tst_settingsview

using tst_settingsview::TestSettingsView;
DODUVADIV_TEST_MAIN(TestSettingsView)
#include "tst_settingsview_ui.moc"
