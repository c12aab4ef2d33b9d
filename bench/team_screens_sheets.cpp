// The Team page's sheets on a real app model, offscreen, main thread, ms:
// (b) The org chart sheet on a 5,000-member chart (cycles, names without
//     addresses): built, shown and drawn, goal < 150 ms; one search keystroke
//     until the list has repainted, goal p99 < 16 ms.
// (d) The analytics sheet on a 12-week report of 300 members, already held
//     by the model: built, shown and drawn, goal < 150 ms.
// The report comes from the tests' loopback account server in this process;
// the keyring is in memory. `--serve` only serves that team (with rules, a
// connected tool and the report) to a real program: it stores the session in
// the Secret Service and the account in the settings those of the program
// read, prints the server's address and runs until killed.
#include "memory_secrets.h"
#include "started.h"
#include "support/FakeAccountServer.h"
#include "timing.h"

#include "base/AppPaths.h"
#include "base/Settings.h"
#include "model/AppModel.h"
#include "model/people/PeopleNotes.h"
#include "model/workspace/AccountSession.h"
#include "model/team/TeamInsightsState.h"
#include "records/Keychain.h"
#include "records/SecretStore.h"
#include "screens/team/OrgChartSheet.h"
#include "screens/team/TeamAnalyticsView.h"
#include "widgets/LazyRows.h"

#include "BackendModule.h"
#include "SecretServiceStore.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

// Handling one batch of events can post further ones, such as a layout request and then a paint,
// so three passes let a shown widget catch up. It returns as soon as the queue is empty and does
// not wait for network replies or timers that are not yet due.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// 5,000 people under 50 department heads; every 97th names its manager only,
// every 250th pair manages each other.
QByteArray orgCSV() {
    // The header fixes the column order; the arguments of the row template below must keep it.
    QByteArray csv = "name,title,email,department,team,manager,manageremail\n";
    const QStringList departments{"Engineering", "Sales", "Finance", "People", "Support", "Marketing"};
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("Person %1 Lastname").arg(i);
        const QString email = QStringLiteral("p%1@corp.test").arg(i);
        QString manager, managerEmail;
        if (i >= 50) {
            // The first 50 rows have no manager. Otherwise 250 and 251 name each other, 60 reports
            // to 60 % 50 = 10, and 1234 to 50 + 1234 % 500 = 284. So apart from the pairs the
            // chart is three levels deep: 0 to 49, then 50 to 549, then the rest.
            const int boss = i % 250 == 0 ? i + 1 : i % 250 == 1 ? i - 1 : (i < 550 ? i % 50 : 50 + i % 500);
            manager = QStringLiteral("Person %1 Lastname").arg(boss);
            if (i % 97 != 0)
                managerEmail = QStringLiteral("p%1@corp.test").arg(boss);
        }
        // Title, department and team follow from the index alone, not from the reporting line:
        // person 7 is an Engineer in Sales, Team 7. One arg() call with seven strings fills the
        // places in a single pass, so each value must already be a QString.
        csv += QStringLiteral("%1,%2,%3,%4,Team %5,%6,%7\n")
                   .arg(name, i % 3 ? QStringLiteral("Engineer") : QStringLiteral("Manager"), i % 97 ? email : QString(),
                        departments[i % departments.size()], QString::number(i % 40), manager, managerEmail)
                   .toUtf8();
    }
    return csv;
}

// Fills the app's own report type and lets toJson() write it, so the field names stay those of the
// type. The totals are set by hand, not summed from the rows: 4,000 meetings over 300 members give
// the 13.3 per member.
QJsonObject report(int weeks, int members) {
    TeamInsights::Report r;
    r.weeks = weeks;
    r.totals.members = members;
    r.totals.reportingMembers = members - 3;
    r.totals.meetings = 4000;
    r.totals.meetingsPerMember = 13.3;
    // A Monday, and each week adds 7 days to it. With 12 weeks the last one starts on 2026-12-07,
    // so the members' last activity on 10 December falls inside it.
    QDate monday(2026, 9, 21);
    for (int w = 0; w < weeks; ++w) {
        TeamInsights::Report::Week week;
        week.week = monday.addDays(7 * w).toString(Qt::ISODate);
        week.meetings = 300 + 7 * w;
        week.shared = 40 + w;
        week.activeMembers = 200 + w;
        r.weekly.push_back(week);
    }
    for (int m = 0; m < members; ++m) {
        TeamInsights::Report::Member p;
        p.email = QStringLiteral("m%1@team.test").arg(m);
        p.name = QStringLiteral("Member %1").arg(m);
        // Members 0, 5, 10 and so on do not share their counts, 60 of 300, so the sheet has both
        // kinds of member to show. Their numbers are filled in all the same.
        p.sharesMeetingCounts = m % 5 != 0;
        p.meetings = m;
        p.minutes = 30 * m;
        p.lastActive = QStringLiteral("2026-12-10T09:00:00Z");
        r.members.push_back(p);
    }
    return r.toJson();
}

// Needs a chart already imported, since orgChart() is dereferenced without a check; main() stops
// before this call if the import failed.
void orgChart(AppModel &model, const std::vector<Teams::Member> &team) {
    std::printf("(b) The org chart sheet, %zu chart members\n", model.people()->orgChart()->members.size());
    std::vector<double> open;
    for (int r = 0; r < 10; ++r)
        open.push_back(timed([&] {
            // The sheet is local to the timed body, so every sample builds a new one and its
            // destruction is counted too.
            OrgChartSheet sheet(model, team);
            sheet.show();
            settle();
            // grab() renders the whole sheet into a pixmap before it returns, so the drawing is
            // inside the sample whether or not a paint event has come.
            sheet.grab();
        }));
    const Figures o = figures(open);
    print("OrgChartSheet built, shown and drawn", o);
    // The first opening is judged apart from the median because it alone pays for what is set up
    // once, such as fonts; a good median would hide it.
    verdict(o.first < 150 && o.p50 < 150, "open < 150 ms");

    // One sheet serves all keystrokes and is built and drawn beforehand, so that no sample
    // contains opening costs.
    OrgChartSheet sheet(model, team);
    sheet.show();
    settle();
    sheet.grab();
    // 18 characters typed in 4 rounds give 72 samples, from a one-letter search to the full text.
    const QString typed = QStringLiteral("engineering team 1");
    std::vector<double> keys;
    for (int round = 0; round < 4; ++round) {
        for (const QChar c : typed)
            keys.push_back(timed([&] {
                // keyClick() delivers the key synchronously. The forced layout and repaint that
                // follow put the list's work inside the sample instead of leaving it to a later
                // turn of the event loop.
                QTest::keyClick(sheet.searchField(), c.toLatin1());
                sheet.rows()->layoutNow();
                sheet.rows()->viewport()->repaint();
            }));
        // Emptying the field is not timed, and its events are handled here so they cannot fall
        // into the next round's first key.
        sheet.searchField()->clear();
        settle();
    }
    const Figures k = figures(keys);
    print("search keystroke until repainted", k);
    verdict(k.p99 < 16, "keystroke p99 < 16 ms");
}

// Needs the report already loaded, as teamReport() is dereferenced unchecked; main() tests it
// first. As with the chart sheet, each sample includes the view's destruction.
void analytics(AppModel &model) {
    const TeamInsights::Report &r = *model.insights()->teamReport();
    std::printf("(d) The analytics sheet, %zu weeks x %zu members\n", r.weekly.size(), r.members.size());
    std::vector<double> paint;
    for (int i = 0; i < 10; ++i)
        paint.push_back(timed([&] {
            TeamAnalyticsView view(model);
            view.show();
            settle();
            view.grab();
        }));
    const Figures p = figures(paint);
    print("TeamAnalyticsView built, shown and drawn", p);
    verdict(p.first < 150 && p.p50 < 150, "first paint < 150 ms");
}

} // namespace

// A team for the real program to show: members, rules and runs, a tool, the report.
int serve(int argc, char **argv) {
    // No window is needed here, but the server does need an event loop to answer, which exec()
    // runs at the end.
    QCoreApplication app(argc, argv);
    test::FakeAccountServer server;
    // The reference points at the server's own record, so what is added through it below is what
    // clients are served.
    test::FakeAccountServer::Team &t = server.addTeam(QStringLiteral("Acme Platform"), QStringLiteral("me@team.test"),
                                                       QStringLiteral("team.test"));
    server.accounts[QStringLiteral("me@team.test")] = QJsonObject{{"email", "me@team.test"}, {"name", "Zoe Me"}};
    for (const char *name : {"Ann Lee", "Bob Stone", "Cy Park", "Dee Quinn"}) {
        const QString email = QString::fromLatin1(name).section(u' ', 0, 0).toLower() + QStringLiteral("@team.test");
        server.accounts[email] = QJsonObject{{"email", email}, {"name", QString::fromLatin1(name)}};
        t.members.append({email, QStringLiteral("member")});
    }
    t.connections.append({QStringLiteral("slack"), QJsonObject{{"channel", "recaps"}}, QStringLiteral("hook"),
                          QStringLiteral("me@team.test")});
    t.rules.append(QJsonObject{{"id", "r1"}, {"trigger", "recap_shared"}, {"action", "slack_post"},
                               {"options", QJsonObject{}}, {"enabled", true}, {"via", "workspace"}});
    t.rules.append(QJsonObject{{"id", "r2"}, {"trigger", "item_assigned"}, {"action", "jira_issue"},
                               {"options", QJsonObject{{"project", "OPS"}}}, {"enabled", false}, {"via", "member"}});
    t.runs = QJsonArray{QJsonObject{{"id", "run1"}, {"rule", "r1"}, {"subject", "Weekly standup"}, {"ok", true},
                                    {"detail", "Posted to #recaps"}, {"created", "2026-12-14T09:00:00Z"}}};
    server.reports[t.id] = report(8, 5);
    // The store must be in place before the token is written, or the token would not reach the
    // keyring the real program reads. No folder is redirected on this path, so the account below
    // goes into the settings of the environment it was started from.
    platform::SecretServiceStore::install();
    Keychain(std::nullopt).set(server.token(), AccountSession::tokenAccount());
    Settings::setValue(AccountSession::accountKey, QStringLiteral(R"({"email":"me@team.test","name":"Zoe Me"})"));
    std::printf("%s\n", qPrintable(server.base()));
    // Output to a pipe is buffered, and exec() does not return until the process is killed, so
    // without the flush a reader might never get the address.
    std::fflush(stdout);
    return app.exec();
}

int main(int argc, char **argv) {
    // Decided before any application object exists, because serve() makes its own and a process
    // may have only one.
    if (argc > 1 && QByteArray(argv[1]) == "--serve")
        return serve(argc, argv);
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set
    // earlier. The two folders below likewise come before the first use of settings or data, which
    // keeps the run out of the user's own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    // The analytics chart comes from the charts module the program loads.
    BackendModule::setFolder(QStringLiteral(DODUVADIV_MODULE_DIR));

    test::FakeAccountServer server;
    const QString alpha = server.addTeam(QStringLiteral("Alpha"), QStringLiteral("me@team.test")).id;
    server.reports[alpha] = report(12, 300);
    // The backend is replaced before the first Keychain call, and token and account are stored
    // before the model is built, so that it starts with the session in place.
    Keychain::setBackend(std::make_shared<MemorySecrets>());
    Keychain(std::nullopt).set(server.token(), AccountSession::tokenAccount());
    Settings::setValue(AccountSession::accountKey, QStringLiteral(R"({"email":"me@team.test","name":"Me"})"));
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);

    AppModel model(AppPaths::dataFolder(std::nullopt), AppServices{});
    bench::waitForStart(model);
    // The workspace is opened first because the report belongs to this team; 12 matches the weeks
    // put into the report above. Loading it now keeps the request out of the timings.
    QCoro::waitFor(model.teams()->openWorkspace(alpha));
    QCoro::waitFor(model.insights()->loadTeamReport(12));
    const QString csv = root.path() + QStringLiteral("/org.csv");
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly) || f.write(orgCSV()) < 0)
        return 1;
    // Closing writes out what QFile still buffers, so the import reads the complete chart.
    f.close();
    // Both results are dereferenced unchecked by the two benches, so the run ends here if either
    // is absent.
    if (!QCoro::waitFor(model.people()->importOrgChart(csv)) || !model.insights()->teamReport()) {
        std::fprintf(stderr, "the chart or the report did not load\n");
        return 1;
    }
    settle();
    std::printf("model started; load average %s\n\n", qPrintable(loadAverage()));
    std::fflush(stdout);

    // Takes every seventh person, p0 to p2093, all within the chart's 5,000. Four of them (0, 679,
    // 1358 and 2037) are multiples of 97, so the chart has no address to match them by.
    std::vector<Teams::Member> team;
    for (int i = 0; i < 300; ++i)
        team.push_back(Teams::Member{QStringLiteral("p%1@corp.test").arg(i * 7), QString(), Teams::Role::Member, false});
    orgChart(model, team);
    analytics(model);
    model.retire();
    return 0;
}
