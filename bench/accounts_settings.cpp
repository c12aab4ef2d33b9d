// The accounts and settings screens on the app model (offscreen), over the
// 1,500-meeting corpus with outside-domain attendees.
//
// (1) Accounts: a search keystroke and a change of sort on a shown Accounts
// screen, each until the screen has repainted, beside R = one
// CustomerCalls::companies over the same meetings in the same run.
// Goal: each <= 0.3 x R + 4 ms. The first of each is the headline; the
// median of the rest is printed beside it. Between two actions the event loop
// runs for 100 ms, as it does in a user's pause (idle work included).
//
// (2) Profile & Settings: opening the section from the sidebar on each tab,
// until the main window has repainted, and the Secret Service calls made
// while each open screen repaints 100 times (counted at the keyring
// back end). Goal: each open < 100 ms (the first open of the run is the
// headline), 0 calls during the repaints.
//
// (3) Sign-in splash: laid over the main window (1100 x 760) by the
// registered factory, animating at its frame rates (24/s background, 30/s
// rim) for 5 s after a 1 s settle, then the same 5 s still (reduce motion);
// then the window hidden for 2 s. The model's timers are stopped for this
// part (its minute work over the corpus would fall into the span), and the
// still screen is measured too: the animation's cost is the process's CPU
// share animating less its share still; both are printed, with the main
// thread's. Goal: the animation < 3 % of a core, 0 frames while hidden.
#include "corpus.h"
#include "keys.h"
#include "timing.h"

#include "screens/accounts/AccountCard.h"
#include "screens/accounts/AccountsView.h"
#include "screens/settings/SettingsView.h"
#include "window/MainView.h"
#include "SecretServiceStore.h"
#include "screens/signin/ReduceMotion.h"
#include "screens/signin/SignInSplash.h"
#include "screens/signin/SplashCanvas.h"
#include "model/navigation/MainNavigation.h"

#include <sys/resource.h>

#include "base/AppPaths.h"
#include "base/Settings.h"
#include "memory/CustomerCalls.h"
#include "model/AppModel.h"
#include "started.h"
#include "records/Keychain.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double millisecondsOf(const std::function<void()> &work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Layouts, then the paint of what changed.
void repaint() {
    QApplication::sendPostedEvents();
}

// A user's pause between two actions: the event loop runs, idle work included.
void pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void type(QWidget *field, Qt::Key key, const QString &text) { bench::keystroke(field, key, text); }

// Counts the cards painted, to show each measured step reached the screen.
struct PaintCount : QObject {
    int cards = 0;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && qobject_cast<AccountCard *>(watched))
            ++cards;
        return false;
    }
};

struct Figure {
    double first = 0;
    double rest = 0; // median of the others
};

void accountsPart(AppModel &model) {
    // R: the companies of the same meetings, as the app model works them out.
    const std::vector<MeetingRecord> &meetings = model.meetings()->meetings();
    const QStringList own{QStringLiteral("me@example.com")};
    std::size_t companies = 0;
    const double r = millisecondsOf([&] { companies = CustomerCalls::companies(meetings, own, {}).size(); });
    std::vector<double> rs;
    for (int i = 0; i < 5; ++i)
        rs.push_back(millisecondsOf([&] { CustomerCalls::companies(meetings, own, {}); }));

    AccountsView view(model);
    view.resize(1100, 800);
    view.show();
    repaint();
    QApplication::processEvents();
    repaint();

    PaintCount painted;
    QApplication::instance()->installEventFilter(&painted);

    // Search: type "a", "c", then take them back, each keystroke painted.
    const struct {
        Qt::Key key;
        QString text;
    } keys[] = {{Qt::Key_A, QStringLiteral("a")},
                {Qt::Key_C, QStringLiteral("c")},
                {Qt::Key_Backspace, QString()},
                {Qt::Key_Backspace, QString()}};
    std::vector<double> search;
    for (int round = 0; round < 10; ++round)
        for (const auto &k : keys) {
            pause(100);
            search.push_back(millisecondsOf([&] {
                type(view.searchField(), k.key, k.text);
                repaint();
            }));
        }
    const int searchPaints = painted.cards;
    painted.cards = 0;
    std::vector<double> sort;
    for (int round = 0; round < 10; ++round)
        for (int index : {2, 1, 0}) {
            pause(100);
            sort.push_back(millisecondsOf([&] {
                view.sortPicker()->setCurrentIndex(index);
                repaint();
            }));
        }
    const int sortPaints = painted.cards;
    QApplication::instance()->removeEventFilter(&painted);
    const auto figure = [](std::vector<double> v) {
        Figure f{v.front(), 0};
        v.erase(v.begin());
        f.rest = median(std::move(v));
        return f;
    };
    const Figure s = figure(search), o = figure(sort);
    const double goal = 0.3 * r + 4;
    std::printf("(1) accounts over %zu meetings, %zu companies, %lld cards shown\n", meetings.size(), companies,
                qlonglong(view.cards().size()));
    std::printf("    R = CustomerCalls::companies: %.2f ms first, %.2f ms median of 5\n", r, median(rs));
    std::printf(
        "    search keystroke to repaint: %.2f ms first, %.2f ms median of %zu (goal <= 0.3 x R + 4 = %.2f ms) %s; "
        "%.1f cards painted a keystroke\n",
        s.first, s.rest, search.size() - 1, goal, bench::met(std::max(s.first, s.rest) <= goal),
        double(searchPaints) / double(search.size()));
    std::printf("    sort change to repaint:      %.2f ms first, %.2f ms median of %zu (goal <= %.2f ms) %s; "
                "%.1f cards painted a change\n",
                o.first, o.rest, sort.size() - 1, goal, bench::met(std::max(o.first, o.rest) <= goal),
                double(sortPaints) / double(sort.size()));
    Settings::remove(QStringLiteral("accountsSort"));
}

// The real keyring, counting every call that reaches it.
class CountingSecrets : public SecretStore {
public:
    explicit CountingSecrets(std::shared_ptr<SecretStore> real) : m_real(std::move(real)) {}
    std::optional<QByteArray> read(const QString &service, const QString &account, QString *error) override {
        ++calls;
        return m_real->read(service, account, error);
    }
    bool remove(const QString &service, const QString &account, QString *error) override {
        ++calls;
        return m_real->remove(service, account, error);
    }
    bool write(const QString &service, const QString &account, const QByteArray &value, const QString &label,
               QString *error) override {
        ++calls;
        return m_real->write(service, account, value, label, error);
    }
    int calls = 0;

private:
    std::shared_ptr<SecretStore> m_real;
};

void settingsPart(AppModel &model, CountingSecrets &secrets) {
    MainNavigation nav;
    MainView main(&model, &nav, ScreenTable::desktop());
    main.resize(1100, 800);
    main.show();
    repaint();
    QApplication::processEvents();
    std::printf("(2) Profile & Settings, opened from the sidebar on each tab\n");
    bool openMet = true;
    int repaintCalls = 0;
    for (SettingsTab tab : SettingsView::offeredTabs()) {
        nav.setSection(MainNavigation::Section::Home);
        repaint();
        pause(100);
        AppSettings::setSettingsTab(SettingsTabs::rawValue(tab));
        const int before = secrets.calls;
        const double open = millisecondsOf([&] {
            nav.setSection(MainNavigation::Section::Settings);
            repaint();
            main.repaint();
        });
        const int openCalls = secrets.calls - before;
        auto *view = qobject_cast<SettingsView *>(main.detail());
        if (!view || view->tab() != tab) {
            std::fprintf(stderr, "the settings section did not open on %s\n", qPrintable(SettingsTabs::rawValue(tab)));
            std::exit(1);
        }
        // What the open started (the notification check, the calendars' read) settles first.
        pause(100);
        const int settled = secrets.calls;
        std::vector<double> paints;
        for (int i = 0; i < 100; ++i)
            paints.push_back(millisecondsOf([&] {
                view->update();
                view->repaint();
                QApplication::processEvents();
            }));
        const int paintCalls = secrets.calls - settled;
        repaintCalls += paintCalls;
        openMet = openMet && open < 100;
        std::printf("    %-11s open %6.2f ms (goal < 100 ms) %s; keyring calls: %d while opening, %d during 100 "
                    "repaints (median repaint %.2f ms)\n",
                    qPrintable(SettingsTabs::rawValue(tab)), open, bench::met(open < 100), openCalls, paintCalls,
                    median(paints));
    }
    std::printf("    every open < 100 ms: %s; keyring calls during repaints: %d (goal 0) %s\n", bench::met(openMet),
                repaintCalls, bench::met(repaintCalls == 0));
    Settings::remove(AppSettings::settingsTabKey);
}

double cpuSeconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `ms` without spinning: the process sleeps between events.
void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void splashPart(AppModel &model) {
    for (QTimer *timer : {model.minuteTimer(), model.watchdog()})
        if (timer)
            timer->stop();
    idle(3000); // what the last minute's work left running ends
    ReduceMotion::setOverride(false);
    model.settings()->setSetupComplete(true);
    model.settings()->setShowingSignInSplash(true);
    MainNavigation nav;
    MainView view(&model, &nav, ScreenTable::desktop());
    view.resize(1100, 760);
    view.show();
    if (!view.signInSplash()) {
        std::fprintf(stderr, "the splash did not come up\n");
        return;
    }
    idle(1000); // the fade, then a settled screen
    struct Share {
        double process, main, frames;
    };
    auto measure = [] {
        const double cpu0 = cpuSeconds(), main0 = cpuSeconds(RUSAGE_THREAD);
        const quint64 frames0 = SplashCanvas::framesDrawn();
        QElapsedTimer wall;
        wall.start();
        idle(5000);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        return Share{(cpuSeconds() - cpu0) / seconds * 100.0, (cpuSeconds(RUSAGE_THREAD) - main0) / seconds * 100.0,
                     double(SplashCanvas::framesDrawn() - frames0) / seconds};
    };
    // Still before and after: the mean of the two is what the process spends
    // without the animation (background work may fall into either).
    auto stillSplash = [&] {
        ReduceMotion::setOverride(true);
        model.settings()->setShowingSignInSplash(false);
        idle(500);
        model.settings()->setShowingSignInSplash(true);
        idle(1000);
        const Share share = measure();
        ReduceMotion::setOverride(false);
        model.settings()->setShowingSignInSplash(false);
        idle(500);
        model.settings()->setShowingSignInSplash(true);
        idle(1000);
        return share;
    };
    const Share before = stillSplash();
    const Share moving = measure();
    const Share after = stillSplash();
    const Share still{(before.process + after.process) / 2, (before.main + after.main) / 2,
                      (before.frames + after.frames) / 2};
    std::printf("    (still before %.2f %%, after %.2f %%)\n", before.process, after.process);
    const double animation = moving.process - still.process;
    view.hide();
    idle(100);
    const quint64 hidden0 = SplashCanvas::framesDrawn();
    idle(2000);
    const quint64 hiddenFrames = SplashCanvas::framesDrawn() - hidden0;
    std::printf("(3) sign-in splash over the main window, 1100 x 760\n");
    std::printf("    process CPU animating %.2f %% of a core, still %.2f %% (main thread %.2f %% / %.2f %%); canvas "
                "paints %.1f/s animating, %.1f/s still\n",
                moving.process, still.process, moving.main, still.main, moving.frames, still.frames);
    std::printf("    the animation: %.2f %% of a core (goal < 3 %%) %s\n", animation, bench::met(animation < 3.0));
    std::printf("    hidden 2 s: %llu frames (goal 0) %s\n", static_cast<unsigned long long>(hiddenFrames),
                bench::met(hiddenFrames == 0));
    ReduceMotion::setOverride(std::nullopt);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    auto secrets = std::make_shared<CountingSecrets>(std::make_shared<platform::SecretServiceStore>());
    Keychain::setBackend(secrets);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    Settings::setValue(QStringLiteral("researchTermsAhead"), false);

    bench::CorpusOptions options;
    options.outsideAttendees = true;
    options.wordsPerMeeting = 200; // transcripts play no part here
    bench::writeCorpus(AppPaths::dataFolder(std::nullopt).path + QStringLiteral("/meetings"), options);

    AppServices services;
    auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
    bench::waitForStart(*model);
    // The corpus's own company is the user's.
    UserProfile profile = model->data()->profile();
    profile.emails = QSet<QString>{QStringLiteral("me@example.com")};
    model->data()->setProfile(profile);
    QElapsedTimer loading;
    loading.start();
    while (model->meetings()->meetings().size() < std::size_t(options.meetings) && loading.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (model->meetings()->meetings().size() < std::size_t(options.meetings)) {
        std::fprintf(stderr, "the corpus did not load\n");
        return 1;
    }
    // The start-up's clean-up of saved transcripts re-saves meetings (and so
    // makes the company list again): the figures are of a settled screen.
    while (model->transcriptCleanup()->running() && loading.elapsed() < 300000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    pause(500);

    accountsPart(*model);
    settingsPart(*model, *secrets);
    splashPart(*model);

    model->retire();
    return 0;
}
