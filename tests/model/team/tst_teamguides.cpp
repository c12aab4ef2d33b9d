/*
 * Runs the app model's team guides against a fake account server and a scripted model runner, from
 * drafting a guide to publishing, linking and deleting it. A test sets up its Rig, builds the
 * model, waits until the start-up has the teams and loads what it needs, such as the glossary a
 * draft is written from. It then looks at what the guides object holds, what was posted as a
 * notification and what reached Settings or the draft file. The model's own loads run alongside
 * the test's, so some results are polled for.
 */
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"

#include "team/TeamActivity.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace doduvadiv;

namespace tst_teamguides {

using Rig = test::TeamModelRig;

// Keeps the event loop running for up to 10 seconds until the start-up has opened a team; false
// means it never did.
bool teamsIn(AppModel &model) {
    return QTest::qWaitFor([&] { return model.teams()->openTeam().has_value(); }, 10000);
}
// An empty string stands for success, whichever other alternative the result holds, so comparing
// with "" checks that a call worked.
QString errorOf(const auto &result) {
    const auto *e = std::get_if<TeamGuides::GuideError>(&result);
    return e ? e->message : QString();
}

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and the slot of
// the same name without the suffix runs once per row.
class TestTeamGuides : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void draftingRunsOncePerTeamAndAnnouncesTheDraft() {
        Rig rig;
        rig.configureProvider();
        rig.server.team(rig.alpha)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        auto model = rig.build();
        QVERIFY(teamsIn(*model));
        doduvadiv::waitFor(model->glossary()->loadTeamGlossary());
        // Queued before the start, since the run takes its reply from here.
        rig.runner->state->fast.push_back(test::Reply::ok("# Welcome aboard\nRead this.", 200));
        model->guides()->startGuide(" \n", false);
        // Comes before the event loop has run again, so the first draft is still being written.
        // The single prompt and the first call's focus below show that this call was dropped.
        model->guides()->startGuide("again", false);
        QVERIFY(model->guides()->writingGuides().contains(rig.alpha));
        QTRY_VERIFY(model->guides()->guideDrafts().contains(rig.alpha));
        QVERIFY(model->guides()->writingGuides().isEmpty());
        QCOMPARE(rig.runner->state->fastPrompts.size(), 1);
        const GuideDraft draft = model->guides()->guideDrafts().value(rig.alpha);
        QCOMPARE(draft.title, QString("Welcome aboard"));
        QCOMPARE(draft.focus, QString(" \n")); // as given; the prompt had it trimmed
        // The store is opened afresh on the file, so this compares what is on disk with the draft
        // in memory.
        QCOMPARE(GuideDraftStore(rig.env.path("guide-drafts.json")).all(), std::vector<GuideDraft>{draft});
        QCOMPARE(rig.notes->posts.size(), 1);
        QCOMPARE(rig.notes->posts[0].id, "guide-draft-" + rig.alpha);
        QCOMPARE(rig.notes->posts[0].title, QString("Your onboarding guide is ready"));
        QCOMPARE(rig.notes->posts[0].body, QString("Review “Welcome aboard” and share it with Alpha."));
        QCOMPARE(rig.notes->posts[0].info, (QVariantMap{{"guideDraft", rig.alpha}}));
        // 27 is the whole reply: 16 characters of heading, the line break and 10 of text. The one
        // term is the Kafka entry loaded above.
        QVERIFY(rig.log(*model).contains("guide: drafted 27 characters from 0 recaps, 1 terms"));
        // A team without a draft is turned down; the next call, for the team that has one, opens
        // the review.
        QVERIFY(!model->guides()->openGuideDraftFromNotification("team-else"));
        QVERIFY(model->guides()->openGuideDraftFromNotification(rig.alpha));
        QVERIFY(model->guides()->reviewGuideDraft());
    }

    void draftingFailures_data() {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("material");
        QTest::addColumn<bool>("search");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no AI") << false << true << false << "Set up an AI provider in Profile & Settings first.";
        QTest::newRow("nothing to write from")
            << true << false << false << "There's nothing to write from yet. Add team glossary terms or share a few recaps first.";
        // The only row that gets as far as the fast reply, hence the only one that ends in "boom".
        QTest::newRow("the model fails") << true << true << false << "Couldn't write the guide: boom";
        QTest::newRow("searching writes from nothing") << true << false << true << "";
    }
    void draftingFailures() {
        QFETCH(bool, configured);
        QFETCH(bool, material);
        QFETCH(bool, search);
        QFETCH(QString, problem);
        Rig rig;
        if (configured)
            rig.configureProvider();
        if (material)
            rig.server.team(rig.alpha)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        // The two queues tell the paths apart: a plain draft takes the failing fast reply, one
        // with search the good workspace reply. The first two rows must stop before either, or
        // their message would be about "boom".
        rig.runner->state->fast.push_back(test::Reply::error("boom"));
        rig.runner->state->workspace.push_back(test::Reply::ok("# From the wiki\nx"));
        auto model = rig.build();
        QVERIFY(teamsIn(*model));
        doduvadiv::waitFor(model->glossary()->loadTeamGlossary());
        // The open team's members are material of their own.
        if (!material)
            model->teams()->setOpenTeam(std::nullopt);
        auto result = doduvadiv::waitFor(model->guides()->draftGuide("", search, "Alpha"));
        QCOMPARE(errorOf(result), problem);
    }

    // The reply has no heading to take a title from, so the title is made from the team's name.
    // The team is renamed after the start, and the draft must still carry the name from when it
    // was asked for.
    void theFallbackTitleIsTheTeamAtTheStart() {
        Rig rig;
        rig.configureProvider();
        rig.server.team(rig.alpha)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        auto model = rig.build();
        QVERIFY(teamsIn(*model));
        doduvadiv::waitFor(model->glossary()->loadTeamGlossary());
        rig.runner->state->fast.push_back(test::Reply::ok("No heading here.", 300));
        model->guides()->startGuide("", false);
        rig.server.team(rig.alpha)->name = "Renamed";
        doduvadiv::waitFor(model->teams()->loadTeams());
        // Makes sure the model knows the new name; otherwise the old one in the title would prove
        // nothing.
        QCOMPARE(model->teams()->activeTeamName(), QString("Renamed"));
        QTRY_VERIFY(model->guides()->guideDrafts().contains(rig.alpha));
        QCOMPARE(model->guides()->guideDrafts().value(rig.alpha).title, QString("Welcome to Alpha"));
    }

    void newGuidesAreAnnouncedOnce() {
        Rig rig;
        auto model = rig.build();
        QVERIFY(teamsIn(*model));
        doduvadiv::waitFor(model->guides()->loadGuides());
        // The first load finds no guides and announces nothing. Guides that turn up after it count
        // as new.
        QCOMPARE(Settings::value(TeamGuides::knownKey).toStringList(), QStringList());
        auto &guides = rig.server.team(rig.alpha)->guides;
        // The user's own guide, with the address in another case than the account's: it must still
        // be recognised as their own and not be announced.
        guides.append({"g1", "Mine", "body", "2026-12-14T10:00:00Z", "ME@team.test", "ME@team.test", false, std::nullopt});
        guides.append({"g2", "Theirs", "body", "2026-12-14T10:00:00Z", "ann@team.test", "ann@team.test", false, std::nullopt});
        guides.append({"g3", "Also theirs", "body", "2026-12-14T10:00:00Z", "ann@team.test", "ann@team.test", false, std::nullopt});
        rig.server.accounts.insert("ann@team.test", QJsonObject{{"email", "ann@team.test"}, {"name", "Ann"}});
        doduvadiv::waitFor(model->guides()->loadGuides());
        // A load the timer started meanwhile may be the one that applies.
        QTRY_COMPARE(model->guides()->teamGuides().size(), size_t(3));
        // Two guides by someone else are new, but there is one post, and it is about the first of
        // them.
        QCOMPARE(rig.notes->posts.size(), 1);
        QCOMPARE(rig.notes->posts[0].id, QString("guide-g2"));
        QCOMPARE(rig.notes->posts[0].body, QString("Theirs"));
        QCOMPARE(rig.notes->posts[0].info, (QVariantMap{{"guide", "g2"}}));
        doduvadiv::waitFor(model->guides()->loadGuides());
        QCOMPARE(rig.notes->posts.size(), 1);
        // All three ids are remembered, also the user's own and the one without a post, so none of
        // them comes up as new later.
        QCOMPARE(Settings::value(TeamGuides::knownKey).toStringList(), (QStringList{"g1", "g2", "g3"}));
    }

    void publishingAndLinks() {
        Rig rig;
        auto model = rig.build();
        QVERIFY(teamsIn(*model));
        // Written straight to the draft file. Saving a new guide for the same team has to remove
        // it, as the empty store below shows.
        GuideDraftStore(rig.env.path("guide-drafts.json"))
            .save(GuideDraft{.team = rig.alpha, .title = "T", .body = "B", .focus = "", .created = rig.clock->now()});
        auto saved = doduvadiv::waitFor(model->guides()->saveGuide(std::nullopt, "Welcome", "# Welcome\nHi"));
        QCOMPARE(errorOf(saved), QString());
        const TeamTools::Guide guide = std::get<TeamTools::Guide>(saved);
        QVERIFY(GuideDraftStore(rig.env.path("guide-drafts.json")).all().empty());
        // The new guide counts as known from the moment it is saved, so the next load doesn't
        // announce it to its own author.
        QVERIFY(Settings::value(TeamGuides::knownKey).toStringList().contains(guide.id));
        QTRY_COMPARE(model->guides()->guideRows()->rowCount(), 1);

        auto linked = doduvadiv::waitFor(model->guides()->setGuideLink(guide, true, 30));
        // std::get throws if the call ended in an error, so reaching the next line already means
        // that the link was made.
        const std::optional<QString> address = std::get<std::optional<QString>>(linked);
        QVERIFY(address && !address->isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), *address);
        // A load the team page or inbox started meanwhile can stand in for the
        // one the link change asked for; the list shows the newest.
        QTRY_VERIFY(model->guides()->teamGuides().front().linkOpen());
        // A marker text: switching the link off yields no address and must leave the clipboard as
        // it is.
        QGuiApplication::clipboard()->setText("kept");
        auto off = doduvadiv::waitFor(model->guides()->setGuideLink(guide, false, 0));
        QCOMPARE(std::get<std::optional<QString>>(off), std::optional<QString>());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));

        // Here an empty optional means success; a text would be the problem.
        QCOMPARE(doduvadiv::waitFor(model->guides()->deleteGuide(guide)), std::optional<QString>());
        QVERIFY(model->guides()->teamGuides().empty());
    }

    void withoutATeam() {
        Rig rig(true, false);
        auto model = rig.build();
        // No team ever opens here, so teamsIn() would run into its timeout. A loaded but empty
        // list is the sign that the start-up got this far.
        QTRY_VERIFY(model->teams()->teams().has_value());
        // Compared at the end: all three calls must be refused before anything goes to the server.
        const qsizetype before = rig.server.requests().size();
        TeamTools::Guide guide;
        guide.id = "g1";
        QCOMPARE(errorOf(doduvadiv::waitFor(model->guides()->saveGuide(std::nullopt, "t", "b"))), QString("Join a team first."));
        QCOMPARE(errorOf(doduvadiv::waitFor(model->guides()->setGuideLink(guide, true, 7))), QString("Join a team first."));
        QCOMPARE(doduvadiv::waitFor(model->guides()->deleteGuide(guide)), std::optional<QString>("Join a team first."));
        QCOMPARE(rig.server.requests().size(), before);
    }
};

} // namespace tst_teamguides

using tst_teamguides::TestTeamGuides;
// The clipboard needs a QGuiApplication, so this test can't use the guiless main.
DODUVADIV_TEST_MAIN(TestTeamGuides)
#include "tst_teamguides.moc"
