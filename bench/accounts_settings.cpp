// The accounts and settings screens on the app model (offscreen), over the
// 1,500-meeting corpus with outside-domain attendees.
//
// (1) Accounts: a search keystroke and a change of sort on a shown Accounts
// screen, each until the screen has repainted, beside R = one
// CustomerCalls::companies over the same meetings in the same run.
// Goal: each <= 0.3 x R + 4 ms. The first of each is the headline; the
// median of the rest is printed beside it. Between two actions the event loop
// runs for 100 ms, as it does in a user's pause (idle work included).
#include "corpus.h"

#include "screens/accounts/AccountCard.h"
#include "screens/accounts/AccountsView.h"
#include "screens/accounts/CardGrid.h"

#include "base/AppPaths.h"
#include "base/Settings.h"
#include "memory/CustomerCalls.h"
#include "model/AppModel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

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

void type(QWidget *field, Qt::Key key, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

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
                qlonglong(view.grid()->cards().size()));
    std::printf("    R = CustomerCalls::companies: %.2f ms first, %.2f ms median of 5\n", r, median(rs));
    std::printf(
        "    search keystroke to repaint: %.2f ms first, %.2f ms median of %zu (goal <= 0.3 x R + 4 = %.2f ms) %s; "
        "%.1f cards painted a keystroke\n",
        s.first, s.rest, search.size() - 1, goal, std::max(s.first, s.rest) <= goal ? "met" : "NOT met",
        double(searchPaints) / double(search.size()));
    std::printf("    sort change to repaint:      %.2f ms first, %.2f ms median of %zu (goal <= %.2f ms) %s; "
                "%.1f cards painted a change\n",
                o.first, o.rest, sort.size() - 1, goal, std::max(o.first, o.rest) <= goal ? "met" : "NOT met",
                double(sortPaints) / double(sort.size()));
    Settings::remove(QStringLiteral("accountsSort"));
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    Settings::setValue(QStringLiteral("researchTermsAhead"), false);

    bench::CorpusOptions options;
    options.outsideAttendees = true;
    options.wordsPerMeeting = 200; // transcripts play no part here
    bench::writeCorpus(AppPaths::dataFolder(std::nullopt).path + QStringLiteral("/meetings"), options);

    AppServices services;
    auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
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

    model->retire();
    return 0;
}
