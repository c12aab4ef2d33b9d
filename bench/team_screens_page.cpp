// The Team page on a real app model, offscreen, main thread, ms:
// (a) From choosing the section to the page's first paint: a new TeamView
//     built into a standing window, shown and drawn (as the main window
//     builds one each time), its main-thread CPU printed beside it, for
//     a team of 300 members with 200 notices, 200 shared recaps and 2,000
//     terms, a 1,500-member org chart and 1,500 people the memory knows;
//     beside R = the page's pure derivations alone on the same data (pulse,
//     member order, org groups, meetings with teammates, the rows' second
//     lines and people, the recap and item filters). Goal: first paint
//     <= R + 150 ms. Also printed: until the page's own load (recaps, rules)
//     is in and drawn.
//     One notice marked read until the needs-you section has repainted.
//     Goal: < 16 ms.
// The account server is the tests' loopback one, in a child process of this
// program (`--serve`), so its work is not counted on the model's thread.
#include "corpus.h"
#include "memory_secrets.h"
#include "served.h"
#include "started.h"
#include "support/FakeAccountServer.h"
#include "timing.h"

#include "base/AppPaths.h"
#include "base/DateStyle.h"
#include "base/Settings.h"
#include "model/AppModel.h"
#include "model/people/PeopleNotes.h"
#include "model/navigation/MainNavigation.h"
#include "model/workspace/AccountSession.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamInbox.h"
#include "model/team/TeamPageModels.h"
#include "model/team/TeamPageRules.h"
#include "model/team/TeamState.h"
#include "records/Keychain.h"
#include "records/SecretStore.h"
#include "widgets/TeamParts.h"
#include "screens/team/TeamSections.h"
#include "screens/team/TeamView.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

const QString me = QStringLiteral("me@team.test");
constexpr int memberCount = 300;
constexpr int noticeCount = 200;
constexpr int recapCount = 200;
constexpr int termCount = 2000;
constexpr int chartCount = 1500;
constexpr int peopleCount = 1500;

QString memberEmail(int i) { return i == 0 ? me : QStringLiteral("m%1@team.test").arg(i); }
QString memberName(int i) { return i == 0 ? QStringLiteral("Me") : QStringLiteral("Member %1 Surname").arg(i); }

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The server side: the team, its notices, recaps and terms.
int serve(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    test::FakeAccountServer server;
    test::FakeAccountServer::Team &team = server.addTeam(QStringLiteral("Alpha Platform"), me);
    const QString alpha = team.id;
    server.accounts[me] = QJsonObject{{"email", me}, {"name", "Me"}};
    for (int i = 1; i < memberCount; ++i) {
        server.accounts[memberEmail(i)] = QJsonObject{{"email", memberEmail(i)}, {"name", memberName(i)}};
        team.members.append({memberEmail(i), i % 25 == 0 ? QStringLiteral("admin") : QStringLiteral("member")});
    }
    for (int i = 0; i < termCount; ++i)
        team.glossary.append({QStringLiteral("term-%1").arg(i), QStringLiteral("Term number %1").arg(i),
                              QStringLiteral("What term %1 means in this team, in a sentence or two.").arg(i), me, me});
    team.rules.append(QJsonObject{{"id", "r1"}, {"trigger", "recap_shared"}, {"action", "slack_post"},
                                  {"options", QJsonObject{}}, {"enabled", true}, {"via", "workspace"}});
    team.runs = QJsonArray{QJsonObject{{"id", "run1"}, {"rule", "r1"}, {"subject", "Weekly standup"}, {"ok", true},
                                       {"detail", "Posted to #recaps"}, {"created", "2026-12-14T09:00:00Z"}}};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const char *kinds[] = {"comment", "mention", "assign", "done"};
    for (int i = 0; i < noticeCount; ++i) {
        const int who = 1 + i % (memberCount - 1);
        server.notices.append(QJsonObject{
            {"id", QStringLiteral("n%1").arg(i)},
            {"kind", kinds[i % 4]},
            {"shareId", QStringLiteral("share-%1").arg(i % recapCount)},
            {"title", QStringLiteral("Weekly pricing review %1").arg(i % recapCount)},
            {"workspace", alpha},
            {"actor", QJsonObject{{"email", memberEmail(who)}, {"name", memberName(who)}}},
            {"text", QStringLiteral("@Me can you look at the second tier? %1").arg(i)},
            {"created", now.addSecs(-1800LL * i).toString(Qt::ISODate)},
            {"read", i >= 60}});
    }
    for (int i = 0; i < recapCount; ++i) {
        test::FakeAccountServer::Share share;
        const int who = i % 7 == 0 ? 0 : 1 + i % (memberCount - 1);
        share.id = QStringLiteral("share-%1").arg(i);
        share.owner = QJsonObject{{"email", memberEmail(who)}, {"name", memberName(who)}};
        share.meetingId = QStringLiteral("M%1").arg(i);
        share.workspace = alpha;
        share.recap = QJsonObject{{"title", QStringLiteral("Weekly pricing review %1").arg(i)},
                                  {"startedAt", now.addSecs(-3600LL * 7 * i).toString(Qt::ISODate)}};
        server.shares.append(share);
    }
    std::printf("%s %s %s\n", qPrintable(server.base()), qPrintable(server.token()), qPrintable(alpha));
    std::fflush(stdout);
    return app.exec();
}

// 1,500 people under 30 heads; the team's members come first, so the
// people rows find their titles.
QByteArray orgCSV() {
    QByteArray csv = "name,title,email,department,team,manager,manageremail\n";
    const QStringList departments{"Engineering", "Sales", "Finance", "People", "Support", "Marketing", "Legal", "Design"};
    for (int i = 0; i < chartCount; ++i) {
        const QString name = i < memberCount ? memberName(i) : QStringLiteral("Person %1 Lastname").arg(i);
        const QString email = i < memberCount ? memberEmail(i) : QStringLiteral("p%1@corp.test").arg(i);
        const int boss = i < 30 ? -1 : i % 30;
        csv += QStringLiteral("%1,%2,%3,%4,Team %5,%6,%7\n")
                   .arg(name, i % 3 ? QStringLiteral("Engineer") : QStringLiteral("Manager"), email,
                        departments[i % departments.size()], QString::number(i % 40),
                        boss < 0 ? QString() : memberName(boss), boss < 0 ? QString() : memberEmail(boss))
                   .toUtf8();
    }
    return csv;
}

// Runs the event loop, sleeping between events, until `done` or `ms` have passed.
template <typename Done> bool waitUntil(Done done, int ms = 120000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// What the page derives from the model's data, without widgets.
void derivations(AppModel &model, const TeamPageState &state) {
    using namespace TeamPageRules;
    const Teams::Workspace &team = *model.teams()->openTeam();
    const std::vector<Shares::Listed> &recaps = state.recaps()->rows();
    const TeamActivity::Pulse pulse = TeamActivity::pulse(recaps, model.now());
    const QString line = pulseLine(qint64(team.members.size()), pulse,
                                   qint64(model.glossary()->termRows()->rows().size()));
    std::vector<Teams::Member> ordered = team.members;
    std::stable_sort(ordered.begin(), ordered.end(), memberBefore);
    const std::optional<OrgChart> &chart = model.people()->orgChart();
    const auto groups = orgGroups(*chart, orgGroupsShown);
    const auto together = TeamActivity::meetingsWithTeammates(
        model.calendar()->upcoming(), team.members, model.data()->profile().emails.value_or(QSet<QString>{}));
    QStringList lines;
    for (size_t i = 0; i < ordered.size() && i < size_t(peopleShown); ++i) {
        const Teams::Member &m = ordered[i];
        if (const std::optional<OrgChart::Member> entry = chart->member(m.email, m.name))
            lines << entry->title.value_or(QString()) + entry->department.value_or(QString());
        const QString email = m.email.toLower();
        for (const Person &p : model.people()->people())
            if (p.email && p.email->toLower() == email) {
                lines << DateStyle::relativeNamed(p.lastMet, model.now());
                break;
            }
        lines << initials(m.displayName());
    }
    qint64 kept = 0;
    for (const Shares::Listed &r : recaps)
        kept += keeps(NotesFilter::All, r) ? 1 : 0;
    for (const Discussion::Assigned &a : model.inbox()->assignedRows()->rows())
        lines << assignedCaption(a);
    for (const Discussion::Notice &n : model.inbox()->noticeRows()->rows())
        kept += n.read ? 0 : 1;
    if (line.isEmpty() || groups.empty() || lines.isEmpty() || kept < 0 || together.size() > 1000000)
        std::printf(" ");
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serve(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);

    QProcess serverProcess;
    const QStringList served = bench::serveInChild(serverProcess, 3);
    if (served.isEmpty())
        return 1;
    const QString token = served[1];
    const auto stopServer = [&] {
        serverProcess.kill();
        serverProcess.waitForFinished(5000);
    };

    Keychain::setBackend(std::make_shared<MemorySecrets>());
    Keychain(std::nullopt).set(token, AccountSession::tokenAccount());
    Settings::setValue(AccountSession::accountKey, QStringLiteral(R"({"email":"me@team.test","name":"Me"})"));
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    Settings::setValue(QStringLiteral("researchTermsAhead"), false);
    CorpusOptions options;
    options.wordsPerMeeting = 200; // transcripts play no part here
    writeCorpus(AppPaths::dataFolder(std::nullopt).path + QStringLiteral("/meetings"), options);

    AppModel model(AppPaths::dataFolder(std::nullopt), AppServices{});
    waitForStart(model);
    // 1,500 people, the team's members among them, each met a few times.
    std::vector<MeetingRecord> meetings = model.meetings()->meetings();
    for (size_t i = 0; i < meetings.size(); ++i) {
        meetings[i].attendees.clear();
        for (int a = 0; a < 3; ++a) {
            const int n = int((i * 3 + size_t(a)) % (peopleCount + 1)); // the user is not one of them
            const QString name = n < memberCount ? memberName(n) : QStringLiteral("Known Person %1").arg(n);
            const QString email = n < memberCount ? memberEmail(n) : QStringLiteral("k%1@example.com").arg(n);
            meetings[i].attendees << name + QStringLiteral(" (") + email + u')';
        }
    }
    model.meetings()->setMeetings(std::move(meetings));
    const QString csv = root.path() + QStringLiteral("/org.csv");
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly) || f.write(orgCSV()) < 0)
        return 1;
    f.close();
    const bool loaded =
        QCoro::waitFor(model.people()->importOrgChart(csv)).has_value() && waitUntil([&] {
            const std::optional<Teams::Workspace> &open = model.teams()->openTeam();
            return open && open->members.size() == size_t(memberCount) && model.inbox()->inbox() &&
                   model.inbox()->noticeRows()->rows().size() == size_t(noticeCount) &&
                   model.glossary()->termRows()->rows().size() == size_t(termCount);
        });
    if (!loaded) {
        std::fprintf(stderr, "the team did not load\n");
        stopServer();
        return 1;
    }
    waitUntil([&] { return !model.transcriptCleanup()->running(); }, 300000);
    settle();
    std::printf("model started: %zu members, %zu notices, %zu terms, %zu chart members, %zu people; load average %s\n\n",
                model.teams()->openTeam()->members.size(), model.inbox()->noticeRows()->rows().size(),
                model.glossary()->termRows()->rows().size(), model.people()->orgChart()->members.size(),
                model.people()->people().size(), qPrintable(loadAverage()));
    std::fflush(stdout);

    MainNavigation nav;
    nav.setSpace(std::nullopt);
    // The main window stands in: the page is built into it (its backing store
    // made once, as the window's is), shown, and the window repainted.
    QWidget window;
    auto *slot = new QVBoxLayout(&window);
    slot->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 900);
    window.show();
    settle();
    window.repaint();
    // Builds, shows and draws a page as the main window does; then waits for its own load.
    std::vector<double> paint, paintCpu, full;
    auto onePage = [&](bool keep) -> std::unique_ptr<TeamView> {
        QElapsedTimer t;
        const double cpu = threadCpuMs();
        t.start();
        auto view = std::make_unique<TeamView>(model, nav, ScreenTable::desktop(), &window);
        slot->addWidget(view.get());
        view->show();
        settle();
        window.repaint();
        const double first = double(t.nsecsElapsed()) / 1e6;
        const double firstCpu = threadCpuMs() - cpu;
        const bool in = waitUntil(
            [&] { return !view->state()->loading() && view->state()->recaps()->rowCount() == recapCount; }, 60000);
        settle();
        window.repaint();
        const double all = double(t.nsecsElapsed()) / 1e6;
        if (!in)
            std::fprintf(stderr, "the page's recaps did not arrive\n");
        // The loads the page started (teams, inbox, glossary) end before the next one.
        waitUntil([] { return false; }, 300);
        if (keep) {
            paint.push_back(first);
            paintCpu.push_back(firstCpu);
            full.push_back(all);
        }
        return view;
    };
    for (int r = 0; r < 11; ++r)
        onePage(true);

    std::unique_ptr<TeamView> view = onePage(false);
    std::vector<double> reference;
    for (int r = 0; r < 11; ++r)
        reference.push_back(timed([&] { derivations(model, *view->state()); }));
    const Figures p = figures(paint), a = figures(full), ref = figures(reference);
    std::printf("(a) The Team page, %d members, %d notices, %d recaps, %d terms, %d-member chart, %d people\n",
                memberCount, noticeCount, recapCount, termCount, chartCount, peopleCount);
    print("section choice to first paint", p);
    print("  its main-thread CPU", figures(paintCpu));
    print("until its recaps and rules are in and drawn", a);
    print("R: the page's pure derivations", ref);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(p.first <= ref.p50 + 150 && p.p50 <= ref.p50 + 150, "first paint <= R + 150 ms");

    // One notice marked read, each a different unread one: the first four are on screen.
    std::vector<double> marks;
    QWidget *needsYou = view->needsYou();
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        marks.push_back(timed([&] {
            model.inbox()->markNoticesRead(QStringList{id});
            settle();
            needsYou->repaint();
        }));
    }
    const Figures m = figures(marks);
    print("one notice marked read until repainted", m);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(m.p99 < 16, "repaint < 16 ms");

    view.reset();
    model.retire();
    stopServer();
    return 0;
}
