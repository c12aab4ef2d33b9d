#include "support/TestMain.h"
#include "screens/glossary/GlossaryRig.h"

#include "model/live/TermResearch.h"
#include "model/people/PeopleRules.h"
#include "widgets/GlossaryParts.h"
#include "screens/glossary/GlossaryRow.h"
#include "support/ManualAnimationClock.h"
#include "widgets/CardParts.h"
#include "widgets/LazyRows.h"
#include "widgets/LinkOpener.h"
#include "widgets/RevealBox.h"
#include "window/MainView.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_glossary_ui {

using test::GlossaryRig;

TermEntry entry(const QString &term, const QString &explanation, qint64 unfamiliarity, bool known = false) {
    TermEntry e;
    e.key = term.toLower();
    e.term = term;
    e.explanation = explanation;
    e.unfamiliarity = unfamiliarity;
    e.rating = Hint::ratingFor(unfamiliarity);
    e.known = known;
    return e;
}

QStringList terms(const std::vector<TermEntry> &entries) {
    QStringList out;
    for (const TermEntry &e : entries)
        out << e.term;
    return out;
}

QString researchReply(const QString &summary, const QString &url) {
    return QStringLiteral(R"({"summary":"%1","details":["Owned by finance"],"links":[{"title":"Wiki page","url":"%2"},)"
                          R"({"title":"Board deck","source":"Drive"}],"people":["Dana"]})")
        .arg(summary, url);
}

// The "To learn" page, "ARR" first, with research that answers at once.
auto arrFirst(GlossaryRig &rig) {
    Settings::setValue(GlossaryRules::filterKey, QStringLiteral("To learn"));
    rig.llm.setHandler([](const test::ReceivedRequest &) {
        return test::chatCompletionsReply(researchReply("Annual recurring revenue, by contract.", "https://wiki.example/arr"));
    });
    rig.seeded();
    return rig.view();
}

class TestGlossary : public QObject {
    Q_OBJECT

private Q_SLOTS:

    // ---- rules ----

    void entriesRule_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("to learn leaves known and probably known out") << "To learn" << "" << QStringList{"ARR", "NRR"};
        QTest::newRow("all") << "All" << "" << QStringList{"ARR", "NRR", "churn", "Okta"};
        QTest::newRow("known") << "Known" << "" << QStringList{"Okta"};
        QTest::newRow("team without a team lists all") << "Team" << "" << QStringList{"ARR", "NRR", "churn", "Okta"};
        QTest::newRow("unknown stored value reads as to learn") << "Everything" << "" << QStringList{"ARR", "NRR"};
        QTest::newRow("capitals find small letters") << "All" << "CHURN" << QStringList{"churn"};
        QTest::newRow("the explanation is searched") << "All" << "recurring" << QStringList{"ARR"};
        QTest::newRow("a blank is a real search") << "All" << " " << QStringList{"ARR", "NRR", "churn", "Okta"};
        QTest::newRow("untrimmed") << "All" << "ARR " << QStringList{};
        QTest::newRow("filter before search") << "Known" << "ARR" << QStringList{};
    }
    void entriesRule() {
        QFETCH(QString, filter);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        const std::vector<TermEntry> all{entry("ARR", "Annual recurring revenue", 95),
                                         entry("NRR", "Net revenue retention", 70),
                                         entry("churn", "Customers who leave", 30),
                                         entry("Okta", "The sign in service", 90, true)};
        QCOMPARE(terms(GlossaryRules::entries(all, GlossaryRules::fromRawValue(filter), search)), expected);
    }

    // The list folds its rows once and each search only what was typed: it
    // must answer as a case-insensitive contains does, letter by letter.
    void searchFolding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("expected");
        QTest::newRow("capitals") << "Net Revenue" << "REVENUE" << true;
        QTest::newRow("greek final sigma") << "\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3" << "\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2" << true;
        QTest::newRow("one letter never becomes two") << "Stra\u00DFe" << "STRASSE" << false;
        QTest::newRow("letters beyond the basic plane")
            << QString::fromUcs4(U"\U00010400x") << QString::fromUcs4(U"\U00010428X") << true;
        const QChar lone(0xD800);
        QTest::newRow("a lone surrogate") << QString(u'a') + lone + u'b' << QString(lone) + u'B' << true;
        QTest::newRow("untrimmed") << "kubectl" << "KUBECTL " << false;
        QTest::newRow("first letter again before the match") << "the term" << "TERM" << true;
        QTest::newRow("at the very end") << "launch" << "NCH" << true;
        QTest::newRow("the whole text") << "arr" << "ARR" << true;
        QTest::newRow("longer than the text") << "arr" << "ARRS" << false;
        QTest::newRow("first letter only too late") << "abct" << "TX" << false;
    }
    void searchFolding() {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(bool, expected);
        QCOMPARE(GlossaryRules::containsText(text, search), expected);
        QCOMPARE(GlossaryRules::matches(entry(text, QString(), 90), search), expected);
        QCOMPARE(GlossaryRules::matches(entry(QStringLiteral("term"), text, 90), search), expected);
        Person p;
        p.name = text;
        QCOMPARE(PeopleRules::matches(p, QString(), search), expected);
        QCOMPARE(PeopleRules::matches(Person{}, text, search), expected);
    }

    void teamEditorRules_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<bool>("canSave");
        QTest::newRow("both") << "NRR" << "Net revenue retention" << true;
        QTest::newRow("term of spaces") << "   " << "Meaning" << false;
        QTest::newRow("meaning of tabs") << "NRR" << "\t \t" << false;
        QTest::newRow("meaning of line breaks is empty once trimmed") << "NRR" << "\n\n" << false;
    }
    void teamEditorRules() {
        QFETCH(QString, term);
        QFETCH(QString, meaning);
        QFETCH(bool, canSave);
        QCOMPARE(GlossaryRules::canSaveTeamTerm(term, meaning), canSave);
    }

    void addedByLine() {
        TeamTools::Term t;
        t.addedBy = {QStringLiteral("ann@team.test"), QStringLiteral("Ann Lee")};
        t.updatedBy = t.addedBy;
        QCOMPARE(GlossaryRules::addedByLine(t), QString("Added by Ann Lee"));
        t.updatedBy = {QStringLiteral("bob@team.test"), QString()};
        QCOMPARE(GlossaryRules::addedByLine(t), QString("Added by Ann Lee \u00B7 edited by bob@team.test"));
    }

    // Research links leave only through LinkOpener, and only for the schemes it allows.
    void researchLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://wiki.acme.test/arr" << true;
        QTest::newRow("mailto") << "mailto:dana@acme.test" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("not a url") << "wiki page" << false;
        QTest::newRow("none") << "" << false;
    }
    void researchLinks() {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QList<QUrl> opened;
        LinkOpener::setOpener([&](const QUrl &u) {
            opened << u;
            return true;
        });
        HintResearch::Link link{QStringLiteral("Wiki page"), url.isEmpty() ? std::nullopt : std::optional<QString>(url),
                                QStringLiteral("Confluence")};
        std::unique_ptr<QWidget> row(CardParts::researchLink(link));
        auto *button = row->findChild<QToolButton *>("researchLink");
        QCOMPARE(button != nullptr, opens);
        if (button) {
            button->click();
            QCOMPARE(opened, QList<QUrl>({QUrl(url)}));
        } else {
            QVERIFY(row->findChild<QLabel *>());
            QStringList texts;
            for (QLabel *l : row->findChildren<QLabel *>())
                texts << l->text();
            QVERIFY(texts.contains("Wiki page \u00B7 Confluence"));
        }
        LinkOpener::setOpener({});
    }

    // A card's buttons and badge drawn from copies shared across cards look
    // as drawn straight onto the card, at rest and in every other state.
    void cardPartsFromCopiesLookDrawnDirectly_data() {
        QTest::addColumn<QString>("state");
        for (const char *state : {"rest", "dark", "disabled", "focused", "pressed"})
            QTest::newRow(state) << QString(state);
    }
    void cardPartsFromCopiesLookDrawnDirectly() {
        QFETCH(QString, state);
        GlossaryCard card(true);
        if (state == "dark")
            card.setPalette(test::darkPalette());
        card.resize(420, 120);
        CardButton *copied = GlossaryParts::smallCardButton("I know this", "checkmark", &card);
        QPushButton *direct = GlossaryParts::smallButton("I know this", "checkmark", &card);
        Hint hint;
        hint.unfamiliarity = 95;
        CardBadge copiedBadge(hint, &card);
        RatingBadge directBadge(hint, &card);
        copied->setGeometry(20, 20, 120, 28);
        direct->setGeometry(220, 20, 120, 28);
        copiedBadge.setGeometry(20, 70, copiedBadge.sizeHint().width(), copiedBadge.sizeHint().height());
        directBadge.setGeometry(220, 70, directBadge.sizeHint().width(), directBadge.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const auto drawn = [&](QWidget *w) {
            if (state == "disabled")
                w->setEnabled(false);
            if (state == "focused")
                w->setFocus();
            if (state == "pressed")
                static_cast<QPushButton *>(w)->setDown(true);
            return card.grab(w->geometry()).toImage();
        };
        // Twice: the second copy comes from the cache.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(drawn(copied), drawn(direct));
            QCOMPARE(card.grab(copiedBadge.geometry()).toImage(), card.grab(directBadge.geometry()).toImage());
        }
    }

    // ---- the page ----

    void filtersSearchAndEmptyStates() {
        GlossaryRig rig;
        Settings::setValue(GlossaryRules::filterKey, QStringLiteral("nonsense"));
        rig.seeded();
        auto v = rig.view();
        QCOMPARE(v->filter(), GlossaryFilter::Learn);
        QCOMPARE(v->segmentTitles(), QStringList({"To learn", "All", "Known"}));
        QCOMPARE(v->filterMaximumWidth(), 420);
        QCOMPARE(v->titleText(), QString("Glossary"));
        QCOMPARE(terms(v->terms()->shown()), QStringList({"ARR", "NRR", "Canary", "kubectl"}));
        QTRY_VERIFY(v->list()->liveWidgets().size() == 4);
        const int builds = v->entries()->builds();
        GlossaryRow *arr = v->rowFor(QStringLiteral("arr"));
        QVERIFY(arr);
        QCOMPARE(arr->statusText(), QString("Likely new"));
        QCOMPARE(arr->metaText(), QString("Finance wiki | Seen 1\u00D7 \u00B7 yesterday"));
        QCOMPARE(v->rowFor(QStringLiteral("canary"))->metaText(), QString("General knowledge | Seen 2\u00D7 \u00B7 2 days ago"));
        test::saveShot(v.get(), "glossary-learn-light");
        v->setPalette(test::darkPalette());
        QApplication::processEvents();
        test::saveShot(v.get(), "glossary-learn-dark");

        QTest::keyClicks(v->searchField(), "CANARY");
        QCOMPARE(terms(v->terms()->shown()), QStringList({"Canary"}));
        v->searchField()->clear();
        QTest::keyClicks(v->searchField(), "recurring");
        QCOMPARE(terms(v->terms()->shown()), QStringList({"ARR"}));
        v->searchField()->setText("zzz");
        QCOMPARE(v->emptyTitle(), QString("No matches"));
        QCOMPARE(v->emptyDescription(), QString());
        QVERIFY(v->guideButton()->isEnabled());
        QCOMPARE(v->entries()->builds(), builds); // typing filters; it never rebuilds the index

        // Every term filtered out, no search: "No terms yet" with its description.
        v->searchField()->clear();
        v->setFilter(GlossaryFilter::Known);
        QCOMPARE(Settings::string(GlossaryRules::filterKey), QString("Known"));
        QCOMPARE(v->emptyTitle(), QString("No terms yet"));
        QVERIFY(v->emptyDescription().startsWith("Terms explained during your meetings"));
    }

    // Typing on looks again only at the terms the shorter search kept; a
    // deleted character, a term whose text changed and another filter bring
    // back every term that holds the search.
    void searchTypedOnAndBack() {
        GlossaryRig rig;
        Settings::setValue(GlossaryRules::filterKey, QStringLiteral("All"));
        rig.seeded();
        auto v = rig.view();
        const auto typed = [&](const QString &text) {
            v->searchField()->setText(text);
            return terms(v->terms()->shown());
        };
        // A term, its explanation and the next term are separate texts.
        QCOMPARE(typed("arrannual"), QStringList());
        QCOMPARE(typed("revenuenrr"), QStringList());
        QCOMPARE(typed("re"), QStringList({"ARR", "NRR", "Canary"}));
        QCOMPARE(typed("rev"), QStringList({"ARR", "NRR"}));
        QCOMPARE(typed("re"), QStringList({"ARR", "NRR", "Canary"}));
        QCOMPARE(typed("rel"), QStringList({"Canary"}));

        // kubectl, out since "re", now holds "rel": it shows at once and while typing on.
        MeetingRecord standup = *rig.model->meetings()->find(GlossaryRig::standup);
        standup.hints[0].explanation = QStringLiteral("The cluster release tool");
        rig.model->meetings()->upsert(standup);
        QCOMPARE(terms(v->terms()->shown()), QStringList({"Canary", "kubectl"}));
        QCOMPARE(typed("rele"), QStringList({"Canary", "kubectl"}));

        // Terms another filter hid were not looked at: they are when it is lifted.
        v->setFilter(GlossaryFilter::Known);
        QCOMPARE(typed("relea"), QStringList());
        v->setFilter(GlossaryFilter::All);
        QCOMPARE(terms(v->terms()->shown()), QStringList({"Canary", "kubectl"}));
        QCOMPARE(typed("RELEASE TOOL"), QStringList({"kubectl"}));
    }

    void markingKnownMovesTheTerm() {
        GlossaryRig rig;
        Settings::setValue(GlossaryRules::filterKey, QStringLiteral("To learn"));
        rig.seeded();
        auto v = rig.view();
        QTRY_VERIFY(v->rowFor(QStringLiteral("arr")));
        GlossaryRow *arr = v->rowFor(QStringLiteral("arr"));
        QCOMPARE(arr->knownButton()->text(), QString("I know this"));
        QTest::mouseClick(arr->knownButton(), Qt::LeftButton);
        QCOMPARE(terms(v->terms()->shown()), QStringList({"NRR", "Canary", "kubectl"}));
        QVERIFY(rig.model->data()->profile().knows(QStringLiteral("ARR")));
        QVERIFY(rig.model->data()->profile().knows(QStringLiteral("A R R"))); // the heard spelling too
        v->list()->layoutNow();
        QTest::mouseClick(v->rowFor(QStringLiteral("nrr"))->knownButton(), Qt::LeftButton);
        v->setFilter(GlossaryFilter::Known);
        QCOMPARE(terms(v->terms()->shown()), QStringList({"ARR", "NRR"}));
        v->list()->layoutNow();
        GlossaryRow *nrr = v->rowFor(QStringLiteral("nrr"));
        QVERIFY(nrr);
        QCOMPARE(nrr->statusText(), QString("Known"));
        QCOMPARE(nrr->knownButton()->text(), QString("Mark as new"));
        std::unique_ptr<QMenu> menu(nrr->buildMenu(nullptr));
        QCOMPARE(menu->actions().first()->text(), QString("Mark as new"));
        for (QAction *a : menu->actions())
            QVERIFY(a->text() != "Add to Team Glossary"); // no team
        menu->actions().first()->trigger();
        QCOMPARE(terms(v->terms()->shown()), QStringList({"ARR"}));
    }

    void spaceFilterAndTitle() {
        GlossaryRig rig;
        Settings::setValue(GlossaryRules::filterKey, QStringLiteral("All"));
        rig.seeded();
        auto v = rig.view();
        rig.nav.setSpace(GlossaryRig::acme);
        QCOMPARE(v->titleText(), QString("Glossary \u00B7 Acme"));
        QCOMPARE(terms(v->terms()->shown()), QStringList({"ARR", "NRR", "churn"}));
        QVERIFY(v->guideButton()->isEnabled());
        rig.nav.setSpace(GlossaryRig::empty);
        QCOMPARE(v->titleText(), QString("Glossary \u00B7 Quiet"));
        QVERIFY(!v->guideButton()->isEnabled());
        QCOMPARE(v->emptyTitle(), QString("No terms yet"));
        rig.nav.setSpace(std::nullopt);
        QVERIFY(v->guideButton()->isEnabled());
        // The guide of all spaces goes to the archive.
        v->guideButton()->click();
        QTRY_COMPARE(rig.model->data()->archive().size(), size_t(1));
    }

    void storedTeamFilterWithoutTeamListsEverything() {
        GlossaryRig rig;
        Settings::setValue(GlossaryRules::filterKey, QStringLiteral("Team"));
        rig.seeded();
        auto v = rig.view();
        QCOMPARE(v->filter(), GlossaryFilter::Team);
        QCOMPARE(v->segmentTitles().size(), 3);
        QVERIFY(!v->teamList());
        QCOMPARE(terms(v->terms()->shown()), QStringList({"ARR", "NRR", "churn", "Canary", "kubectl"}));
    }

    // Opening a card starts research once; a failed search is stored and
    // "Search again" replaces it; links open only when their scheme may.
    void researchFromTheCard() {
        GlossaryRig rig;
        Settings::setValue(GlossaryRules::filterKey, QStringLiteral("To learn"));
        int calls = 0;
        rig.llm.setHandler([&](const test::ReceivedRequest &) {
            ++calls;
            if (calls == 1)
                return test::ScriptedResponse::json(R"({"error":{"message":"overloaded"}})", 500);
            return test::chatCompletionsReply(researchReply("Kubectl talks to the cluster.", "javascript:alert(1)"));
        });
        rig.seeded();
        auto v = rig.view();
        QTRY_VERIFY(v->rowFor(QStringLiteral("kubectl")));
        GlossaryRow *row = v->rowFor(QStringLiteral("kubectl"));
        QTest::mouseClick(row->moreButton(), Qt::LeftButton);
        QVERIFY(row->expanded());
        auto kubectl = [&] { return v->rowFor(QStringLiteral("kubectl")); };
        QTRY_VERIFY(kubectl() && kubectl()->researchText().startsWith(TermResearch::failurePrefix));
        QTRY_VERIFY(kubectl()->searchAgainButton());
        row = kubectl();
        QCOMPARE(calls, 1);
        QCOMPARE(row->meetingChips(), QStringList({"Platform standup"}));
        // Closing and opening again starts nothing: the failure is research.
        row->toggle();
        row->toggle();
        QTest::qWait(50);
        QCOMPARE(calls, 1);
        row = v->rowFor(QStringLiteral("kubectl"));
        row->searchAgainButton()->click();
        QTRY_VERIFY(kubectl() && kubectl()->researchText().startsWith("Kubectl talks to the cluster."));
        row = kubectl();
        QCOMPARE(calls, 2);
        QVERIFY(row->researchText().contains("Dana"));
        // "javascript:" is no link: only the document label shows.
        QVERIFY(row->findChildren<QToolButton *>("researchLink").isEmpty());
        // The open card makes room for its details.
        QTRY_VERIFY(kubectl()->height() > v->rowFor(QStringLiteral("arr"))->height() + 60);
        test::saveShot(v.get(), "glossary-research-light");
        v->setPalette(test::darkPalette());
        QApplication::processEvents();
        test::saveShot(v.get(), "glossary-research-dark");
    }

    // The details open and close on the spring, and the list makes room as
    // the card grows: short of the open height just after the click, there later.
    void detailsOpenAndCloseOnTheSpring() {
        GlossaryRig rig;
        auto v = arrFirst(rig);
        QTRY_VERIFY(v->rowFor(QStringLiteral("arr")));
        LazyRows *list = v->list();
        auto arr = [&] { return v->rowFor(QStringLiteral("arr")); };
        list->layoutNow();
        const int closed = list->rowRect(0).height();
        // The spring moves only as the test moves its clock, however busy the machine is.
        test::ManualAnimationClock clock;
        auto settle = [&] {
            while (arr()->isAnimating()) {
                clock.advanceBy(16);
                QApplication::processEvents();
            }
            QTRY_COMPARE(list->rowRect(0).height(), arr()->heightForWidth(list->rowRect(0).width()));
            list->layoutNow();
        };

        // Long enough for every posted layout request to have been handled.
        auto justAfterClick = [&] {
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
            clock.advanceBy(16);
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
            list->layoutNow();
        };
        QTest::mouseClick(arr()->moreButton(), Qt::LeftButton);
        justAfterClick();
        const int justAfter = list->rowRect(0).height();
        QVERIFY2(arr()->detailsHeight() < arr()->openDetailsHeight(),
                 qPrintable(QStringLiteral("%1 of %2").arg(arr()->detailsHeight()).arg(arr()->openDetailsHeight())));
        test::saveShot(v.get(), "glossary-opening-light");
        // The research started on opening answers from the loopback model; the details grow with it.
        QTRY_VERIFY(arr()->researchText().startsWith("Annual recurring revenue, by contract."));
        settle();
        const int open = list->rowRect(0).height();
        QTRY_COMPARE(arr()->detailsHeight(), arr()->openDetailsHeight());
        QVERIFY(open > justAfter);
        QVERIFY(open > closed + 60);
        QCOMPARE(arr()->height(), open);
        QCOMPARE(list->rowRect(1).top(), list->rowRect(0).bottom() + 1 + 10); // the next card moved down

        QTest::mouseClick(arr()->moreButton(), Qt::LeftButton);
        justAfterClick();
        QVERIFY(!arr()->detailsKnownButton()); // closed, though still in sight
        QVERIFY(arr()->detailsHeight() > 20);
        QVERIFY(list->rowRect(0).height() > closed + 20);
        settle();
        QCOMPARE(list->rowRect(0).height(), closed);
        QCOMPARE(arr()->detailsHeight(), 0);
        QCOMPARE(list->rowRect(1).top(), list->rowRect(0).bottom() + 1 + 10);
    }

    // Every frame of the opening and the closing, as painted: the card above
    // the details (term, explanation, the line with "Less") is drawn as at
    // rest: the sliding details show only inside their box (that they stay
    // above the box's bottom is the box's own test). Also the open card at
    // rest, for looking at. On a busy machine the frames are further apart
    // and the box grows more from one to the next.
    void detailsDrawOnlyInTheirBox_data() {
        QTest::addColumn<int>("frameMs");
        QTest::newRow("60 frames a second") << 16;
        QTest::newRow("25 frames a second") << 40;
    }

    void detailsDrawOnlyInTheirBox() {
        GlossaryRig rig;
        auto v = arrFirst(rig);
        QTRY_VERIFY(v->rowFor(QStringLiteral("arr")));
        auto arr = [&] { return v->rowFor(QStringLiteral("arr")); };
        // What the screen shows once the work a turn of the event loop has
        // posted is done (the list following the card, its paint), in order.
        auto frame = [&] {
            QCoreApplication::sendPostedEvents();
            return v->screen()->grabWindow(v->winId()).toImage();
        };
        // Open once and wait for the research, so both runs below move the same details.
        QTest::mouseClick(arr()->moreButton(), Qt::LeftButton);
        QTRY_VERIFY(!arr()->isAnimating() && arr()->researchText().startsWith("Annual"));
        QApplication::processEvents();
        auto boxTop = [&] {
            const auto *box = arr()->findChild<RevealBox *>();
            return box->mapTo(v.get(), QPoint(0, 0)).y();
        };
        // Inside the card's outline, whose antialiased corners differ by a shade from one card height to another.
        const QRect above = QRect(arr()->mapTo(v.get(), QPoint(0, 0)),
                                  QPoint(arr()->mapTo(v.get(), QPoint(arr()->width() - 1, 0)).x(), boxTop() - 1))
                                .adjusted(14, 0, -14, 0);
        const QImage open = frame().copy(above);
        test::saveShot(v.get(), "glossary-open-light");
        v->setPalette(test::darkPalette());
        QApplication::processEvents();
        test::saveShot(v.get(), "glossary-open-dark");
        // Settled in the dark: the details' texts are in its colours too (a bullet's took the application's).
        QTRY_COMPARE(arr()->detailsHeight(), arr()->openDetailsHeight());
        QTRY_VERIFY([&] {
            for (QLabel *l : arr()->findChildren<QLabel *>())
                if (l->text() == QLatin1String("Owned by finance"))
                    return l->palette().color(QPalette::WindowText) == NamedColors::color(NamedColor::Label, v->palette());
            return false;
        }());
        test::saveShot(v.get(), "glossary-open-dark-settled");
        v->setPalette(QPalette());
        QApplication::processEvents();
        arr()->toggle();
        QTRY_VERIFY(!arr()->isAnimating());
        QApplication::processEvents();
        const QImage closed = frame().copy(above); // "More" where the open card says "Less"
        arr()->toggle();
        QTRY_VERIFY(!arr()->isAnimating());

        // Frame by frame at the rate the table gives, the same frames however busy the machine is.
        QFETCH(int, frameMs);
        test::ManualAnimationClock clock;
        for (bool opening : {false, true}) {
            QTest::mouseClick(arr()->moreButton(), Qt::LeftButton);
            int moved = 0;
            while (arr()->isAnimating()) {
                const int before = arr()->detailsHeight();
                clock.advanceBy(frameMs);
                const QImage now = frame();
                const GlossaryRow *row = arr();
                QVERIFY2(now.copy(above) == (opening ? open : closed),
                         qPrintable(QStringLiteral("%1, details %2 of %3 high: drawn over the card above them")
                                        .arg(opening ? "opening" : "closing")
                                        .arg(row->detailsHeight())
                                        .arg(row->openDetailsHeight())));
                if (row->detailsHeight() != before)
                    ++moved;
            }
            QVERIFY2(moved >= 3, qPrintable(QString::number(moved)));
        }
    }

    void meetingChipsAtMostSix() {
        GlossaryRig rig;
        Settings::setValue(GlossaryRules::filterKey, QStringLiteral("All"));
        AppModel &m = rig.seeded();
        QStringList titles;
        for (int i = 0; i < 8; ++i) {
            const QString id = QStringLiteral("44444444-0000-4000-8000-00000000000%1").arg(i);
            m.meetings()->upsert(GlossaryRig::meeting(id, QStringLiteral("Sync %1").arg(i), GlossaryRig::now.addDays(-30 + i),
                                                      {GlossaryRig::hint(QStringLiteral("OKR"), QStringLiteral("Goals"), 90)}));
            titles << QStringLiteral("Sync %1").arg(i);
        }
        auto v = rig.view();
        // Too narrow for six chips on one line: the open details are taller than their one-line hint.
        v->resize(520, v->height());
        QTRY_VERIFY(v->rowFor(QStringLiteral("okr")));
        GlossaryRow *row = v->rowFor(QStringLiteral("okr"));
        QVERIFY(row->metaText().section(" | ", 1).startsWith("Seen 8\u00D7 \u00B7 "));
        QTest::mouseClick(row->moreButton(), Qt::LeftButton);
        QCOMPARE(row->meetingChips(), titles.mid(0, 6)); // the six oldest
        QVERIFY(row->detailsKnownButton());
        QCOMPARE(row->detailsKnownButton()->text(), QString("I know this"));
        // At rest the details are whole, not cut at the top.
        QTRY_VERIFY(!row->isAnimating());
        QTRY_COMPARE(row->detailsHeight(), row->openDetailsHeight());
    }
};

} // namespace tst_glossary_ui

using tst_glossary_ui::TestGlossary;
DODUVADIV_TEST_MAIN(TestGlossary)
#include "tst_glossary_ui.moc"
