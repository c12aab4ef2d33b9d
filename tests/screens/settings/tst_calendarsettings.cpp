// The calendar settings screen, offscreen, on the desktop's real calendar
// service with the test fixture.
#include "support/TestMain.h"
#include "support/ModelDoubles.h"
#include "screens/settings/CalendarSettings.h"

#include "EdsCalendarStore.h"
#include "base/Settings.h"
#include "host/AppHost.h"
#include "support/AppModelRig.h"
#include "support/CalendarSandbox.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace doduvadiv;
using app::CalendarSettings;

namespace {
// Tests the calendar settings screen with a real calendar service, from the rows it shows to the
// settings it writes and the meetings that are left after a refresh. One service and one app model
// are made in initTestCase and shared, so a test first resets the settings it depends on and then
// makes its own view. The rows exist only once the view has loaded, which is why showAndLoad comes
// before any search for them. The whole class runs inside the calendar sandbox, started by the
// function at the end.
QStringList titles(const std::vector<UpcomingMeeting> &meetings) {
    QStringList out;
    for (const UpcomingMeeting &m : meetings)
        out.append(m.title);
    return out;
}
// Finds the first button below `row` with exactly this text, or null. Under an account that is the
// first one in the tree, so pass the direct parent to get the other half of one particular pair.
QPushButton *choice(QWidget *row, const QString &text) {
    for (QPushButton *b : row->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

class TestCalendarSettings : public QObject {
    Q_OBJECT
    test::AppModelRig rig;
    std::shared_ptr<CalendarService> calendar;
    std::unique_ptr<AppModel> model;

    // Shows the view and returns once it has reported a load. The spy must exist before show(), or
    // a load that finishes inside it would go unseen.
    void showAndLoad(CalendarSettings &view) {
        QSignalSpy loaded(&view, &CalendarSettings::reloaded);
        view.resize(640, 420);
        view.show();
        // Already granted, the read can finish inside show().
        QVERIFY(!loaded.isEmpty() || loaded.wait(20000));
    }

private Q_SLOTS:
    void initTestCase() {
        // Two workspaces with different addresses: the tests expect rows for ann's account and
        // none for bob's.
        calendar = std::make_shared<CalendarService>(CalendarService::Services{
            .store = std::make_shared<EdsCalendarStore>(),
            .clock = {},
            .workspaces = [] { return std::vector<UpcomingMeeting::WorkspaceAddress>{{"", "ann@corp.test"}, {"0123456789abcdef", "bob@other.test"}}; },
            .activeWorkspace = [] { return QString(); },
        });
        AppServices services = rig.services();
        services.clock = {}; // the calendar's events are real-time
        // The same service object goes to the model, so the screen and the list of meetings read
        // the same calendars.
        services.calendar = calendar;
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
        test::started(*model);
    }

    void accountsCountsAndHiding() {
        // The model is shared between the tests, and the count below must start with nothing
        // hidden: "3 of 3".
        Settings::remove("hiddenCalendars");
        CalendarSettings view(model.get());
        showAndLoad(view);
        QWidget *ann = view.findChild<QWidget *>("account:ann@corp.test");
        QVERIFY(ann);
        QVERIFY(!view.findChild<QWidget *>("account:bob@other.test")); // another workspace's account
        QVERIFY(!view.findChild<QLabel *>("accessHint")->isVisible());
        QCOMPARE(ann->findChild<QLabel *>("count")->text(), QString("3 of 3"));
        // Collapsed at first; opening shows the calendars by title.
        QCheckBox *planning = ann->findChild<QCheckBox *>("show:ann-planning");
        // The box already exists while the account is collapsed, so it can be found but isn't
        // visible.
        QVERIFY(!planning->isVisible());
        ann->findChild<QToolButton *>("disclosure")->click();
        QVERIFY(planning->isVisible());

        // The first refresh shows Planning; hiding it writes the sorted key and forces a refresh.
        model->calendar()->refreshUpcoming(true);
        // The refresh runs as a task; the titles are read only after it has finished.
        QCoro::waitFor(model->calendar()->refreshTask().wait());
        QVERIFY(titles(model->calendar()->upcomingAhead()).contains("Weekly sync")); // the whole window: up-next depends on the hour
        QVERIFY(titles(model->calendar()->upcomingAhead()).contains("Planning"));
        // Hides Team first and lets that refresh finish, so that the one seen after the next click
        // must have been started by that click.
        ann->findChild<QCheckBox *>("show:ann-team")->click();
        QCoro::waitFor(model->calendar()->refreshTask().wait());
        planning->click();
        // Team was hidden before Planning but stands second here: the list is stored sorted, not
        // in the order of the clicks.
        QCOMPARE(Settings::stringList("hiddenCalendars"), (QStringList{"ann-planning", "ann-team"}));
        QCOMPARE(ann->findChild<QLabel *>("count")->text(), QString("1 of 3"));
        QVERIFY(!model->calendar()->refreshTask().isDone()); // forced, although the last one just finished
        QCoro::waitFor(model->calendar()->refreshTask().wait());
        QVERIFY(!titles(model->calendar()->upcomingAhead()).contains("Planning"));
        // A second click shows Team again. Only Planning stays hidden, which makes 2 of 3.
        ann->findChild<QCheckBox *>("show:ann-team")->click();
        QCOMPARE(ann->findChild<QLabel *>("count")->text(), QString("2 of 3"));
        QCoro::waitFor(model->calendar()->refreshTask().wait());
        QVERIFY(!test::saveShot(&view, "calendar-settings").isEmpty());
    }

    void workOrPersonal() {
        // Clears the choices, so the kinds below start from the account's guess and not from
        // entries left in the shared model.
        model->settings()->setCalendarKinds({});
        CalendarSettings view(model.get());
        showAndLoad(view);
        QWidget *ann = view.findChild<QWidget *>("account:ann@corp.test");
        ann->findChild<QToolButton *>("disclosure")->click();
        // No entry: the account's guess (a company address is work).
        QCheckBox *work = ann->findChild<QCheckBox *>("show:ann-work");
        QWidget *workRow = work->parentWidget();
        const auto rowControls = workRow->findChildren<QButtonGroup *>();
        Q_UNUSED(rowControls);
        const auto &account = view.accounts();
        const auto it = std::find_if(account.begin(), account.end(), [](const auto &a) { return a.account == "ann@corp.test"; });
        QVERIFY(it != account.end());
        const CalendarService::Calendar &workCalendar = it->calendars.back(); // Work, by title
        QCOMPARE(workCalendar.id, QString("ann-work"));
        QVERIFY(view.kind(workCalendar, "ann@corp.test"));
        // Personal for one calendar: an entry false; the header stays Work (two of three).
        view.setKind(workCalendar, false);
        // The fallback is true, so a missing entry would fail here; only a stored false passes.
        QCOMPARE(model->settings()->calendarKinds().value("ann-work", true), false);
        QVERIFY(view.accountKind("ann@corp.test", it->calendars));
        // The header's Personal writes false for every calendar of the account.
        QList<QPushButton *> personal;
        for (QPushButton *b : ann->findChildren<QPushButton *>())
            if (b->text() == "Personal")
                personal.append(b);
        QVERIFY(personal.size() == 4); // the header and three calendars
        // findChildren lists a parent's children in order, going down into each before the next.
        // The first match is therefore the header's button as long as the header is built before
        // the calendar rows.
        personal.front()->click();
        const QHash<QString, bool> kinds = model->settings()->calendarKinds();
        // The whole table is compared, so an entry for anything but these three calendars would
        // fail too.
        QCOMPARE(kinds, (QHash<QString, bool>{{"ann-work", false}, {"ann-team", false}, {"ann-planning", false}}));
        // The rows have to follow the header: all four Personal buttons are now checked.
        for (QPushButton *b : personal)
            QVERIFY(b->isChecked());
        // The chosen half is drawn in the accent colour, the other is not.
        QPushButton *chosen = personal.front();
        QPushButton *other = choice(chosen->parentWidget(), "Work");
        const QColor accent = chosen->palette().color(QPalette::Highlight);
        // The button is drawn into an image and one pixel is read, 4 in from the left edge at half
        // height, where the fill is expected rather than the text.
        QCOMPARE(chosen->grab().toImage().pixelColor(4, chosen->height() / 2), accent);
        QVERIFY(other->grab().toImage().pixelColor(4, other->height() / 2) != accent);
        QVERIFY(!view.accountKind("ann@corp.test", it->calendars));
        // Two work, two personal reads as Work.
        std::vector<CalendarService::Calendar> four = it->calendars;
        four.push_back({.id = "extra", .title = "Extra", .account = "ann@corp.test", .colour = {}, .email = {}});
        // All three real calendars are personal by now. Making the first and the added one work
        // leaves two against two, and the tie goes to Work.
        view.setKind(four[0], true);
        view.setKind(four[3], true);
        QVERIFY(view.accountKind("ann@corp.test", four));
        QVERIFY(choice(ann, "Work"));
        QVERIFY(!test::saveShot(&view, "calendar-settings-kinds").isEmpty());
    }

    void withoutTheServiceOnlyTheHint() {
        AppServices services = rig.services();
        // A service made without a store, on a model of its own, so the shared model keeps its
        // calendars.
        services.calendar = std::make_shared<CalendarService>(); // nothing answers
        AppModel bare(AppPaths::dataFolder(std::nullopt), services);
        CalendarSettings view(&bare);
        // The view must report a load even when no calendars can be read; otherwise this would
        // wait out its 20 seconds and fail.
        showAndLoad(view);
        QVERIFY(view.accounts().empty());
        QVERIFY(view.findChild<QLabel *>("accessHint")->isVisible());
        QVERIFY(view.findChildren<QCheckBox *>().isEmpty());
        QStringList texts;
        for (QLabel *l : view.findChildren<QLabel *>())
            if (l->isVisible())
                texts.append(l->text());
        // Hidden labels were skipped above, and the list is compared whole and in order: one more
        // visible text, or one out of place, fails.
        QCOMPARE(texts, (QStringList{CalendarSettings::accessHint, CalendarSettings::kindCaption, CalendarSettings::sourceCaption}));
        QVERIFY(!test::saveShot(&view, "calendar-settings-no-service").isEmpty());
    }
};

// The sandbox gets the application and test classes as types and runs them itself, so this test is
// registered as a function and not through DODUVADIV_TEST_MAIN.
int runCalendarsettings(int argc, char **argv) {
    return test::runInCalendarSandbox<QApplication, TestCalendarSettings>(argc, argv);
}

DODUVADIV_TEST_FUNCTION(runCalendarsettings)

#include "tst_calendarsettings.moc"
