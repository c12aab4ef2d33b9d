#include "support/TestMain.h"
#include "support/ModelDoubles.h"
#include "model/AppModel.h"

#include "base/JSON.h"
#include "base/Settings.h"
#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_meetingcontext {
// The meeting under way as the live meeting would lend it, with what was done to it.
struct Meeting : MeetingContext::Meeting {
    // Empty until Rig::startMeeting fills it. current() lends out this very object, so a change
    // made through editCurrent is visible to the next reader.
    std::optional<MeetingRecord> meeting;
    // Starts as "unset" so that a reason nobody set can be told from the empty reason a work
    // meeting is given.
    QString personalReason = QStringLiteral("unset");
    // Pack calls in the order they came. Comparing the whole list also proves that no other pack
    // call was made.
    QStringList calls;
    std::optional<ContextPack> pack;
    QString status;
    // Holds nullopt while no build was asked for, "(none)" for a build without a hint, and
    // otherwise the hint itself.
    std::optional<QString> builtFor;
    int mirnStarts = 0;

    const std::optional<MeetingRecord> &current() const override { return meeting; }
    // Needs a meeting: the optional is dereferenced unchecked, so the context has to look at
    // current() first.
    void editCurrent(const std::function<void(MeetingRecord &)> &change) override { change(*meeting); }
    void setPersonalReason(const QString &reason) override { personalReason = reason; }
    HintEngine *engine() const override { return nullptr; }
    void setPack(const ContextPack &p) override {
        calls << QStringLiteral("setPack");
        pack = p;
    }
    void setStatus(const QString &s) override { status = s; }
    // The pack's title goes into the entry, so a test can tell which of several possible packs was
    // picked, as in "use Cached".
    void useContextPack(const ContextPack &p) override {
        calls << QStringLiteral("use ") + p.meetingTitle;
        pack = p;
    }
    // The builder is dropped unrun. Its maxAge and the hint are what the tests compare, so a
    // maxAge of 600 is kept as "build 600s".
    void startPackBuilder(ContextPackBuilder builder, std::optional<QString> hint) override {
        calls << QStringLiteral("build %1s").arg(builder.maxAge);
        builtFor = hint.value_or(QStringLiteral("(none)"));
    }
    void startMirnContext(MirnBridge, UserProfile) override { ++mirnStarts; }
};

// The model's neighbours around a context of its own, on the stand-in meeting.
struct Rig {
    // Declared first and so destroyed last, after the model and the context that work in its
    // folder.
    test::TestEnv env;
    Meeting meeting;
    std::unique_ptr<AppModel> model;
    // Declared after the meeting and the model, so it goes before them; it was given pointers to
    // both.
    std::unique_ptr<MeetingContext> own;

    explicit Rig(const QString &provider = QString()) {
        // An empty provider leaves the setting untouched, so the default applies. Settings are
        // written before the model is built so that it starts with them.
        if (!provider.isEmpty())
            Settings::setValue(QStringLiteral("aiProvider"), provider);
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        AppServices services;
        services.appLanguage = QStringLiteral("en");
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        test::started(*model);
        own = std::make_unique<MeetingContext>(MeetingContext::Neighbours{.workspace = {.log = model->sharedLog(), .clock = model->clock(), .settings = model->settings(), .providers = model->providers(), .runners = &model->runners(), .servers = model->servers(), .data = model->data(), .memory = model->memory()}, .meeting = &meeting, .teamTerms = model->glossary(), .notes = model->memoryNotes(), .briefing = model->briefingContext(), .packFile = model->file(QStringLiteral("context-pack.json"))});
    }
    MeetingContext *context() const { return own.get(); }
    void startMeeting(const QString &title) {
        // A new record each time, so a second call within a test carries over neither the id nor
        // the personal mark of the first.
        meeting.meeting = test::meeting(JSON::newUUID(), {"hello"});
        meeting.meeting->title = title;
    }
    // Flushes before reading, so that lines still held by the log are in the file.
    QString log() const {
        model->log().flush();
        return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
    }
};

// Makes terms T0, T1 and so on. With terms = 2 the glossary holds T0 and T1, the count that the
// log line "(2 terms)" reports.
ContextPack pack(const QString &title, int terms, const QDateTime &builtAt) {
    std::vector<GlossaryEntry> glossary;
    for (int i = 0; i < terms; ++i)
        glossary.push_back(GlossaryEntry{QStringLiteral("T%1").arg(i), QStringLiteral("m"), std::nullopt, false});
    return ContextPack(title, {}, QString(), glossary, builtAt);
}

class TestMeetingContext : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingWithoutAMeeting() {
        Rig rig;
        // No meeting was started, so the call has to stop before editCurrent, which would
        // dereference an empty optional.
        rig.context()->setMeetingPersonal(true, QStringLiteral("you're only listening"));
        QVERIFY(rig.meeting.calls.isEmpty());
        QCOMPARE(rig.meeting.personalReason, QStringLiteral("unset"));
        // Both log lines, "meeting is personal" and "meeting is work", begin this way, so one
        // check rules out both.
        QVERIFY(!rig.log().contains(QStringLiteral("meeting is")));
    }

    void aPersonalMeetingGetsTheEmptyPack() {
        Rig rig;
        rig.startMeeting(QStringLiteral("Dentist"));
        rig.context()->setMeetingPersonal(true, QStringLiteral("on a personal calendar"));
        QCOMPARE(rig.meeting.meeting->personal, std::optional<bool>(true));
        QCOMPARE(rig.meeting.personalReason, QStringLiteral("on a personal calendar"));
        // The empty pack is set directly: the list shows neither a pack put to use nor a build.
        QCOMPARE(rig.meeting.calls, QStringList{"setPack"});
        QCOMPARE(*rig.meeting.pack, ContextPack::empty());
        QVERIFY(rig.log().contains(QStringLiteral("meeting is personal (on a personal calendar)\n")));
    }

    void aWorkMeetingBuildsItsPack() {
        Rig rig; // no provider: the command-line tool can always look things up
        rig.startMeeting(QStringLiteral("Pricing review"));
        rig.context()->setMeetingPersonal(false, QString());
        // The field has three states. Comparing with an optional holding false tells a meeting
        // classed as work from one not classed yet.
        QCOMPARE(rig.meeting.meeting->personal, std::optional<bool>(false));
        QCOMPARE(rig.meeting.personalReason, QString());
        QVERIFY(rig.log().contains(QStringLiteral("meeting is work\n")));
        QCOMPARE(rig.meeting.status, MeetingContext::gatheringStatus);
        QCOMPARE(rig.meeting.calls, QStringList{"build 600s"});
        QCOMPARE(rig.meeting.builtFor, std::optional<QString>(QStringLiteral("Pricing review")));

        // Untitled: built without a hint.
        rig.meeting.calls.clear();
        rig.startMeeting(QString());
        rig.context()->setMeetingPersonal(false, QString());
        // builtFor still held "Pricing review" from the first build, so this also proves that a
        // second build was asked for.
        QCOMPARE(rig.meeting.builtFor, std::optional<QString>(QStringLiteral("(none)")));
    }

    void preparedContextOnlyWhenFreshAndForThisMeeting_data() {
        QTest::addColumn<QString>("preparedTitle");
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("used");
        // The age limit is exclusive: a pack 1799 s old is used, one of 1800 s is refused.
        QTest::newRow("fresh") << "Pricing review" << qint64(1799) << true;
        QTest::newRow("1800 s old") << "Pricing review" << qint64(1800) << false;
        // Only 60 s old, so nothing but the lower-case p can be the ground for refusing it.
        QTest::newRow("other case") << "pricing review" << qint64(60) << false;
    }
    void preparedContextOnlyWhenFreshAndForThisMeeting() {
        QFETCH(QString, preparedTitle);
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, used);
        Rig rig;
        // The age is counted back from the model's time, as the context was given the model's
        // clock.
        const QDateTime built = rig.model->now().addSecs(-ageSeconds);
        // The pack is titled "Prepared" whatever meeting it was prepared for, so "use Prepared"
        // names the pack and not the meeting.
        rig.context()->setPreparedContext(PreparedContext{"event-1", preparedTitle, pack("Prepared", 2, built), built});
        rig.startMeeting(QStringLiteral("Pricing review"));
        rig.context()->setMeetingPersonal(false, QString());
        QCOMPARE(rig.meeting.calls.contains(QStringLiteral("use Prepared")), used);
        // A refused pack falls through to a normal build, so each row ends in one of the two and
        // not both.
        QCOMPARE(rig.meeting.calls.contains(QStringLiteral("build 600s")), !used);
        QCOMPARE(rig.log().contains(QStringLiteral("using context prepared before the meeting (2 terms)")), used);
    }

    void aFreshCachedPackIsUsed() {
        Rig rig;
        // Written after the context was made, so the file has to be read when the meeting is
        // classed, not at construction.
        rig.env.writeFile(QStringLiteral("context-pack.json"),
                          ContextPackBuilder::encode(pack("Cached", 1, QDateTime::currentDateTimeUtc())));
        rig.startMeeting(QStringLiteral("Pricing review"));
        rig.context()->setMeetingPersonal(false, QString());
        QCOMPARE(rig.meeting.calls, QStringList{"use Cached"});
        // The gathering status belongs to a build; with a pack at hand it is not shown.
        QVERIFY(rig.meeting.status.isEmpty());
    }

    void noPackWithoutAWayToTheUsersSources() {
        Rig rig(QStringLiteral("openai")); // no MCP server, no connector bridge
        rig.startMeeting(QStringLiteral("Pricing review"));
        rig.context()->setMeetingPersonal(false, QString());
        // This rules out setPack as well: unlike a personal meeting, this one is not even given
        // the empty pack.
        QVERIFY(rig.meeting.calls.isEmpty());
    }

    void learnedTermsGiveAnEarlyPack() {
        Rig rig(QStringLiteral("openai"));
        LearnedMemory memory;
        memory.terms.insert("k8s", LearnedMemory::Term{"K8s", "Kubernetes", "a call", 3, QDateTime::currentDateTimeUtc()});
        rig.model->memory()->setLearned(memory);
        rig.startMeeting(QStringLiteral("Pricing review"));
        rig.context()->setMeetingPersonal(false, QString());
        // The early pack has no title, so the entry is "use " with nothing after the space.
        QCOMPARE(rig.meeting.calls, QStringList{"use "});
        QVERIFY(rig.meeting.pack->glossary.empty()); // the live meeting merges the terms in
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingContext)
} // namespace tst_meetingcontext

#include "tst_meetingcontext.moc"
