/*
 * Checks that an AppHost builds its AppModel through the factory it is given, and that changing
 * workspace swaps model, settings, keychain and folder together. The switching tests go through
 * HostRig, whose callbacks supply recorded services and note which model handed over to which. The
 * remaining tests wire a host by hand, because they look inside the factory, watch the calendar
 * store being let go, or need a live meeting. Results are read back from Settings and from files
 * under the TestEnv, so the environment has to be there before the host and outlive it.
 */
#include "support/TestMain.h"
#include "host/AppHost.h"
#include "model/workspace/LocalWorkspaces.h"
#include "model/workspace/PropertyList.h"

#include "model/workspace/AccountSession.h"
#include "model/team/TeamInbox.h"

#include "support/MemoryCalendarStore.h"
#include "support/ShellRig.h"
#include "records/Keychain.h"
#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace {
// Accepted as a workspace identifier, unlike "../x" below. The same text turns up in the folder
// path, in the keychain service name and under the active key.
const QString idA = QStringLiteral("0123456789abcdef");

// A calendar store that says when it is let go (the desktop's turns the event loop then).
struct ReleasedStore : test::MemoryCalendarStore {
    std::function<void()> onRelease;
    ~ReleasedStore() override {
        // Calling an empty std::function throws, and a throw out of a destructor ends the program,
        // so a store without a callback has to skip the call.
        if (onRelease)
            onRelease();
    }
};

// Both callbacks capture this, so a rig must stay where it was built. Members are destroyed in
// reverse order, which keeps env, recorder and adopted alive for as long as the host can call
// back.
struct HostRig {
    test::TestEnv env;
    std::shared_ptr<test::WindowRecorder> recorder = std::make_shared<test::WindowRecorder>();
    // Raw addresses, meant for comparing: the first of a pair dangles once the old model has been
    // deleted.
    QList<QPair<AppModel *, AppModel *>> adopted;
    std::unique_ptr<AppHost> host;

    HostRig() {
        // The factory already runs inside the AppHost constructor, so recorder must be set by
        // then. The member initialisers above see to that before this body starts.
        host = std::make_unique<AppHost>(
            [this](const DataFolder &folder) { return new AppModel(folder, test::recordedServices(recorder)); },
            [this](AppModel &from, AppModel &to) { adopted.append(qMakePair(&from, &to)); });
    }
    ~HostRig() { host.reset(); }
    QString log(const QString &relative = QStringLiteral("events.log")) {
        // Log lines may still be waiting in memory, so they are flushed before the file is read.
        // This reaches the current model's log; after a switch the old model's log needs its own
        // flush.
        if (host->model())
            host->model()->log().flush();
        return QString::fromUtf8(env.readFile(relative));
    }
};
} // namespace

class TestAppHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sharedOnlyAfterTheFirstModel() {
        // A non-null marker that is never dereferenced. If the factory did not run, the marker
        // would remain and the nullptr comparison below would fail.
        AppHost *seenDuringStart = reinterpret_cast<AppHost *>(1);
        {
            test::TestEnv env;
            auto recorder = std::make_shared<test::WindowRecorder>();
            AppHost host([&](const DataFolder &folder) {
                seenDuringStart = AppHost::shared();
                return new AppModel(folder, test::recordedServices(recorder));
            });
            QCOMPARE(seenDuringStart, nullptr);
            QCOMPARE(AppHost::shared(), &host);
            QVERIFY(host.model());
            // The factory gives its model no parent. The host makes itself the parent, so the
            // model cannot outlive it.
            QCOMPARE(host.model()->parent(), &host);
        }
        QCOMPARE(AppHost::shared(), nullptr);
    }

    // Replies and timers that run while the calendar store is let go meet
    // either a whole model or none: a team load resumed then read an account
    // already deleted beside the inbox still standing.
    void theCalendarStoreGoesAfterTheModels() {
        test::TestEnv env;
        auto recorder = std::make_shared<test::WindowRecorder>();
        auto store = std::make_shared<ReleasedStore>();
        std::shared_ptr<CalendarService> calendar = AppHost::makeCalendar(store);
        auto host = std::make_unique<AppHost>([&recorder, calendar](const DataFolder &folder) {
            AppServices services = test::recordedServices(recorder);
            services.calendar = calendar;
            return new AppModel(folder, std::move(services));
        });
        // The host gets a share of the calendar besides the one the factory hands to each model,
        // so the service need not go when a model lets go of its share.
        host->setCalendar(calendar);
        // A QPointer turns null when its object is destroyed, so the release callback can ask
        // whether the model's parts still stand without touching freed memory.
        QPointer<AccountSession> account = host->model()->account();
        QPointer<TeamInbox> inbox = host->model()->inbox();
        bool released = false;
        bool partsLeft = false;
        store->onRelease = [&] {
            released = true;
            partsLeft = account || inbox;
        };
        // The test gives up its own shares first. Otherwise the store would survive host.reset()
        // and released would still be false when it is checked.
        store.reset();
        calendar.reset();
        host.reset();
        QVERIFY(released);
        QVERIFY(!partsLeft);
    }

    void switchingToTheActiveWorkspaceDoesNothing() {
        HostRig rig;
        AppModel *first = rig.host->model();
        QSignalSpy changed(rig.host.get(), &AppHost::modelChanged);
        // Both nullopt and an empty string mean the first workspace, which is already active here.
        // A nullopt result means that there is no refusal text, not that a switch took place.
        QCOMPARE(rig.host->switchTo(std::nullopt), std::nullopt);
        QCOMPARE(rig.host->switchTo(QString()), std::nullopt);
        // Not a workspace identifier: nothing happens either.
        QCOMPARE(rig.host->switchTo(QStringLiteral("../x")), std::nullopt);
        QCOMPARE(rig.host->model(), first);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!rig.log().contains("workspace:"));
    }

    void switchRunsItsStepsInOrder() {
        HostRig rig;
        // "openai" differs from the "hosted" a new workspace starts with, so the checks can tell a
        // replaced value from one left behind. The language is a computer's key and has to come
        // through the switch unchanged.
        Settings::setValue("aiProvider", "openai");
        Settings::setValue("setupComplete", true);
        Settings::setValue("appLanguage", "de");
        QPointer<AppModel> old = rig.host->model();
        QSignalSpy changed(rig.host.get(), &AppHost::modelChanged);

        QCOMPARE(rig.host->switchTo(idA), std::nullopt);

        // The old model logged, retired and goes at the next turn of the loop.
        QVERIFY(old->retired());
        // The old model is retired but not yet deleted, because deletion waits for the event loop.
        // Nothing between the switch and this line may turn the loop, or old would be null here.
        old->log().flush();
        QVERIFY(QString::fromUtf8(rig.env.readFile("events.log")).contains("workspace: switching to " + idA));
        // The first workspace's settings are in its snapshot.
        const auto snapshot = PropertyList::dictionary(rig.env.readFile("settings.plist"));
        QVERIFY(snapshot);
        QCOMPARE(snapshot->value("aiProvider").toString(), QStringLiteral("openai"));
        // The new workspace is active, with the two defaults and the computer's keys.
        QCOMPARE(rig.host->workspace(), idA);
        QCOMPARE(Settings::string(LocalWorkspaces::activeKey), idA);
        // The identifier is appended to the service name, so the two workspaces keep their secrets
        // under different names. The first workspace uses the bare name, as checked further down.
        QCOMPARE(rig.host->model()->keychain().serviceName(), rig.env.keychainService() + ".ws." + idA);
        QCOMPARE(Settings::string("aiProvider"), QStringLiteral("hosted"));
        QCOMPARE(Settings::string("appLanguage"), QStringLiteral("de"));
        // A new model on the new folder, which took over the window.
        AppModel *fresh = rig.host->model();
        QVERIFY(fresh && fresh != old);
        QCOMPARE(fresh->folder(), rig.env.path("workspaces/" + idA));
        QCOMPARE(rig.adopted.size(), 1);
        QCOMPARE(rig.adopted[0].first, old.data());
        QCOMPARE(rig.adopted[0].second, fresh);
        QCOMPARE(changed.count(), 1);
        // QTRY_VERIFY processes events while it waits, and that lets the pending deletion happen.
        QTRY_VERIFY(!old);

        // Back to the first: its settings return, what only A set is gone.
        Settings::setValue("onlyInA", "x");
        // Going back saves A's settings to A's own snapshot and then restores the first
        // workspace's. That is why onlyInA vanishes from Settings and yet is found in A's
        // settings.plist at the end.
        QCOMPARE(rig.host->switchTo(std::nullopt), std::nullopt);
        QCOMPARE(Settings::string("aiProvider"), QStringLiteral("openai"));
        QVERIFY(!Settings::contains("onlyInA"));
        // The first workspace is marked by the absence of the active key, not by an empty value.
        QVERIFY(!Settings::contains(LocalWorkspaces::activeKey));
        QCOMPARE(rig.host->workspace(), std::nullopt);
        QCOMPARE(rig.host->model()->keychain().serviceName(), rig.env.keychainService());
        QVERIFY(QString::fromUtf8(rig.env.readFile("workspaces/" + idA + "/events.log"))
                    .contains("workspace: switching to the first workspace"));
        // A's snapshot kept what A had.
        QCOMPARE(PropertyList::dictionary(rig.env.readFile("workspaces/" + idA + "/settings.plist"))
                     ->value("onlyInA")
                     .toString(),
                 QStringLiteral("x"));
    }

    void refusedWhileAMeetingIsLive() {
        test::TestEnv env;
        test::configureProvider();
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppHost host([&](const DataFolder &folder) { return new AppModel(folder, test::liveServices(recorder)); });
        AppModel *model = host.model();
        model->live()->startLive(QStringLiteral("manual"));
        QTRY_VERIFY(model->live()->isActive());
        QCOMPARE(host.switchTo(idA), AppHost::refusal);
        // The refusal has to come before anything is created: the list still holds one workspace
        // afterwards.
        QCOMPARE(host.addWorkspace(), AppHost::refusal);
        // Already there: nothing to refuse.
        QCOMPARE(host.switchTo(std::nullopt), std::nullopt);
        QCOMPARE(host.model(), model);
        QCOMPARE(LocalWorkspaces::all().size(), 1);
        QCOMPARE(host.workspace(), std::nullopt);
        QVERIFY(!model->retired());
        model->live()->stop(QStringLiteral("Stopped manually"), false, false);
        // The meeting's end is awaited, since the switch below would be refused for as long as
        // live() reports itself active.
        QTRY_VERIFY(!model->live()->isActive());
        QCOMPARE(host.switchTo(idA), std::nullopt);
    }

    void addWorkspaceAddsAndSwitches() {
        HostRig rig;
        QCOMPARE(rig.host->addWorkspace(), std::nullopt);
        const auto list = LocalWorkspaces::all();
        // The first workspace counts as an entry too, so one addition gives two and the new one is
        // list[1].
        QCOMPARE(list.size(), 2);
        QCOMPARE(rig.host->workspace(), list[1].id);
        QCOMPARE(LocalWorkspaces::active().name, QStringLiteral("New workspace"));
        QCOMPARE(rig.host->model()->folder(), rig.env.path("workspaces/" + list[1].id));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppHost)
#include "tst_apphost.moc"
