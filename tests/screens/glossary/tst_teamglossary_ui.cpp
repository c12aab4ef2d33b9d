/*
 * Runs the team glossary page against a fake account server, from the first listing through
 * search, adding, editing and deleting to leaving the filter. The rig fills the server and stores
 * the filter before the model is built, so the page opens straight on the team's terms. Changes
 * made in the list go through the model to the server, so the test waits for their results, while
 * search and button states are checked at once. The steps share one list and build on each other:
 * row positions used later depend on the terms added or removed before.
 */
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"

#include "model/glossary/GlossaryRules.h"
#include "model/navigation/MainNavigation.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamState.h"
#include "screens/glossary/GlossaryView.h"
#include "screens/glossary/TeamGlossaryList.h"
#include "widgets/LazyRows.h"

#include "base/Settings.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_teamglossary_ui {

// Milliseconds, the upper limit for each wait on the server; a wait ends as soon as its condition
// holds.
constexpr int wait = 30000;

using test::FakeAccountServer;

struct Rig : test::TeamModelRig {
    Rig() {
        // A reference into the server's own team, so the appends below change what it serves.
        FakeAccountServer::Team &t = *server.team(alpha);
        server.accounts["ann@team.test"] = QJsonObject{{"email", "ann@team.test"}, {"name", "Ann Lee"}};
        t.members.append(QPair<QString, QString>("ann@team.test", "member"));
        t.glossary.append({"t1", "ARR", "Annual recurring revenue", "ann@team.test", "ann@team.test"});
        // Added by one member and last edited by another, unlike "ARR", so the two cards cover
        // both forms of the added-by line.
        t.glossary.append({"t2", "QBR", "Quarterly business review", "ann@team.test", "me@team.test"});
        Settings::setValue(GlossaryRules::filterKey, QStringLiteral("Team"));
    }
};

// The names and the added-by lines of the shown cards, top first.
QStringList cardTexts(TeamGlossaryList *list) {
    QStringList out;
    // Only cards that currently have a widget are read, so the view must be tall enough to show
    // every expected card.
    for (QWidget *card : list->cards()->liveWidgets())
        for (QLabel *label : card->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                out << label->text();
    return out;
}

class TestTeamGlossary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void teamTermsAreListedAndEdited() {
        Rig rig;
        std::unique_ptr<AppModel> model = rig.build();
        QTRY_VERIFY_WITH_TIMEOUT(model->teams()->activeTeamID().has_value(), wait);
        MainNavigation nav;
        // Declared after the model and the navigation it refers to, so it is destroyed before
        // them.
        GlossaryView view(*model, nav);
        view.resize(1000, 800);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.segmentTitles(), QStringList({"To learn", "All", "Known", "Team"}), wait);
        QCOMPARE(view.filterMaximumWidth(), 520);
        QTRY_VERIFY_WITH_TIMEOUT(view.teamList(), wait);
        TeamGlossaryList *list = view.teamList();
        QTRY_COMPARE_WITH_TIMEOUT(list->shownTerms(), QStringList({"ARR", "QBR"}), wait);
        QCOMPARE(list->emptyText(), QString());
        QCOMPARE(cardTexts(list), QStringList({"ARR", "Added by Ann Lee", "QBR", "Added by Ann Lee \u00B7 edited by Me"}));
        QCOMPARE(list->editorTitle(), QString("Add a term"));
        QVERIFY(!list->saveButton()->isEnabled());

        // The page's search reaches the list: by a word of the meaning, any case.
        QTest::keyClicks(view.searchField(), "QUARTERLY");
        // Compared without waiting: the search has to filter the loaded rows within the key event.
        QCOMPARE(list->shownTerms(), QStringList({"QBR"}));
        view.searchField()->setText("nothing like it");
        QCOMPARE(list->emptyText(), QString("No matches"));
        view.searchField()->clear();

        // A meaning of line breaks only cannot be saved.
        QTest::keyClicks(list->termField(), "NRR");
        list->meaningField()->setPlainText("\n\n");
        QVERIFY(!list->saveButton()->isEnabled());
        // The trailing line break is deliberate: the server must receive the meaning without it.
        list->meaningField()->setPlainText("Net revenue retention\n");
        QVERIFY(list->saveButton()->isEnabled());
        list->saveButton()->click();
        QVERIFY(!list->saveButton()->isEnabled()); // while the save runs
        QTRY_COMPARE_WITH_TIMEOUT(list->shownTerms(), QStringList({"ARR", "NRR", "QBR"}), wait);
        QCOMPARE(list->termField()->text(), QString());
        QCOMPARE(list->problem(), std::nullopt);
        // The server appends, so the new term is last there although the list shows it second,
        // between "ARR" and "QBR".
        QCOMPARE(rig.server.team(rig.alpha)->glossary.last().meaning, QString("Net revenue retention"));

        // Editing keeps the name and changes the meaning in place.
        const TeamTools::Term qbr = model->glossary()->termRows()->rows()[2];
        list->edit(qbr);
        QCOMPARE(list->editorTitle(), QString("Edit term"));
        QVERIFY(!list->termField()->isEnabled());
        QCOMPARE(list->saveButton()->text(), QString("Save"));
        QVERIFY(list->cancelButton()->isVisible());
        list->meaningField()->setPlainText("The quarterly review with a customer");
        list->saveButton()->click();
        // The editor returning to its adding state marks the end of the save; only then is the
        // changed row read.
        QTRY_COMPARE_WITH_TIMEOUT(list->editorTitle(), QString("Add a term"), wait);
        QCOMPARE(model->glossary()->termRows()->rows()[2].meaning, QString("The quarterly review with a customer"));
        test::saveShot(&view, "glossary-team-light");
        view.setPalette(test::darkPalette());
        QApplication::processEvents();
        test::saveShot(&view, "glossary-team-dark");

        // Delete: no confirmation; the card goes.
        list->remove(model->glossary()->termRows()->rows()[0]);
        QTRY_COMPARE_WITH_TIMEOUT(list->shownTerms(), QStringList({"NRR", "QBR"}), wait);

        // Another filter drops the list and what was typed in it.
        QTest::keyClicks(list->termField(), "half");
        // The list goes away with the filter, so the local pointer must not be used from here on.
        view.setFilter(GlossaryFilter::All);
        QVERIFY(!view.teamList());
    }
};

} // namespace tst_teamglossary_ui

using tst_teamglossary_ui::TestTeamGlossary;
// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it.
DODUVADIV_TEST_MAIN(TestTeamGlossary)
#include "tst_teamglossary_ui.moc"
