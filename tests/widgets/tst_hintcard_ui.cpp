/*
 * Drives a hint card on real widgets: its rating badge, opening and closing, footer controls,
 * research links, spring animation, long or odd text, and the context menu for a hint. Most tests
 * take a sample from hint(), give the card counting callbacks from Calls, change the card through
 * clicks, events or setters, and then compare the counters and the strings from visibleTexts().
 * Link opening, settings and text actions are reached through static or shared objects, so what
 * one test sets there can outlive its card.
 */
#include "support/TestMain.h"
#include "widgets/Chip.h"
#include "widgets/HintCard.h"
#include "richtext/HintMenu.h"
#include "widgets/LinkOpener.h"
#include "widgets/RatingBadge.h"

#include "base/JSON.h"
#include "base/Settings.h"

#include "support/UiShots.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_hintcard_ui {
Hint hint(const QString &term = QStringLiteral("Kafka"), qint64 score = 85) {
    Hint h;
    h.id = JSON::newUUID();
    h.term = term;
    h.explanation = QStringLiteral("A distributed log the data team uses.");
    h.unfamiliarity = score;
    h.reason = QStringLiteral("rare in your meetings");
    h.time = 60;
    return h;
}

// Counts how often a card calls back. The lambdas capture this object's address, so it must stay
// in place and outlive the card; the tests declare it before the card for that reason. Without
// undo, onUnknown stays an empty function, which the card takes as having no way back from known.
struct Calls {
    int expand = 0, known = 0, unknown = 0;
    HintCard::Callbacks callbacks(bool undo = false) {
        HintCard::Callbacks c{[this] { ++expand; }, [this] { ++known; }, {}};
        if (undo)
            c.onUnknown = [this] { ++unknown; };
        return c;
    }
};

// Labels come first, then buttons, in one list. Later checks with contains() compare whole
// strings, so a label reading "Evil · Slack" does not match "Evil". As isVisibleTo(w) is relative
// to w, a card that was never shown can be read too.
QStringList visibleTexts(QWidget *w) {
    QStringList texts;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w) && !l->text().isEmpty())
            texts.append(l->text());
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(w) && !b->text().isEmpty())
            texts.append(b->text());
    return texts;
}

class TestHintCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ratingBands_data() {
        QTest::addColumn<qint64>("score");
        QTest::addColumn<QString>("text");
        // The bands begin at 60 and 80, and each edge is tested from both sides. Scores outside 0
        // to 100 land in the nearest band.
        QTest::newRow("80") << qint64(80) << "Likely new";
        QTest::newRow("79") << qint64(79) << "Maybe new";
        QTest::newRow("60") << qint64(60) << "Maybe new";
        QTest::newRow("59") << qint64(59) << "Probably known";
        QTest::newRow("negative") << qint64(-5) << "Probably known";
        QTest::newRow("over 100") << qint64(250) << "Likely new";
        // Cut down to 32 bits this value would become -1 and read "Probably known", so the row
        // proves that the score stays 64-bit.
        QTest::newRow("64-bit huge") << std::numeric_limits<qint64>::max() << "Likely new";
    }
    void ratingBands() {
        QFETCH(qint64, score);
        QFETCH(QString, text);
        const RatingBadge badge(hint(QStringLiteral("x"), score));
        QCOMPARE(badge.text(), text);
        // The tooltip shows the score as given, not limited to the range: 250 reads "250/100".
        QCOMPARE(badge.toolTip(), QStringLiteral("Unfamiliarity score ") + QString::number(score) +
                                      QStringLiteral("/100 · rare in your meetings"));
    }

    void openingStartsResearchOnlyWhenNeeded() {
        Calls calls;
        HintCard card(hint(), true, calls.callbacks());
        card.resize(340, 200);
        card.show();
        // A real click near the top edge goes through the card's own mouse handling, where the
        // later steps call toggle() directly. The hint has no research yet, so opening asks for it
        // once.
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(170, 10));
        QVERIFY(card.isExpanded());
        QCOMPARE(calls.expand, 1);
        card.toggle(); // collapsing calls nothing
        QCOMPARE(calls.expand, 1);
        // Set while the card is closed, so that the next toggle() opens a card whose research is
        // already running.
        card.setResearching(true);
        card.toggle(); // open while researching: nothing
        QCOMPARE(calls.expand, 1);
        QVERIFY(visibleTexts(&card).contains(QStringLiteral("Searching your connected sources…")));
        // The research ended without a result: the search button is back, and it asks without checks.
        card.setResearching(false);
        // The card makes this button itself, so it is found by object name. findChild() returns
        // null when there is no match, hence the check before isVisible().
        QPushButton *search = card.findChild<QPushButton *>(QStringLiteral("searchSources"));
        QVERIFY(search && search->isVisible());
        search->click();
        QCOMPARE(calls.expand, 2);
        // Closes the card first, so that the toggle() after setHint() is an opening and would
        // count if it asked again.
        card.toggle();
        Hint researched = card.hint();
        researched.research = HintResearch{QStringLiteral("Summary"), {}, {}, {}, QDateTime::currentDateTimeUtc()};
        card.setHint(researched);
        card.toggle(); // already researched: nothing
        QCOMPARE(calls.expand, 2);
        QVERIFY(card.isExpanded());
    }

    void footerControls() {
        Calls calls;
        Hint h = hint();
        // While the status is Checking, the source is held back even though it is already set.
        h.status = Hint::Status::Checking;
        h.source = QStringLiteral("Notion");
        HintCard card(h, true, calls.callbacks(true));
        card.resize(340, 160);
        card.show();
        QStringList texts = visibleTexts(&card);
        QVERIFY(texts.contains(QStringLiteral("Checking your workspace…")));
        QVERIFY(!texts.contains(QStringLiteral("Notion")));
        QVERIFY(!texts.contains(QStringLiteral("I know this"))); // not hovered, not open
        QVERIFY(!texts.contains(QStringLiteral("heard “")));

        h.status = Hint::Status::Ready;
        // A ready hint without a source is credited to general knowledge instead.
        h.source.reset();
        h.heardAs = QStringLiteral("calf car");
        card.setHint(h);
        texts = visibleTexts(&card);
        QVERIFY(texts.contains(QStringLiteral("General knowledge")));
        QVERIFY(texts.contains(QStringLiteral("heard “calf car”")));
        // The event is built and sent by hand, so hovering does not depend on where the real
        // pointer is. sendEvent() delivers it before returning, so the card can be checked on the
        // next line.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), card.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&card, &enter);
        QVERIFY(card.isHovering());
        QVERIFY(visibleTexts(&card).contains(QStringLiteral("I know this")));
        for (QToolButton *b : card.findChildren<QToolButton *>())
            if (b->text() == QStringLiteral("I know this"))
                b->click();
        QCOMPARE(calls.known, 1);
        // Pressing a footer button must not also count as a click on the card, which would open it
        // and ask for research.
        QCOMPARE(calls.expand, 0);

        // "Known" stays for as long as the mark does, while "Mark as new" comes and goes with the
        // pointer, as the leave event below shows.
        card.setKnown(true);
        texts = visibleTexts(&card);
        QVERIFY(texts.contains(QStringLiteral("Known")));
        QVERIFY(texts.contains(QStringLiteral("Mark as new")));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&card, &leave);
        texts = visibleTexts(&card);
        QVERIFY(texts.contains(QStringLiteral("Known")));
        QVERIFY(!texts.contains(QStringLiteral("Mark as new")));
        // Without an undo callback there is never "Mark as new".
        HintCard noUndo(h, false, calls.callbacks(false));
        noUndo.setKnown(true);
        noUndo.toggle();
        QVERIFY(!visibleTexts(&noUndo).contains(QStringLiteral("Mark as new")));
    }

    void researchArea() {
        QList<QUrl> opened;
        // Replaces the step that opens a link, so clicks are recorded in `opened` and nothing is
        // launched.
        LinkOpener::setOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        Calls calls;
        Hint h = hint();
        // The four links cover an https address, a javascript: address, a file: address and no
        // address. All four titles are shown, with " · Slack" added where a source is named, but a
        // title becomes a button only for the https one.
        h.research = HintResearch{
            QStringLiteral("Kafka carries the order events."),
            {QStringLiteral("Owned by the data team"), QStringLiteral("Moved off RabbitMQ in March")},
            {HintResearch::Link{QStringLiteral("Runbook"), QStringLiteral("https://wiki.example.com/kafka"), std::nullopt},
             HintResearch::Link{QStringLiteral("Evil"), QStringLiteral("javascript:alert(1)"), QStringLiteral("Slack")},
             HintResearch::Link{QStringLiteral("Local"), QStringLiteral("file:///etc/passwd"), std::nullopt},
             HintResearch::Link{QStringLiteral("Thread"), std::nullopt, QStringLiteral("Slack")}},
            {QStringLiteral("Anna — owner"), QStringLiteral("Ben — asked about it")},
            QDateTime::currentDateTimeUtc()};
        HintCard card(h, false, calls.callbacks());
        card.resize(360, 400);
        card.show();
        card.toggle();
        // The hint came with its research, so opening the card asks for nothing.
        QCOMPARE(calls.expand, 0);
        const QStringList texts = visibleTexts(&card);
        for (const char *t : {"Kafka carries the order events.", "Owned by the data team", "Evil · Slack", "Local",
                                 "Thread · Slack", "Runbook"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        QCOMPARE(card.findChildren<Chip *>().size(), 2);
        const QList<QToolButton *> links = card.findChildren<QToolButton *>(QStringLiteral("researchLink"));
        QCOMPARE(links.size(), 1); // only the https link is a link
        links.first()->click();
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://wiki.example.com/kafka"))});
        // Lets the opening spring finish, so the picture shows the card at rest.
        QTRY_VERIFY_WITH_TIMEOUT(!card.isAnimating(), 10000);
        test::saveShot(&card, QStringLiteral("hintcard-research"));
        // Takes the lambda out again, as it refers to the local list `opened`, which ends with
        // this function.
        LinkOpener::setOpener({});
    }

    // On screen the research area opens, changes and closes on a spring; at rest the card is exactly
    // as tall as a twin that was never shown, whose changes land at once.
    void researchAreaMovesOnASpring() {
        Calls calls;
        const int width = 340;
        HintCard shown(hint(), true, calls.callbacks());
        HintCard twin(hint(), true, calls.callbacks()); // shown once, so both are polished alike
        for (HintCard *card : {&shown, &twin}) {
            card->resize(width, 200);
            card->show();
            QVERIFY(QTest::qWaitForWindowExposed(card));
        }
        twin.hide();
        // The resting closed height, which the card must return to at the end even though it holds
        // more content by then.
        const int closed = shown.heightForWidth(width);
        QCOMPARE(twin.heightForWidth(width), closed);

        shown.toggle();
        twin.toggle();
        twin.layout()->activate(); // the relayout its next event turn does
        QVERIFY(shown.isAnimating());
        QVERIFY(!twin.isAnimating());
        // No event loop has run since toggle(), so the shown card is still near the start of its
        // movement while the hidden twin is already at full height.
        QVERIFY(shown.heightForWidth(width) < twin.heightForWidth(width)); // it grows from closed
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isAnimating(), 10000);
        QCOMPARE(shown.heightForWidth(width), twin.heightForWidth(width));
        QVERIFY(twin.heightForWidth(width) > closed);

        // Research arriving in an open card moves to the new height the same way.
        Hint researched = shown.hint();
        researched.research = HintResearch{QStringLiteral("Kafka carries the order events between the shop and billing."),
                                           {QStringLiteral("Owned by the data team"), QStringLiteral("Moved in March")},
                                           {},
                                           {},
                                           QDateTime::currentDateTimeUtc()};
        // The height of the open card just before research arrives. Directly after setHint() it
        // must still be this value: the movement starts from where the card was, without a jump.
        const int searching = shown.heightForWidth(width);
        shown.setHint(researched);
        twin.setHint(researched);
        twin.layout()->activate();
        QVERIFY(shown.isAnimating());
        QCOMPARE(shown.heightForWidth(width), searching);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isAnimating(), 10000);
        QCOMPARE(shown.heightForWidth(width), twin.heightForWidth(width));
        QVERIFY(!shown.findChildren<QGraphicsEffect *>().size()); // a resting card paints plainly

        // Closing fades the area out, then hides it.
        shown.toggle();
        QVERIFY(shown.isAnimating());
        // The text has to stay visible while it fades. It disappears from the list only once the
        // animation has ended, which the check after the wait confirms.
        QVERIFY(visibleTexts(&shown).contains(researched.research->summary));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isAnimating(), 10000);
        QCOMPARE(shown.heightForWidth(width), closed);
        QVERIFY(!visibleTexts(&shown).contains(researched.research->summary));
        QVERIFY(shown.findChildren<QGraphicsEffect *>().isEmpty());

        // Hidden mid-way, the card jumps to its end.
        shown.toggle();
        QVERIFY(shown.isAnimating());
        // The twin is still open with the same research, so it gives the height that the
        // interrupted card has to reach. activate() does the pending relayout at once, as no event
        // loop runs here.
        shown.hide();
        QVERIFY(!shown.isAnimating());
        shown.layout()->activate();
        QCOMPARE(shown.heightForWidth(width), twin.heightForWidth(width));
    }

    void badInput() {
        Calls calls;
        // Markup, right-to-left text, an emoji and a line break in one term, with a 10 KiB
        // explanation that has no place to break.
        Hint h = hint(QStringLiteral("<img src=x> עברית 🚀\nsecond line"), 95);
        h.explanation = QString(10 * 1024, QLatin1Char('y'));
        HintCard card(h, true, calls.callbacks());
        card.resize(340, 200);
        card.show();
        const QList<QLabel *> labels = card.findChildren<QLabel *>();
        // The label must be plain text and hold the whole term. With rich text or automatic
        // detection Qt could read the tag as an image instead of showing its characters.
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](QLabel *l) { return l->textFormat() == Qt::PlainText && l->text() == h.term; }));
        QTest::qWait(20);
        test::saveShot(&card, QStringLiteral("hintcard-bad-input"));
    }

    // A word wider than the card (a link, a hash) breaks anywhere instead of
    // widening the card; the whole text stays shown.
    void longWordsWrapInsideTheCard_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("a link in the explanation")
            << "Ledger" << QStringLiteral("See https://example.com/") + QString(3000, QLatin1Char('a')) + QStringLiteral(" for more");
        QTest::newRow("a hash as the term") << QString(400, QLatin1Char('f')) << "The commit the team reverted.";
    }
    void longWordsWrapInsideTheCard() {
        QFETCH(QString, term);
        QFETCH(QString, explanation);
        Calls calls;
        Hint h = hint(term);
        h.explanation = explanation;
        HintCard card(h, true, calls.callbacks());
        card.resize(340, 300);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(card.width(), 340);
        // A layout does not let its window get narrower than the minimum hint, so a hint above 340
        // would push the card wider.
        QVERIFY(card.minimumSizeHint().width() <= 340);
        const QStringList texts = visibleTexts(&card);
        QVERIFY(texts.contains(term));
        QVERIFY(texts.contains(explanation));
        for (QLabel *l : card.findChildren<QLabel *>()) {
            // Both long words pass this limit, with 3000 and 400 letters, while the ordinary
            // labels are far below it.
            if (l->text().size() < 300) // the long word's label only
                continue;
            QVERIFY(l->geometry().right() < card.width());
            // Wrapped onto several lines, all of them within the label's height.
            QVERIFY(l->heightForWidth(l->width()) > 3 * l->fontMetrics().height());
        }
        // Gives the card the height its text needs at this width, so that the picture holds all of
        // it.
        card.resize(340, card.heightForWidth(340));
        QTest::qWait(20);
        // Spaces in the row's name become dashes, as in "hintcard-long-word-a-hash-as-the-term".
        test::saveShot(&card, QStringLiteral("hintcard-long-word-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
    }

    void hintMenu() {
        // Stored before the menu is built, and compared at the end to show that choosing a
        // language for one translation leaves the setting alone.
        Settings::setValue(QStringLiteral("translateLanguage"), QStringLiteral("German"));
        Hint h = hint(QStringLiteral("R&D"));
        h.explanation.clear();
        QMenu menu;
        HintMenu::fill(&menu, h, std::nullopt, TextActions::Origin::Panel);
        QCOMPARE(menu.actions().size(), 3);
        // In a menu text a single & marks the shortcut letter, so the one in the term has to be
        // doubled to be shown.
        QCOMPARE(menu.actions().at(0)->text(), QStringLiteral("Fix “R&&D”…"));
        menu.actions().at(1)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("R&D: ")); // the separator always
        menu.actions().at(0)->trigger();
        // Copied rather than referenced, so that its id can be compared after the next trigger has
        // replaced the shared fix. Without a meeting, the sentence is just the term.
        const TextActions::Fix first = *TextActions::shared().fix();
        QCOMPARE(first.sentence, QStringLiteral("R&D"));
        QVERIFY(!first.meetingID);
        QCOMPARE(first.meetingTitle, QString());
        menu.actions().at(0)->trigger();
        // The same request made twice gets a new id, which tells it apart from the first although
        // the content is equal.
        QVERIFY(TextActions::shared().fix()->id != first.id);

        MeetingRecord m;
        m.id = JSON::newUUID();
        m.title = QStringLiteral("Data sync");
        m.app = QStringLiteral("zoom");
        // The hint's time is 60. The lines at 30 and 100 belong to its sentence, joined by a
        // space, while those at 10 and 106 fall outside. The window therefore reaches at least 30
        // back and 40 ahead, but less than 50 back and 46 ahead.
        m.transcript = {{10, QStringLiteral("too early"), {}, {}}, {30, QStringLiteral("we use"), {}, {}},
                        {100, QStringLiteral("R&D budget"), {}, {}}, {106, QStringLiteral("too late"), {}, {}}};
        HintMenu::fix(h, m, TextActions::Origin::Main);
        QCOMPARE(TextActions::shared().fix()->sentence, QStringLiteral("we use R&D budget"));
        QCOMPARE(TextActions::shared().fix()->meetingTitle, QStringLiteral("Data sync"));
        QVERIFY(TextActions::shared().fix()->meetingID);
        // The menu was filled from the hint alone, so the translated text is the term with its
        // empty explanation, not the sentence from the meeting.
        QMenu *translate = menu.actions().at(2)->menu();
        QCOMPARE(translate->actions().size(), TextActions::languages().size());
        translate->actions().at(1)->trigger();
        QCOMPARE(TextActions::shared().translation()->language, TextActions::languages().at(1));
        QCOMPARE(TextActions::shared().translation()->text, QStringLiteral("R&D: "));
        QCOMPARE(Settings::value(QStringLiteral("translateLanguage")).toString(), QStringLiteral("German"));
    }

    void chips() {
        // A symbol may widen a chip but not make it taller, so that chips with and without one
        // line up in a row.
        Chip plain(QStringLiteral("Anna"), Qt::red);
        Chip withSymbol(QStringLiteral("Anna"), Qt::red, QStringLiteral("person"));
        QVERIFY(withSymbol.sizeHint().width() > plain.sizeHint().width());
        QCOMPARE(plain.sizeHint().height(), withSymbol.sizeHint().height());
    }
};

DODUVADIV_TEST_MAIN(TestHintCard)
} // namespace tst_hintcard_ui

#include "tst_hintcard_ui.moc"
