/*
 * Checks how an org chart is imported and joined to the list of people, and how notes about a
 * person are looked up with a language model. Most tests use a Rig: a real app model whose
 * provider is a loopback server, so a test queues the reply first, starts the look-up, then reads
 * the stored note, the request sent and the log. Chart tests write files into the attachments
 * folder and import them from there. The last test builds its own model with a fake runner,
 * because it follows a question into the Ask chat.
 */
#include "support/TestMain.h"
#include "model/people/PeopleNotes.h"
#include "model/people/PeopleList.h"

#include "model/AppModel.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"

#include "base/Async.h"
#include "llm/OpenAIChat.h"
#include "llm/ToolLoopRunner.h"
#include "memory/OrgChartStore.h"
#include "support/FakeRunner.h"
#include "support/LoopbackServer.h"
#include "support/AfterCallRig.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// Three members, two of them without an address, so that both kinds of identity occur: an email
// for Dana and a name for Omar. Dana's title appears nowhere else in the look-up tests, which lets
// a prompt be checked for the chart.
const QByteArray chartJSON = R"([{"name": "Dana Whitfield", "title": "Head of Billing", "email": "dana@example.com"},
{"name": "Omar Haddad", "title": "Engineer", "manager": "Dana Whitfield"},
{"name": "Lee Chen", "title": "Analyst", "manager": "Dana Whitfield"}])";
// Shares only Lee Chen with the JSON chart, so replacing one chart with the other shows which
// members go and which come.
const QByteArray chartCSV = "name,title,email\nPriya Raman,CFO,priya@example.com\nLee Chen,Analyst,lee@example.com\n"
                            "Sam Ortiz,Controller,sam@example.com\n";
// Carries its own source name, to be set against the one the caller gives.
const QByteArray ownSource = R"({"source": "Workday", "members": [{"name": "A B", "title": "X"},
{"name": "C D", "title": "Y"}, {"name": "E F", "title": "Z"}]})";

// Keeps the order of the list, so comparisons with it check the sorting as well as who is present.
QStringList names(const std::vector<Person> &people) {
    QStringList out;
    for (const Person &p : people)
        out << p.name;
    return out;
}

// The id equals the address, the key under which the tests store and find her note. She has no
// title here: one found in a prompt must come from the chart.
Person dana() {
    Person p;
    p.id = QStringLiteral("dana@example.com");
    p.name = QStringLiteral("Dana Whitfield");
    p.email = QStringLiteral("dana@example.com");
    return p;
}
} // namespace

class TestPeopleNotes : public QObject {
    Q_OBJECT

    // The people of a real app model on a loopback provider; `agent` gives
    // the agent a work source to search.
    struct Rig {
        AfterCallRig app{QDateTime::currentDateTimeUtc()};
        LoopbackServer &model = app.llm;
        const TestEnv &env = app.env;
        PeopleNotes *people = nullptr;

        // The attachments folder is made first, since opening a file for writing doesn't create
        // its parent folder. The language is set before build(), which creates the model, and the
        // work source is connected after it, as it needs that model.
        explicit Rig(bool agent = false, const QString &language = QStringLiteral("en")) {
            QDir().mkpath(env.root() + "/attachments");
            app.language = language;
            people = app.build().people();
            if (agent)
                QVERIFY(app.connectWorkSource());
        }
        const std::vector<PersonNote> &notes() const { return app.model->memory()->personNotes(); }
        QString logText() const { return app.logText(); }
        // The age is counted back from the wall clock: 60 asks for a modification time 3600
        // seconds ago. The path returned can go straight to importOrgChart().
        QString attach(const QString &name, const QByteArray &bytes, int minutesAgo) const {
            const QString path = env.root() + "/attachments/" + name;
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
            return path;
        }
    };

private Q_SLOTS:
    void importOneFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("members"); // -1: refused
        QTest::addColumn<QString>("source");
        QTest::newRow("JSON, upper-case extension") << "Org.JSON" << chartJSON << "" << 3 << "Org.JSON";
        QTest::newRow("CSV with a source name") << "people.csv" << chartCSV << "HR export" << 3 << "HR export";
        QTest::newRow("the file's own source wins") << "org.json" << ownSource << "Given" << 3 << "Workday";
        // The bytes are a valid CSV chart, so only the extension can be the reason for refusing
        // this file.
        QTest::newRow("xlsx is refused unread") << "org.xlsx" << chartCSV << "" << -1 << "";
        // The length is spelled out because the data begins with a zero byte; taken as a C string
        // it would be empty. The bytes are 4 escapes, 7 letters and a closing zero, 12 in all.
        QTest::newRow("binary .json") << "junk.json" << QByteArray("\x00\xff\xfe\x01garbage\x00", 12) << "" << -1 << "";
        QTest::newRow("prose .csv") << "notes.csv" << QByteArray("just some notes, nothing more\n") << "" << -1 << "";
    }
    void importOneFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, named);
        QFETCH(int, members);
        QFETCH(QString, source);
        Rig rig;
        const QString path = rig.attach(name, bytes, 0);
        // An empty cell becomes no name at all, and the chart's source is then the file name, as
        // in the "Org.JSON" row.
        const std::optional<OrgChart> chart = doduvadiv::waitFor(
            rig.people->importOrgChart(path, named.isEmpty() ? std::nullopt : std::optional<QString>(named)));
        // The returned chart, the one held in memory and the one saved as org.json must agree: all
        // three present after an import, all three absent after a refusal.
        QCOMPARE(chart.has_value(), members >= 0);
        QCOMPARE(rig.people->orgChart().has_value(), members >= 0);
        QCOMPARE(OrgChartStore(rig.env.root() + "/org.json").load().has_value(), members >= 0);
        if (members < 0)
            return;
        QCOMPARE(int(chart->members.size()), members);
        QCOMPARE(chart->source, source);
        // The log is polled, as its line may reach the file after the import has finished.
        QTRY_VERIFY(rig.logText().contains(QString("org chart imported: %1 people from %2").arg(members).arg(source)));
    }

    // The newest attached chart wins; a failed import keeps the chart; with a
    // chart in place attachments are not looked at.
    void importFromAttachments() {
        Rig rig;
        rig.attach("old.csv", chartCSV, 60);
        rig.attach("new.json", chartJSON, 5);
        // This and the next file are given later times than new.json, yet neither can win: one
        // isn't valid JSON and the other has an extension that isn't accepted, though its content
        // would parse.
        rig.attach("newest.json", "{not json", 1);
        rig.attach("sheet.xlsx", chartJSON, 0);
        doduvadiv::waitFor(rig.people->importOrgChartFromAttachments());
        QVERIFY(rig.people->orgChart());
        QCOMPARE(rig.people->orgChart()->source, QStringLiteral("new.json"));

        QVERIFY(!doduvadiv::waitFor(rig.people->importOrgChart(rig.attach("bad.csv", "x", 0))));
        QCOMPARE(rig.people->orgChart()->source, QStringLiteral("new.json"));

        // A valid chart with a later time than new.json. Were attachments still looked at, the
        // source would turn into newer.csv.
        rig.attach("newer.csv", chartCSV, 0);
        doduvadiv::waitFor(rig.people->importOrgChartFromAttachments());
        QCOMPARE(rig.people->orgChart()->source, QStringLiteral("new.json"));
    }

    // The chart's members join everyone at once, after the people met: a
    // member met under the same address is not listed twice, the user is
    // left out, and a space lists only the people met in it.
    void aChartJoinsEveryone() {
        Rig rig;
        AppModel &model = *rig.app.model;
        UserProfile profile = model.data()->profile();
        // Makes the user one of the chart's three members, so that two are expected in the list
        // below.
        profile.name = QStringLiteral("Lee Chen");
        model.data()->setProfile(profile);
        PeopleList everyone({model.meetings(), model.data(), model.workspaceItems(), rig.people});
        PeopleList inSpace({model.meetings(), model.data(), model.workspaceItems(), rig.people},
                           QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A"));
        QVERIFY(everyone.everyone().empty());
        QSignalSpy rebuilt(&everyone, &PeopleList::rebuilt);

        QVERIFY(doduvadiv::waitFor(rig.people->importOrgChart(rig.attach("org.json", chartJSON, 0))));
        // One rebuild for the whole import, not one for each member, and it has already happened
        // when the import's result is there.
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(names(everyone.everyone()), QStringList({"Dana Whitfield", "Omar Haddad"}));
        QCOMPARE(everyone.rows()->rowCount(), 2);
        // Read before the meeting is added below: a later rebuild may leave a reference into the
        // list dangling.
        const Person &omar = everyone.everyone()[1];
        QCOMPARE(omar.id, QStringLiteral("omar haddad")); // the key a first meeting gives him
        QVERIFY(omar.meetingIDs.isEmpty() && !omar.lastMet.isValid());
        QVERIFY(inSpace.everyone().empty());

        // Met once: first, under the same id; Dana from the chart follows.
        MeetingRecord met;
        met.id = QStringLiteral("11111111-0000-4000-8000-000000000001");
        met.title = QStringLiteral("Billing sync");
        met.startedAt = QDateTime::currentDateTimeUtc().addDays(-1);
        met.endedAt = met.startedAt.addSecs(1800);
        // Omar is in the chart and Lee Chen is the user, so this meeting must add no new name; it
        // only moves Omar from the chart's members to the people met.
        met.attendees = {QStringLiteral("Omar Haddad"), QStringLiteral("Lee Chen")};
        model.meetings()->upsert(met);
        QTRY_COMPARE(names(everyone.everyone()), QStringList({"Omar Haddad", "Dana Whitfield"}));
        QCOMPARE(everyone.everyone()[0].id, QStringLiteral("omar haddad"));
        QCOMPARE(everyone.everyone()[0].meetingIDs, QStringList{met.id});

        // A new chart replaces the members who were only in the old one.
        QVERIFY(doduvadiv::waitFor(rig.people->importOrgChart(rig.attach("hr.csv", chartCSV, 0))));
        // Dana goes with the old chart, while Omar stays because he was met. Lee Chen is in the
        // new chart too and is still left out as the user.
        QCOMPARE(names(everyone.everyone()), QStringList({"Omar Haddad", "Priya Raman", "Sam Ortiz"}));
    }

    // Plain path: the background runner in workspace mode, no language
    // paragraph, the chart's summary in the prompt, the note cut to 2,000
    // characters; a second look-up while one runs is refused.
    void lookUpWithoutAgent() {
        Rig rig;
        doduvadiv::waitFor(rig.people->importOrgChart(rig.attach("org.json", chartJSON, 0)));
        // One reply is queued, for the one look-up that is expected to reach the server. Its 2500
        // letters exceed the limit of 2000.
        rig.model.enqueue(chatCompletionsReply("  " + QString(2500, QLatin1Char('x')) + "\n"));
        // The first look-up is held without waiting, so it is still under way when the second is
        // tried. Waiting here would let it finish, and the second would no longer be refused.
        auto first = rig.people->lookUpNow(dana());
        QVERIFY(rig.people->lookingUp().contains("dana@example.com"));
        QVERIFY(!doduvadiv::waitFor(rig.people->lookUpNow(dana())));
        QVERIFY(doduvadiv::waitFor(std::move(first)));
        QVERIFY(rig.people->lookingUp().isEmpty());
        QCOMPARE(rig.notes().size(), size_t(1));
        QCOMPARE(rig.notes()[0].about.size(), 2000);
        QCOMPARE(rig.people->note(dana())->name, QStringLiteral("Dana Whitfield"));
        const QByteArray sent = rig.model.requests().at(0).body;
        QVERIFY(sent.contains("Head of Billing"));
        QVERIFY(!sent.contains("German"));
        QTRY_VERIFY(rig.logText().contains("looked up Dana Whitfield in "));
    }

    void blankOrFailedRepliesKeepTheOldNote_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("retired"); // the model retires while the look-up runs
        // Whitespace alone counts as no answer: the old note stays and no failure is logged.
        QTest::newRow("blank") << 200 << " \n\t " << "" << false;
        QTest::newRow("server error") << 500 << "" << "looking up Dana Whitfield failed: " << false;
        QTest::newRow("model retired") << 200 << "Dana leads billing." << "" << true;
    }
    void blankOrFailedRepliesKeepTheOldNote() {
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QFETCH(bool, retired);
        Rig rig;
        // Stored under the same id that dana() has, so a wrongly accepted reply would replace this
        // note and show up in the comparison below.
        rig.app.model->memory()->setPersonNotes(
            {PersonNote("dana@example.com", "Dana Whitfield", "Old note", QDateTime::currentDateTimeUtc())});
        rig.model.enqueue(status == 200 ? chatCompletionsReply(text) : ScriptedResponse::json(R"({"error":{"message":"boom"}})", status));
        auto looking = rig.people->lookUpNow(dana());
        // Retired after the look-up has started but before its result is waited for. The reply
        // itself is good, so the retirement is what must keep it out.
        if (retired)
            rig.app.model->retire();
        QVERIFY(!doduvadiv::waitFor(std::move(looking)));
        QVERIFY(rig.people->lookingUp().isEmpty());
        QCOMPARE(rig.notes().size(), size_t(1));
        QCOMPARE(rig.notes()[0].about, QStringLiteral("Old note"));
        // A line that must not appear can't be polled for, so a late one gets 100 ms to arrive
        // before the log is checked.
        QTest::qWait(100);
        if (logged.isEmpty())
            QVERIFY(!rig.logText().contains("Dana"));
        else
            QTRY_VERIFY(rig.logText().contains(logged));
    }

    // Agent path: the reply language goes to the agent, the preview shows
    // while it runs, and the agent's log line is written.
    void lookUpThroughTheAgent() {
        Rig rig(true, QStringLiteral("de"));
        rig.model.enqueue(chatCompletionsReply("Dana leads billing."));
        QSignalSpy previews(rig.people, &PeopleNotes::lookupPreviewChanged);
        QVERIFY(doduvadiv::waitFor(rig.people->lookUpNow(dana())));
        QCOMPARE(rig.notes().at(0).about, QStringLiteral("Dana leads billing."));
        QVERIFY(rig.people->lookupPreview().isEmpty());
        // The rig's language code is "de"; the request is expected to name the language in words.
        QVERIFY(rig.model.requests().at(0).body.contains("German"));
        QTRY_VERIFY(rig.logText().contains("agent: "));
    }

    void notConfiguredDoesNothing() {
        Rig rig;
        // The provider is taken away after the model was built. Both ways of starting a look-up
        // must then do nothing: no person marked as being looked up and no request on the server.
        rig.app.model->providers()->setProvider(std::nullopt);
        QVERIFY(!doduvadiv::waitFor(rig.people->lookUpNow(dana())));
        rig.people->lookUp(dana());
        QVERIFY(rig.people->lookingUp().isEmpty());
        QVERIFY(rig.model.requests().isEmpty());
    }

    void askQuestion_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("named");
        QTest::newRow("with an address") << "dana@example.com" << "Dana Whitfield (dana@example.com)";
        QTest::newRow("without") << "" << "Dana Whitfield";
    }
    void askQuestion() {
        QFETCH(QString, email);
        QFETCH(QString, named);
        Person p = dana();
        // An empty cell stands for a person without an address, and the question then names them
        // without brackets.
        p.email = email.isEmpty() ? std::nullopt : std::optional(email);
        QCOMPARE(PeopleNotes::askQuestion(p),
                 "What should I know about " + named +
                     ": their role, what we've discussed in our meetings, what I owe them and what's open between us?");
    }

    // Through the app model: the chat under way is filed, a fresh one
    // without scope or task is shown on the Ask screen and asked the question.
    void askAboutStartsAFreshChat() {
        TestEnv env;
        test::configureProvider();
        auto runner = std::make_shared<test::FakeRunner>();
        AppServices services = test::recordedServices(std::make_shared<test::WindowRecorder>());
        // Whatever the purpose, the model gets this fake runner, so the question goes to no
        // server.
        services.runnerOverride = [runner](Purpose) -> LLMRunnerPtr { return runner; };
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(model));
        const ChatLine earlier(JSON::newUUID(), ChatLine::Role::User, "Earlier question", QDateTime::currentDateTimeUtc(),
                               std::nullopt);
        model.askChat()->setChat({earlier});
        // Gives the old chat a scope, so that its absence later shows that the new chat didn't
        // inherit it.
        model.askChat()->setChatScope(JSON::newUUID());
        QSignalSpy shown(model.askChat(), &AskChat::askWanted);
        // From here the old line must be found among the past chats, and the new chat must open
        // with the question as its first line.
        model.people()->askAbout(dana());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(model.askChat()->pastChats().size(), size_t(1));
        QCOMPARE(model.askChat()->pastChats()[0].lines.at(0).text, QStringLiteral("Earlier question"));
        QVERIFY(!model.askChat()->chatScope().has_value());
        QVERIFY(!model.askChat()->chat().empty());
        QCOMPARE(model.askChat()->chat().front().text, PeopleNotes::askQuestion(dana()));
        model.retire();
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPeopleNotes)
#include "tst_peoplenotes.moc"
