// The accounts and settings screens on the app model (offscreen), over the
// 1,500-meeting corpus with outside-domain attendees.
//
// (1) Accounts: a search keystroke and a change of sort on a shown Accounts
// screen, each until the screen has repainted, beside R = one
// CustomerCalls::companies over the same meetings in the same run.
// Goal: each <= 0.3 x R + 4 ms. The first of each is the headline; the
// median of the rest is printed beside it.
#include "corpus.h"

#include "screens/accounts/AccountsView.h"
#include "screens/accounts/CardGrid.h"

#include "model/AppModel.h"
#include "base/AppPaths.h"
#include "base/Settings.h"
#include "memory/CustomerCalls.h"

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
void repaint() { QApplication::sendPostedEvents(); }

void type(QWidget *field, Qt::Key key, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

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
        for (const auto &k : keys)
            search.push_back(millisecondsOf([&] {
                type(view.searchField(), k.key, k.text);
                repaint();
            }));
    std::vector<double> sort;
    for (int round = 0; round < 10; ++round)
        for (int index : {2, 1, 0})
            sort.push_back(millisecondsOf([&] {
                view.sortPicker()->setCurrentIndex(index);
                repaint();
            }));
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
    std::printf("    search keystroke to repaint: %.2f ms first, %.2f ms median of %zu (goal <= 0.3 x R + 4 = %.2f ms) %s\n",
                s.first, s.rest, search.size() - 1, goal, s.first <= goal ? "met" : "NOT met");
    std::printf("    sort change to repaint:      %.2f ms first, %.2f ms median of %zu (goal <= %.2f ms) %s\n", o.first,
                o.rest, sort.size() - 1, goal, o.first <= goal ? "met" : "NOT met");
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
    QElapsedTimer loading;
    loading.start();
    while (model->meetings()->meetings().size() < std::size_t(options.meetings) && loading.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (model->meetings()->meetings().size() < std::size_t(options.meetings)) {
        std::fprintf(stderr, "the corpus did not load\n");
        return 1;
    }

    accountsPart(*model);

    model->retire();
    return 0;
}
