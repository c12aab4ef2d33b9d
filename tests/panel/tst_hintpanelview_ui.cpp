/*
 * Drives the real hint panel, its controller and its view against a real model, and checks what
 * the panel shows and does. The tests feed the model's live session with meetings, hints, answers
 * and captions, then read the outcome from the view's accessors. Clicks and menu actions run the
 * other way and are checked on the model, the stored settings or the rig's recorder. Geometry
 * tests compare the card stack with a plain vertical layout computed here, which holds only at
 * rest, so they wait for its animation to end before they compare.
 */
#include "support/TestMain.h"
#include "panel/CardStack.h"
#include "panel/HintPanelController.h"
#include "panel/HintPanelView.h"
#include "panel/LiveChat.h"

#include "model/live/HintListModel.h"
#include "richtext/ComposerField.h"
#include "model/settings/AppSettings.h"
#include "widgets/AnswerCard.h"
#include "widgets/CardParts.h"
#include "widgets/HintCard.h"

#include "support/AppModelRig.h"
#include "support/LayoutCheck.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>
#include <QUuid>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Rig = test::AppModelRig;

namespace tst_hintpanelview_ui {
// A real model whose panel presenter is the real controller.
struct PanelRig {
    // Members are destroyed in reverse order of declaration, so standing first keeps the rig,
    // through which the tests reach the clock, the runner and the recorder, alive until the model
    // and the controller reference are gone.
    Rig rig;
    std::shared_ptr<HintPanelController> controller = std::make_shared<HintPanelController>();
    std::unique_ptr<AppModel> model;
    // `minimized`: the pill stands in, and the panel is made at its first restore.
    explicit PanelRig(bool provider = false, bool minimized = false) {
        // build() takes no arguments: whatever the model is to be made with, the provider and the
        // panel presenter, has to be on the rig before that call.
        if (provider)
            rig.configureProvider();
        rig.panel = controller;
        model = rig.build();
        controller->setModel(model.get());
        // The state is set through a static function and so belongs to no single controller. It is
        // written every time, also when false, so that a minimized state left by an earlier test
        // cannot decide what show() brings up.
        HintPanelController::setMinimized(minimized);
        controller->show();
    }
    // Without this body the members would go in reverse order, the model before the controller
    // reference. The controller was given a plain pointer to the model in setModel(), so its
    // reference is dropped here while the model still exists.
    ~PanelRig() {
        controller.reset();
        model.reset();
    }
    // Null until the panel has been made: a rig started minimized has no view before restore().
    HintPanelView *view() const { return controller->panelView(); }
    // Only a visible button counts, and Qt calls a widget visible only if its ancestors are too. A
    // button that exists inside a collapsed part of a card therefore gives null, like one that is
    // missing.
    QToolButton *buttonIn(QWidget *w, const QString &text) const {
        for (QToolButton *b : w->findChildren<QToolButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }
    // Needs an existing panel. Some tests also use this as their wait for a settled layout, so the
    // waiting matters even where the picture does not. If the timeout strikes, the macro records
    // the failure and leaves this function only; the calling test runs on until its own next
    // check.
    void shot(const QString &name) const {
        QTRY_VERIFY_WITH_TIMEOUT(!view()->cardStack()->isAnimating(), 10000);
        QTest::qWait(30); // let the layouts settle
        test::saveShot(controller->panelWindow(), name);
    }
};

// Where a plain vertical stack puts each card: one under the other, 8 apart, full width.
QList<QRect> plainStack(CardStack *stack) {
    // Expected places are worked out from the cards' own heights, not read from the stack's
    // layout. With a spacing of 8, cards 40 and 60 high start at y 0 and 48, and a third would
    // start at 116.
    QList<QRect> rects;
    int y = 0;
    for (QWidget *card : stack->cards()) {
        // The height is asked for at the stack's full width, since wrapped text makes a card's
        // height depend on its width. QWidget answers -1 here when there is no layout that trades
        // width for height, so the comparison relies on cards that have one.
        const int h = card->heightForWidth(stack->width());
        rects.append(QRect(0, y, stack->width(), h));
        y += h + CardStack::spacing;
    }
    return rects;
}
// Gives the cards' actual rectangles in the same order and coordinates as plainStack(). Comparing
// the two lists checks number, order, position and size in one go.
QList<QRect> geometries(CardStack *stack) {
    QList<QRect> rects;
    for (QWidget *card : stack->cards())
        rects.append(card->geometry());
    return rects;
}
// Cards and leaving pictures: every widget directly in the stack.
qsizetype pieces(CardStack *stack) { return stack->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(); }

// Counts paints and relayouts by receiver while it lives.
struct EventCounter : QObject {
    // A lookup with value() gives 0 for a receiver that was never seen, so an untouched widget
    // needs no entry.
    QHash<QObject *, int> paints, layouts;
    // A filter on the application object sees events before their receivers do, for widgets all
    // over the program. What happened before construction is not counted, so let the panel settle
    // first and create the counter last.
    EventCounter() { qApp->installEventFilter(this); }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    // Returning false lets the event go on to its receiver, so counting changes nothing about
    // painting or layout.
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++paints[o];
        else if (e->type() == QEvent::LayoutRequest)
            ++layouts[o];
        return false;
    }
    // Adds up each listed widget and its descendants at any depth, because a repaint of a label
    // inside a card arrives at the label and not necessarily at the card. The list must hold no
    // null pointers.
    int paintsIn(const QList<QWidget *> &widgets) const {
        int n = 0;
        for (QWidget *w : widgets) {
            n += paints.value(w);
            for (QWidget *child : w->findChildren<QWidget *>())
                n += paints.value(child);
        }
        return n;
    }
};

// Matches the label's full text and not the part it has room for, so a title cut to an ellipsis is
// still found by its whole wording. Gives the first match, visible or not, or null.
OneLineLabel *oneLineShowing(QWidget *w, const QString &text) {
    for (OneLineLabel *l : w->findChildren<OneLineLabel *>())
        if (l->text() == text)
            return l;
    return nullptr;
}

// Hidden labels match too, so a caller that cares about being on screen has to check isVisible()
// itself.
QLabel *labelShowing(QWidget *w, const QString &text) {
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->text() == text)
            return l;
    return nullptr;
}

// Searches descendants at any depth but not the widget itself, and wants the whole tooltip to be
// equal. Rewording a tooltip in the panel makes this return null.
QWidget *withToolTip(QWidget *w, const QString &tip) {
    for (QWidget *child : w->findChildren<QWidget *>())
        if (child->toolTip() == tip)
            return child;
    return nullptr;
}

// Grows until it holds at least 102,400 characters (100 * 1024), whatever the length of the single
// words: "word0 " adds 6, "word10 " adds 7. The fixed ending lets the caller tell that the newest
// end survived the cut.
QString hugeCaption() {
    QString text;
    for (int i = 0; text.size() < 100 * 1024; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    return text + QStringLiteral("newest words");
}

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test: it fills the table for the test named before the suffix, which then runs once per
// row.
class TestHintPanelView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // No meeting is begun, so this fixes the resting state: what needs a meeting (filter, caption,
    // personal button) is hidden, and the start button offers to start.
    void beforeAnyMeeting() {
        PanelRig p;
        HintPanelView *v = p.view();
        QVERIFY(v);
        QCOMPARE(v->title(), QStringLiteral("Doduvadiv"));
        QCOMPARE(v->subline(), QStringLiteral("Waiting for a meeting"));
        QVERIFY(!v->filterShown());
        QVERIFY(!v->captionShown());
        QVERIFY(!v->bannerShown());
        QVERIFY(!v->personalButton()->isVisible());
        QCOMPARE(v->emptySymbol(), QStringLiteral("sparkles"));
        QCOMPARE(v->emptyTitle(), QStringLiteral("Hints show up here during meetings"));
        QCOMPARE(v->emptySubtitle(), QStringLiteral("Doduvadiv starts on its own when a call uses your mic."));
        QCOMPARE(v->startStopButton()->toolTip(), QStringLiteral("Start listening"));
        QCOMPARE(v->liveChat()->composer()->placeholderText(), QStringLiteral("Ask about this meeting…"));
        p.shot(QStringLiteral("panel-idle"));
    }

    // The rows spell out the order of choice: a title wins, "manual" without one reads
    // "Listening", and another application gives its name followed by "call". Tags in a title come
    // back as the same characters.
    void titleRule_data() {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("manual without a title") << "manual" << "" << "Listening";
        QTest::newRow("an application without a title") << "Zoom" << "" << "Zoom call";
        QTest::newRow("a title") << "Zoom" << "Design review" << "Design review";
        QTest::newRow("markup in a title stays text") << "Zoom" << "<b>Q4</b>" << "<b>Q4</b>";
    }
    // The title is set by an edit after the meeting has begun, so the rows that have one also
    // check that a running meeting's header follows the change. The rows with an empty title skip
    // the edit and get the fallback.
    void titleRule() {
        QFETCH(QString, app);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        PanelRig p;
        p.model->live()->begin(app, false, false);
        if (!title.isEmpty())
            p.model->live()->editCurrent([&](MeetingRecord &m) { m.title = title; });
        QCOMPARE(p.view()->title(), expected);
        // The rig's clock has not been advanced, so the elapsed time is zero. Only the beginning
        // is compared; what follows the separator is left open.
        QVERIFY(p.view()->subline().startsWith(QStringLiteral("0:00 · ")));
    }

    void aMeetingJustStarted() {
        PanelRig p;
        p.model->live()->begin(QStringLiteral("manual"), false, false);
        HintPanelView *v = p.view();
        QVERIFY(v->filterShown());
        // A count is added to a filter title only once there is something to count: with no cards
        // the words stand alone, with three hints the last one reads "Terms · 3".
        QCOMPARE(v->filterTitles(), (QStringList{"All", "Questions", "Terms"}));
        QCOMPARE(v->emptySymbol(), QStringLiteral("ear"));
        QCOMPARE(v->emptyTitle(), QStringLiteral("Listening for unfamiliar terms"));
        QVERIFY(v->captionShown());
        QVERIFY(v->personalButton()->isVisible());
        QCOMPARE(v->personalButton()->text(), QStringLiteral("Work")); // absent flag counts as work
        QCOMPARE(v->personalButton()->toolTip(),
                 QStringLiteral("Work meeting: terms are looked up in your work tools and memory."));
        QCOMPARE(v->startStopButton()->toolTip(), QStringLiteral("Stop listening and save"));
        QCOMPARE(v->liveChat()->composer()->placeholderText(), QStringLiteral("Ask about this call…"));

        // The clock follows the model's clock.
        p.rig.clock->advance(65.9);
        // 65.9 seconds are 1 minute and 5.9 seconds and must read 1:05, so the fraction is dropped
        // and not rounded up to 1:06. The check waits because the line need not be rewritten
        // within advance() itself.
        QTRY_VERIFY_WITH_TIMEOUT(v->subline().startsWith(QStringLiteral("1:05 · ")), 10000);

        // Choosing Personal passes an empty reason: the tooltip without one.
        p.model->meetingContext()->setMeetingPersonal(true, QString());
        QCOMPARE(v->personalButton()->text(), QStringLiteral("Personal"));
        QCOMPARE(v->personalButton()->accessibleName(), QStringLiteral("Personal meeting"));
        QCOMPARE(v->personalButton()->toolTip(),
                 QStringLiteral("Personal meeting: explained from general knowledge, nothing looked up in your work tools."));
        // A given reason lands in parentheses after "Personal meeting". The texts are read right
        // after the call with no waiting, so the view has to follow the model before
        // setMeetingPersonal() returns.
        p.model->meetingContext()->setMeetingPersonal(true, QStringLiteral("calendar says dentist"));
        QCOMPARE(v->personalButton()->toolTip(),
                 QStringLiteral("Personal meeting (calendar says dentist): explained from general knowledge, nothing looked "
                                "up in your work tools."));
    }

    void captionShowsTheNewestWordsWithoutTouchingTheCards() {
        PanelRig p;
        Rig::beginReplay(*p.model);
        Rig::add(*p.model, Rig::hint(QStringLiteral("Kafka")));
        HintPanelView *v = p.view();
        // Taken after the hint was added, so the rebuild which that hint caused is already in the
        // number and a later difference can only come from captions or transcript lines.
        const int rebuilds = v->listRebuilds();
        p.model->live()->handle(LiveTranscriber::Update::makeVolatile(QStringLiteral("short")));
        QCOMPARE(v->captionText(), QStringLiteral("short"));
        p.model->live()->handle(LiveTranscriber::Update::makeVolatile(hugeCaption()));
        // The cut is made at the front: the ellipsis stands for the older words, and the end of
        // the text, where speech has just arrived, stays readable.
        QVERIFY(v->captionText().startsWith(QStringLiteral("…")));
        QVERIFY(v->captionText().endsWith(QStringLiteral("newest words")));
        QCOMPARE(v->listRebuilds(), rebuilds); // captions never touch the list
        // A finished sentence adds a transcript line: still no list work.
        p.model->live()->handle(LiveTranscriber::Update::makeFinal(QStringLiteral("We moved to Kafka last week.")));
        QCOMPARE(v->listRebuilds(), rebuilds);
        p.model->live()->handle(LiveTranscriber::Update::makeVolatile(QStringLiteral("and then")));
        p.shot(QStringLiteral("panel-live-caption"));
    }

    void answersStandAboveHintsAndTheFilterCounts() {
        PanelRig p;
        Rig::beginReplay(*p.model);
        QStringList hintIDs;
        for (const QString term : {"Kafka", "Flink", "<img src=x onerror=alert(1)>"}) {
            const Hint h = Rig::hint(term, term == QLatin1String("Flink") ? 65 : 85);
            // Prepending mirrors the model's order, so the first ID belongs to the hint added
            // last, the one whose term is markup.
            hintIDs.prepend(h.id); // newest first
            Rig::add(*p.model, h);
        }
        const SuggestedAnswer a = Rig::answer(QStringLiteral("When do we ship the cutover?"));
        Rig::add(*p.model, a);
        HintPanelView *v = p.view();
        // Answers come before hints whatever the order of arrival: this answer was added after all
        // three hints and still leads the list.
        QCOMPARE(v->cardOrder(), QStringList{a.id} + hintIDs);
        QCOMPARE(v->filterTitles(), (QStringList{"All", "Questions · 1", "Terms · 3"}));
        // Markup in a term shows as written.
        const QList<QLabel *> labels = v->hintCard(hintIDs.first())->findChildren<QLabel *>();
        // The text alone would prove nothing, since QLabel::text() gives back the source string
        // even when it is rendered as rich text. The format has to be PlainText as well.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
            return l->textFormat() == Qt::PlainText && l->text() == QStringLiteral("<img src=x onerror=alert(1)>");
        }));
        QCOMPARE(v->chosenFilterTitle(), QStringLiteral("All"));
        // The status ends in "…" in the panel's 380 points rather than being cut mid-word.
        p.model->live()->apply(HintEvent::makeStatus(QStringLiteral("Waiting for the next sentence from the call")));
        QTRY_VERIFY_WITH_TIMEOUT(v->statusShown().endsWith(QStringLiteral("…")), 10000);
        // The ellipsis is a single character, so chopped(1) removes exactly that, and what is left
        // must be the beginning of the full status.
        QVERIFY(QStringLiteral("Waiting for the next sentence from the call").startsWith(v->statusShown().chopped(1)));
        p.shot(QStringLiteral("panel-cards"));

        v->setShows(HintPanelView::Shows::Terms);
        QCOMPARE(v->chosenFilterTitle(), QStringLiteral("Terms · 3"));
        QCOMPARE(v->cardOrder(), hintIDs);
        // The choice is stored as a word as soon as it is made, which is how a later panel can
        // start with the same filter; storedShows() reads it back.
        QCOMPARE(Settings::value(AppSettings::panelShowsKey).toString(), QStringLiteral("terms"));
        v->setShows(HintPanelView::Shows::Questions);
        QCOMPARE(v->cardOrder(), QStringList{a.id});
        // Removes the only answer while the list shows questions alone, so the message takes its
        // place. The titles still count the whole meeting and not the filtered list: "Terms · 3"
        // stays although no term is on screen.
        p.model->answerControls()->dismissAnswer(a.id);
        QCOMPARE(v->filteredMessage(), QStringLiteral("No questions for you yet. Terms are still being collected."));
        QCOMPARE(v->filterTitles(), (QStringList{"All", "Questions", "Terms · 3"}));
        p.shot(QStringLiteral("panel-filtered-empty"));
    }

    // A filter that hides everything leaves the controls at their size: the
    // message takes the room the cards had.
    void aFilteredEmptyListKeepsTheControlsSize() {
        PanelRig p;
        Rig::beginReplay(*p.model);
        Rig::add(*p.model, Rig::hint(QStringLiteral("Kafka")));
        HintPanelView *v = p.view();
        // Found by its tooltip, so the wording here must match the panel's. Otherwise the pointer
        // is null and the next check ends the test before it is used.
        QWidget *filter = withToolTip(v, QStringLiteral("Show both, or focus on questions for you or on terms"));
        QVERIFY(filter);
        // Reads the heights anew at each call, so the same function serves for the state with
        // cards and the state without.
        const auto heights = [&] {
            return QList<int>{filter->height(), v->liveChat()->height(), v->startStopButton()->height()};
        };
        // Besides taking the picture, this waits until the list is at rest and the layouts have
        // settled. Without it the heights on the next line could be read too early; the second
        // shot does the same for the filtered state.
        p.shot(QStringLiteral("panel-one-card"));
        const QList<int> withCards = heights();
        v->setShows(HintPanelView::Shows::Questions);
        QCOMPARE(v->filteredMessage(), QStringLiteral("No questions for you yet. Terms are still being collected."));
        p.shot(QStringLiteral("panel-filtered-keeps-size"));
        QCOMPARE(heights(), withCards);
        // Equal heights before and after could also mean stretched both times. This ties the
        // filter to its natural height.
        QCOMPARE(filter->height(), filter->sizeHint().height());
    }

    // A title or status cut short in the header shows whole as a tooltip, though
    // the panel is not the active window; one shown whole has none.
    void cutHeaderTextsShowWholeAsTooltips() {
        PanelRig p;
        p.model->live()->begin(QStringLiteral("manual"), false, false);
        const QString title = QStringLiteral("Quarterly planning of the ledger migration and the escrow cutover");
        const QString status = QStringLiteral("Waiting for the next sentence from the call and a little more");
        p.model->live()->editCurrent([&](MeetingRecord &m) { m.title = title; });
        p.model->live()->apply(HintEvent::makeStatus(status));
        HintPanelView *v = p.view();
        OneLineLabel *titleLabel = oneLineShowing(v, title);
        // The title is looked up at once, while the status is waited for because it may reach its
        // label later. The title pointer is checked for null only after both lookups and before
        // its first use.
        QTRY_VERIFY(oneLineShowing(v, status));
        OneLineLabel *statusLabel = oneLineShowing(v, status);
        QVERIFY(titleLabel);
        // Both labels must really be cut before the pointer moves, as only a cut text is expected
        // to have a tooltip. Their shown text depends on the width the layout gives them, hence
        // the wait.
        QTRY_VERIFY_WITH_TIMEOUT(titleLabel->shownText().endsWith(QStringLiteral("…")) &&
                                     statusLabel->shownText().endsWith(QStringLiteral("…")),
                                 10000);
        QTest::mouseMove(titleLabel, QPoint(10, titleLabel->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), title, 10000);
        QToolTip::hideText(); // out of the way of the next move
        QTRY_VERIFY(!QToolTip::isVisible());
        QTest::mouseMove(statusLabel, QPoint(10, statusLabel->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), status, 10000);

        // This status is short enough to be shown whole. The pointer found earlier is used again,
        // so the same label has to take the new text and not be replaced by another.
        p.model->live()->apply(HintEvent::makeStatus(QStringLiteral("Listening")));
        QTRY_COMPARE(statusLabel->shownText(), QStringLiteral("Listening"));
        // Goes to x 12 instead of the earlier 10, because a pointer sent to the spot where it
        // already stands need not produce a move event.
        QTest::mouseMove(statusLabel, QPoint(12, statusLabel->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 10000);
    }

    // The filter counts all 1000 hints while only one page of cards exists, so the count has to
    // come from the model and not from the widgets.
    void aLongListIsBuiltAsItIsScrolled() {
        PanelRig p;
        Rig::beginReplay(*p.model);
        for (int i = 0; i < 1000; ++i)
            Rig::add(*p.model, Rig::hint(QStringLiteral("Term %1").arg(i)));
        HintPanelView *v = p.view();
        QCOMPARE(v->filterTitles().at(2), QStringLiteral("Terms · 1000"));
        QCOMPARE(v->cardOrder().size(), HintPanelView::pageSize);
        QCOMPARE(v->cardOrder().first(), p.model->live()->panelHints().front().id); // newest first
        QScrollArea *scroll = v->findChild<QScrollArea *>();
        // Gives the layout time to set the scroll bar's range. With a range still at zero, going
        // to the maximum would be no movement and no further page would be asked for.
        QTest::qWait(20);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Reaching the end adds exactly one page. The new cards lengthen the list, so the bar is
        // no longer at its end and the next page waits for more scrolling.
        QCOMPARE(v->cardOrder().size(), 2 * HintPanelView::pageSize);
    }

    // Restoring the panel in a long meeting paints it with the few cards it has
    // room for, then builds the rest of the page below them, keeping the first
    // cards; the list is in the model's order and at rest: nothing slides or fades in.
    void aFirstShowBuildsEachCardOnceAndMovesNothing() {
        // No provider, and minimized: everything below is added while there is no view, so the
        // restore meets a list that is already long.
        PanelRig p(false, true);
        Rig::beginReplay(*p.model);
        // 60 hints and 5 answers make 65 entries, enough to fill a page, which the size checks
        // below depend on.
        for (int i = 0; i < 60; ++i)
            Rig::add(*p.model, Rig::hint(QStringLiteral("Term %1").arg(i)));
        for (int i = 0; i < 5; ++i)
            Rig::add(*p.model, Rig::answer(QStringLiteral("Question %1?").arg(i), SuggestedAnswer::Status::Drafting));
        QVERIFY(!p.view()); // minimized: only the pill so far

        p.controller->restore();
        HintPanelView *v = p.view();
        CardStack *stack = v->cardStack();
        // Checked right after restore(), before the event loop has run again, so only the first
        // batch can exist. The rest of the page may come only later, once events are handled.
        QCOMPARE(v->cardOrder().size(), HintPanelView::firstPaintCards);
        const QList<QWidget *> first = stack->cards();
        QVERIFY(QTest::qWaitForWindowExposed(p.controller->panelWindow()));
        QTRY_COMPARE_WITH_TIMEOUT(v->cardOrder().size(), HintPanelView::pageSize, 10000);
        // Compares widget pointers, not IDs: the cards built first must still be the same objects
        // after the rest was added.
        QCOMPARE(stack->cards().mid(0, HintPanelView::firstPaintCards), first);
        // One rebuild for the cards of the first paint and one for the rest of the page. A third
        // would mean that some step built the list again.
        QCOMPARE(v->listRebuilds(), 2);
        // The first cards more than fill the new panel's list: nothing pops in on screen.
        QVERIFY(first.last()->geometry().bottom() > v->findChild<QScrollArea *>()->viewport()->height());
        QVERIFY(!stack->isAnimating());
        QVERIFY(stack->findChildren<QGraphicsEffect *>().isEmpty());
        QCOMPARE(pieces(stack), HintPanelView::pageSize); // cards only, no leaving pictures
        // Works out the page from the model by the panel's rule: the 5 answers first, then hints,
        // newest first, until the page is full, which leaves pageSize - 5 places for hints.
        QStringList expected;
        for (const SuggestedAnswer &a : p.model->live()->panelAnswers())
            expected.append(a.id);
        for (const Hint &h : p.model->live()->panelHints())
            if (expected.size() < HintPanelView::pageSize)
                expected.append(h.id);
        QCOMPARE(v->cardOrder(), expected);
        QCOMPARE(geometries(stack), plainStack(stack));
        // The loop ran from 0 to 59, so the newest hint, at the front, is "Term 59".
        QCOMPARE(v->hintCard(p.model->live()->panelHints().front().id)->hint().term, QStringLiteral("Term 59"));
        QCOMPARE(v->filterTitles().at(1), QStringLiteral("Questions · 5"));
        QCOMPARE(v->filterTitles().at(2), QStringLiteral("Terms · 60"));
        p.shot(QStringLiteral("panel-first-show"));
    }

    void theListMovesOnASpring() {
        PanelRig p;
        // The stack animates only while the panel is showing, as the last part of this test
        // checks, so the window has to be on screen before any movement can be expected.
        QVERIFY(QTest::qWaitForWindowExposed(p.controller->panelWindow()));
        Rig::beginReplay(*p.model);
        const Hint kafka = Rig::hint(QStringLiteral("Kafka"));
        Rig::add(*p.model, kafka);
        Rig::add(*p.model, Rig::hint(QStringLiteral("Flink")));
        CardStack *stack = p.view()->cardStack();
        QTRY_VERIFY_WITH_TIMEOUT(!stack->isAnimating(), 10000);
        QCOMPARE(geometries(stack), plainStack(stack));

        // A new hint comes in above its place, faded out, while the others still stand where they were.
        const QRect kafkaBefore = p.view()->hintCard(kafka.id)->geometry();
        const Hint pulsar = Rig::hint(QStringLiteral("Pulsar"));
        Rig::add(*p.model, pulsar);
        // There is no wait between adding the hint and these checks, so they see the very start:
        // the new card still wholly above the stack's top edge, the others not yet moved.
        QVERIFY(stack->isAnimating());
        HintCard *entering = p.view()->hintCard(pulsar.id);
        QVERIFY(entering->geometry().bottom() < 0);
        QVERIFY(entering->graphicsEffect());
        QCOMPARE(p.view()->hintCard(kafka.id)->geometry(), kafkaBefore);
        // At rest: the plain stack's places, no fading left.
        QTRY_VERIFY_WITH_TIMEOUT(!stack->isAnimating(), 10000);
        QCOMPARE(geometries(stack), plainStack(stack));
        // The older card has made room and stands lower than before. The comparison with the plain
        // stack alone would not show that it moved.
        QVERIFY(p.view()->hintCard(kafka.id)->y() > kafkaBefore.y());
        QVERIFY(stack->findChildren<QGraphicsEffect *>().isEmpty());

        // A withdrawn hint's card is gone at once and fades out as a picture.
        const qsizetype cards = stack->cards().size();
        // With three cards before, the call leaves two cards and one picture: still three pieces
        // in the stack, and two once the picture has faded. Counting cards and pieces separately
        // tells a leaving picture from a card that was not removed.
        p.model->live()->apply(HintEvent::makeWithdrawn(kafka));
        QVERIFY(!p.view()->hintCard(kafka.id));
        QCOMPARE(stack->cards().size(), cards - 1);
        QVERIFY(stack->isAnimating());
        QCOMPARE(pieces(stack), cards); // the remaining cards and one picture
        QTRY_VERIFY_WITH_TIMEOUT(!stack->isAnimating(), 10000);
        QCOMPARE(pieces(stack), cards - 1);
        QCOMPARE(geometries(stack), plainStack(stack));

        // A streamed answer's text changes move nothing once it stands.
        SuggestedAnswer a = Rig::answer(QStringLiteral("Who owns it?"), SuggestedAnswer::Status::Drafting);
        Rig::add(*p.model, a);
        QVERIFY(stack->isAnimating());
        QTRY_VERIFY_WITH_TIMEOUT(!stack->isAnimating(), 10000);
        // The longer text makes the card taller after its entrance has ended. The growth must come
        // from an ordinary relayout, so no animation may start, and only the final geometry is
        // waited for.
        a.opener = QStringLiteral("Anna does, since the move to the new cluster in March.");
        Rig::update(*p.model, a);
        QVERIFY(!stack->isAnimating());
        QTRY_COMPARE_WITH_TIMEOUT(geometries(stack), plainStack(stack), 10000); // the taller card's relayout
        QVERIFY(!stack->isAnimating());

        // Hidden mid-way, the list jumps to its end; while hidden nothing runs.
        Rig::add(*p.model, Rig::hint(QStringLiteral("Spark")));
        QVERIFY(stack->isAnimating());
        // Hides the window while the new card is still sliding in. The movement has to finish
        // inside this call, since the next lines look for a running animation or a leftover effect
        // at once.
        p.controller->panelWindow()->hide();
        QVERIFY(!stack->isAnimating());
        QVERIFY(stack->findChildren<QGraphicsEffect *>().isEmpty());
        Rig::add(*p.model, Rig::hint(QStringLiteral("Storm")));
        // One card comes and one goes while hidden. The number of pieces must equal the number of
        // cards, so the withdrawn one may not leave a picture that would wait for the next show.
        p.model->live()->apply(HintEvent::makeWithdrawn(pulsar));
        QVERIFY(!stack->isAnimating());
        QCOMPARE(pieces(stack), stack->cards().size());
        p.controller->panelWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.controller->panelWindow()));
        // Showing the window again must not catch up on movements: the list appears at its end
        // state, and only the layout may still need a moment.
        QVERIFY(!stack->isAnimating());
        QTRY_COMPARE_WITH_TIMEOUT(geometries(stack), plainStack(stack), 10000);
    }

    // A card from the tentative text that the final text confirms is the same
    // card where it stood: nothing added, moved or faded.
    void aConfirmedTentativeCardStays() {
        PanelRig p;
        QVERIFY(QTest::qWaitForWindowExposed(p.controller->panelWindow()));
        Rig::beginReplay(*p.model);
        const Hint kafka = Rig::hint(QStringLiteral("Kafka"));
        p.model->live()->apply(HintEvent::makeTentative(kafka));
        CardStack *stack = p.view()->cardStack();
        // The tentative card has its own entrance. Its place is noted only after that has ended,
        // so a change seen later can be put down to the confirmation.
        QTRY_VERIFY_WITH_TIMEOUT(!stack->isAnimating(), 10000);
        HintCard *card = p.view()->hintCard(kafka.id);
        QVERIFY(card);
        const QRect where = card->geometry();
        p.model->live()->apply(HintEvent::makeConfirmed(kafka));
        // The pointer must be the same, not just the ID: a card built anew for the same hint would
        // lose its place and its open state.
        QCOMPARE(p.view()->hintCard(kafka.id), card);
        QVERIFY(!stack->isAnimating());
        QCOMPARE(card->geometry(), where);
        QCOMPARE(stack->cards().size(), 1);
    }

    // A streaming answer repaints and relayouts its own card only: not the other
    // cards, not the header, not the live chat row, not the panel's column.
    void aStreamedAnswerTouchesOnlyItsCard() {
        PanelRig p;
        QVERIFY(QTest::qWaitForWindowExposed(p.controller->panelWindow()));
        Rig::beginReplay(*p.model);
        for (const QString term : {"Kafka", "Flink"})
            Rig::add(*p.model, Rig::hint(term));
        SuggestedAnswer a = Rig::answer(QStringLiteral("Who owns it?"), SuggestedAnswer::Status::Drafting);
        a.opener = QStringLiteral("Anna");
        Rig::add(*p.model, a);
        HintPanelView *v = p.view();
        // The live chat's field has focus: its blinking cursor would paint
        // whenever the machine is slow enough for a blink to fall in the count.
        const int flashTime = QApplication::cursorFlashTime();
        // The flash time is a setting of the whole application, so the guard on the next line puts
        // the old value back on every way out, including a failed check that returns early.
        QApplication::setCursorFlashTime(0);
        const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
        QTRY_VERIFY_WITH_TIMEOUT(!v->cardStack()->isAnimating(), 10000);
        // Lets paints and layout requests still pending from the added cards run out before
        // counting starts. They would otherwise be blamed on the answer's updates.
        QTest::qWait(50);

        EventCounter counter;
        for (const QString opener : {"Bert", "Carl", "Dora"}) {
            a.opener = opener; // one short line each time: the card keeps its height
            Rig::update(*p.model, a);
            // Waits until this text has really been painted, then forgets the count so that the
            // next round needs a paint of its own. Without the wait Qt could merge three quick
            // updates into one paint.
            QTRY_VERIFY_WITH_TIMEOUT(counter.paints.value(v->answerCard(a.id)) > 0, 10000);
            counter.paints.remove(v->answerCard(a.id));
            QTest::qWait(20);
        }
        QList<QWidget *> others;
        for (const Hint &h : p.model->live()->panelHints())
            others.append(v->hintCard(h.id));
        QCOMPARE(counter.paintsIn(others), 0);
        QCOMPARE(counter.paintsIn({v->startStopButton(), v->personalButton(), v->answerModeButton(), v->liveChat()}), 0);
        // A layout request arriving at the view itself would mean that its column is laid out
        // again, even if no neighbouring card were repainted.
        QCOMPARE(counter.layouts.value(v), 0);
        QCOMPARE(counter.layouts.value(v->liveChat()), 0);
    }

    // A long meeting's lines never touch the cards: an open card stays open where
    // it was scrolled to, and hints that arrive meanwhile are rows inserted above
    // it, never a list rebuilt from scratch.
    void aThousandLinesKeepTheOpenCard() {
        PanelRig p;
        QVERIFY(QTest::qWaitForWindowExposed(p.controller->panelWindow()));
        Rig::beginReplay(*p.model);
        for (int i = 0; i < 30; ++i)
            Rig::add(*p.model, Rig::hint(QStringLiteral("Term %1").arg(i)));
        HintPanelView *v = p.view();
        // The list is newest first, so index 5 of the hints 0 to 29 is "Term 24", far enough down
        // for the scroll position to be above zero.
        const QString openID = p.model->live()->panelHints()[5].id;
        HintCard *card = v->hintCard(openID);
        card->toggle();
        QVERIFY(card->isExpanded());
        QTRY_VERIFY_WITH_TIMEOUT(!v->cardStack()->isAnimating(), 10000);
        QScrollBar *bar = v->findChild<QScrollArea *>()->verticalScrollBar();
        // The bar limits the value to its range, so the position is read back instead of assuming
        // that the card's y was reached.
        bar->setValue(card->y());
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);

        // Both spies are made after the first 30 hints and so count only what the long run below
        // does to the model.
        QSignalSpy inserted(p.model->live()->hintModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(p.model->live()->hintModel(), &QAbstractItemModel::modelReset);
        const int rebuilds = v->listRebuilds();
        for (int i = 0; i < 1000; ++i) {
            p.rig.clock->advance(2);
            p.model->live()->handle(LiveTranscriber::Update::makeFinal(QStringLiteral("line %1 of the meeting").arg(i)));
            // True for i = 249, 499, 749 and 999, so four hints arrive among the 1000 lines. That
            // explains the 4 inserted rows, the 4 extra rebuilds and the final count of 30 + 4 =
            // 34.
            if (i % 250 == 249)
                Rig::add(*p.model, Rig::hint(QStringLiteral("Later %1").arg(i)));
        }
        QCOMPARE(p.model->live()->current()->transcript.size(), size_t(1000));
        QCOMPARE(inserted.size(), 4);
        // A model reset would make the view drop its cards and build them anew, and the open card
        // would be lost with them.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(v->listRebuilds(), rebuilds + 4); // once per hint, never per line
        QCOMPARE(v->hintCard(openID), card);
        QVERIFY(card->isExpanded());
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(v->filterTitles().at(2), QStringLiteral("Terms · 34"));
    }

    // Needs no panel, as storedShows() is static and reads the setting directly. A word it does
    // not know falls back to All instead of hiding cards.
    void anUnknownStoredFilterShowsAll() {
        Settings::setValue(AppSettings::panelShowsKey, QStringLiteral("everything"));
        QCOMPARE(HintPanelView::storedShows(), HintPanelView::Shows::All);
        Settings::setValue(AppSettings::panelShowsKey, QStringLiteral("terms"));
        QCOMPARE(HintPanelView::storedShows(), HintPanelView::Shows::Terms);
        // Takes the stored word away again, so that "terms" does not become the starting filter of
        // a panel made later.
        Settings::remove(AppSettings::panelShowsKey);
    }

    void cardsAreUpdatedInPlace() {
        PanelRig p;
        Rig::beginReplay(*p.model);
        Hint h = Rig::hint(QStringLiteral("Kafka"));
        // This hint already has its research when its card is opened, unlike the one in
        // cardCommandsReachTheModel, whose opening starts a lookup.
        h.research = HintResearch{QStringLiteral("A log"), {}, {}, {}, p.rig.clock->now()};
        Rig::add(*p.model, h);
        HintCard *card = p.view()->hintCard(h.id);
        card->toggle();
        QVERIFY(card->isExpanded());
        // The copy keeps the ID, by which the update finds its card. A hint made afresh would
        // count as another one.
        Hint changed = h;
        changed.explanation = QStringLiteral("a distributed log");
        p.model->live()->apply(HintEvent::makeUpdated(changed));
        QCOMPARE(p.view()->hintCard(h.id), card);
        QVERIFY(card->isExpanded());
        QCOMPARE(card->hint().explanation, QStringLiteral("a distributed log"));

        SuggestedAnswer a = Rig::answer(QStringLiteral("Who owns it?"), SuggestedAnswer::Status::Drafting);
        // Starts with neither opener nor points, so the text read from the card at the end can
        // only have come by the update.
        a.opener.clear();
        a.points.clear();
        Rig::add(*p.model, a);
        AnswerCard *answerCard = p.view()->answerCard(a.id);
        a.opener = QStringLiteral("Anna does.");
        Rig::update(*p.model, a);
        QCOMPARE(p.view()->answerCard(a.id), answerCard);
        QCOMPARE(answerCard->answer().opener, QStringLiteral("Anna does."));
    }

    void cardCommandsReachTheModel() {
        // A provider is configured because opening a card without research starts a lookup, which
        // the runner answers from its prepared reply.
        PanelRig p(true);
        Rig::beginReplay(*p.model);
        const Hint kafka = Rig::hint(QStringLiteral("Kafka"));
        const Hint flink = Rig::hint(QStringLiteral("Flink"));
        Rig::add(*p.model, kafka);
        Rig::add(*p.model, flink);
        const SuggestedAnswer a = Rig::answer(QStringLiteral("Who owns it?"));
        Rig::add(*p.model, a);

        // "I know this" shows while the card is open (or hovered) and takes the hint off.
        HintCard *card = p.view()->hintCard(kafka.id);
        // Has to be in place before the click, since the click opens the card and so starts the
        // lookup that this reply answers.
        p.rig.runner->when(QStringLiteral("Kafka"), test::Reply::ok(QStringLiteral(R"({"summary":"A log"})"), 200));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 12));
        QVERIFY(card->isExpanded());
        QCOMPARE(p.rig.recorder->eventCount(QStringLiteral("hint_opened")), 1);
        // The lookup is awaited in two steps, first running and then over. Waiting only for the
        // end could succeed at once, before the lookup had begun.
        QTRY_VERIFY(p.model->termResearch()->researching().contains(kafka.id));
        QVERIFY(card->findChildren<QLabel *>().size() > 0);
        QTRY_VERIFY(!p.model->termResearch()->researching().contains(kafka.id));
        // The search accepts visible buttons only, so finding this one also shows that the open
        // card offers it.
        QToolButton *known = p.buttonIn(card, QStringLiteral("I know this"));
        QVERIFY(known);
        known->click();
        // One click does two things: the card leaves the list at once, and the term enters the
        // profile as known.
        QVERIFY(!p.view()->hintCard(kafka.id));
        QVERIFY(p.model->data()->profile().knows(QStringLiteral("Kafka")));

        // The dismiss button removes the answer.
        AnswerCard *answer = p.view()->answerCard(a.id);
        QToolButton *dismiss = nullptr;
        for (QToolButton *b : answer->findChildren<QToolButton *>())
            if (b->toolTip() == QStringLiteral("Dismiss"))
                dismiss = b;
        QVERIFY(dismiss);
        dismiss->click();
        QVERIFY(!p.view()->answerCard(a.id));

        // The hint menu of a live meeting gets no meeting: the fix sentence is the term.
        QMenu menu;
        // The menu is filled but never shown. Triggering its first action directly runs the
        // command without the event loop of a popup menu.
        p.view()->fillHintMenu(&menu, flink);
        QCOMPARE(menu.actions().size(), 3);
        menu.actions().first()->trigger();
        // The text actions are one shared object, not part of the rig. The action must have set a
        // fix, as its result is dereferenced here.
        QCOMPARE(TextActions::shared().fix()->sentence, QStringLiteral("Flink"));
        QCOMPARE(TextActions::shared().fix()->origin, TextActions::Origin::Panel);
    }

    void theEndedBanner() {
        PanelRig p;
        Rig::beginReplay(*p.model);
        for (const QString term : {"Kafka", "Flink", "Pulsar"})
            Rig::add(*p.model, Rig::hint(term));
        // 185 seconds are 3 minutes and 5 seconds, which the banner gives as "3 min".
        p.rig.clock->advance(185);
        p.model->live()->stop(QStringLiteral("Stopped manually"), false, false);
        HintPanelView *v = p.view();
        QVERIFY(v->bannerShown());
        QVERIFY(!v->captionShown());
        QCOMPARE(v->bannerHeadline(), QStringLiteral("Meeting saved"));
        QCOMPARE(v->bannerDetail(), QStringLiteral("3 hints · 3 min · Stopped manually"));
        QVERIFY(v->openButton()->isVisible());
        v->openButton()->click();
        // The recorder notes the call as text with the meeting's ID after it, so this checks both
        // that the main window is asked for and that it is asked for the meeting just ended.
        QCOMPARE(p.rig.recorder->calls.last(), QStringLiteral("main.show ") + p.model->live()->lastEnded()->id);
        QCOMPARE(v->cardOrder().size(), 3); // the ended meeting's hints stay listed
        p.shot(QStringLiteral("panel-ended-saved"));

        // A replay that is not saved.
        Rig::beginReplay(*p.model);
        // Beginning another session clears the banner of the one before, in the same panel and
        // without closing it.
        QVERIFY(!v->bannerShown());
        Rig::add(*p.model, Rig::hint(QStringLiteral("Kafka")));
        // Set before stop(), as the banner's wording depends on it. The unsaved text drops the
        // duration and the reason for stopping, and one hint is written in the singular.
        p.model->live()->setSaveSession(false);
        p.model->live()->stop(QStringLiteral("Stopped manually"), false, false);
        QCOMPARE(v->bannerHeadline(), QStringLiteral("Replay finished"));
        QCOMPARE(v->bannerDetail(), QStringLiteral("1 hint · Not saved to your meetings"));
        QVERIFY(!v->openButton()->isVisible());
    }

    // At the panel's smallest size every control of the header stands whole
    // inside the panel and the title keeps room to be read.
    void theHeaderFitsAtTheSmallestSize() {
        PanelRig p;
        p.model->live()->begin(QStringLiteral("manual"), false, false);
        p.model->live()->editCurrent([](MeetingRecord &m) { m.title = QStringLiteral("Quarterly planning"); });
        QWidget *panel = p.controller->panelWindow();
        // The controller's own constant is used, so the test follows if the minimum changes. The
        // resize may take a moment to reach the view, hence the wait for its width.
        panel->resize(HintPanelController::panelMinimum);
        HintPanelView *v = p.view();
        QTRY_COMPARE(v->width(), HintPanelController::panelMinimum.width());
        p.shot(QStringLiteral("panel-smallest"));
        // Keeps 14 free at the left and the right edge: a control that ends inside the panel but
        // reaches into that margin still fails.
        const QRect inside = v->rect().adjusted(14, 0, -14, 0);
        for (QWidget *control : v->headerControls()) {
            // A control's own geometry is relative to its parent, which need not be the view.
            // Mapping its origin gives a frame in the view's coordinates, comparable with the
            // rectangle above.
            const QRect frame(control->mapTo(v, QPoint()), control->size());
            QVERIFY2(inside.contains(frame), qPrintable(control->toolTip() + control->accessibleName()));
            // A control can lie inside the panel and still be squeezed. Less width than its size
            // hint would cut its text or icon.
            QVERIFY2(control->width() >= control->sizeHint().width(), qPrintable(QStringLiteral("%1 %2 < %3").arg(control->accessibleName()).arg(control->width()).arg(control->sizeHint().width())));
        }
        OneLineLabel *title = oneLineShowing(v, QStringLiteral("Quarterly planning"));
        QVERIFY(title);
        // Asks for room for the first eleven characters, "Quarterly p", measured in the label's
        // own font so that the limit holds with whatever font the machine uses.
        QTRY_VERIFY(title->width() >= QFontMetrics(title->font()).horizontalAdvance(QStringLiteral("Quarterly p")));
    }

    // At the panel's smallest size nothing lies over anything else: the empty
    // list's words stand whole, one under the other, before a meeting and
    // while one listens (when the filter and the caption take their room
    // too), and a card stays above the question field.
    void theListFitsAtTheSmallestSize_data() {
        // The columns build on each other: a card appears only in rows that listen, and only a row
        // with a card is filtered.
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("before any meeting") << false << false << false;
        QTest::newRow("listening") << true << false << false;
        QTest::newRow("a card") << true << true << false;
        QTest::newRow("the card filtered away") << true << true << true;
    }
    void theListFitsAtTheSmallestSize() {
        QFETCH(bool, listening);
        QFETCH(bool, card);
        QFETCH(bool, filtered);
        PanelRig p;
        if (listening) {
            p.model->live()->begin(QStringLiteral("manual"), false, false);
            p.model->live()->handle(LiveTranscriber::Update::makeVolatile(
                QStringLiteral("so the cutover moves to sprint forty-two if finance agrees with the rollback plan")));
        }
        if (card)
            Rig::add(*p.model, Rig::hint(QStringLiteral("Kafka")));
        if (filtered)
            p.view()->setShows(HintPanelView::Shows::Questions);
        QWidget *panel = p.controller->panelWindow();
        panel->resize(HintPanelController::panelMinimum);
        HintPanelView *v = p.view();
        QTRY_COMPARE(v->width(), HintPanelController::panelMinimum.width());
        // Delivers the layout requests still queued after the resize, so that the picture and the
        // fault search see the final places.
        QCoreApplication::sendPostedEvents();
        // The row's name becomes part of the file name with dashes for spaces, as in
        // panel-smallest-before-any-meeting, so each row keeps a picture of its own.
        p.shot(QStringLiteral("panel-smallest-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        const QStringList faults = test::layoutFaults(v);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // As soon as the meeting has a card the empty-list title is gone, even when the filter
        // hides that card and a message stands in its place. There is then no title label to look
        // for.
        if (card) {
            QVERIFY(v->emptyTitle().isEmpty());
            return;
        }
        QLabel *title = labelShowing(v, v->emptyTitle());
        QVERIFY(title && title->isVisible());
    }

    void headerButtons() {
        PanelRig p;
        HintPanelView *v = p.view();
        // Reads the setting instead of assuming a default. The click must turn it round, and the
        // expected tooltip below is chosen by the old value: if the mode was on, it is now off and
        // the button offers to turn it on.
        const bool on = p.model->settings()->answerMode();
        v->answerModeButton()->click();
        QCOMPARE(p.model->settings()->answerMode(), !on);
        QCOMPARE(v->answerModeButton()->toolTip(),
                 on ? QStringLiteral("Turn on answer mode: context and reminders when you're asked something")
                    : QStringLiteral("Answer mode is on: questions for you bring up context and reminders"));
        v->historyButton()->click();
        // The dash stands where a meeting's ID would be: the history button opens the main window
        // without choosing a meeting.
        QCOMPARE(p.rig.recorder->calls.last(), QStringLiteral("main.show -"));
        // Panel and pill take turns: minimizing must hide the one and show the other, and set the
        // shared state that minimized() reads.
        v->minimizeButton()->click();
        QVERIFY(HintPanelController::minimized());
        QVERIFY(!p.controller->panelWindow()->isVisible());
        QVERIFY(p.controller->pillWindow()->isVisible());
        // The minimized state outlives this rig, so it is put back for whatever runs next.
        HintPanelController::setMinimized(false);
    }

    void liveChatOpensAndClosesAtItsMoments() {
        PanelRig p;
        Rig::beginReplay(*p.model);
        LiveChat *chat = p.view()->liveChat();
        QVERIFY(!chat->isOpen());
        QVERIFY(!chat->toggleButton()->isVisible());

        // Only spaces: Return does nothing, the text stays, send is off.
        chat->composer()->setFocus();
        QTest::keyClicks(chat->composer(), QStringLiteral("   "));
        QCOMPARE(chat->input(), QStringLiteral("   "));
        QVERIFY(chat->sendButton()->isVisible());
        QVERIFY(!chat->sendButton()->isEnabled());
        QTest::keyClick(chat->composer(), Qt::Key_Return);
        QCOMPARE(chat->input(), QStringLiteral("   "));
        QVERIFY(!chat->isOpen());

        // Without a back end the input empties and the history opens on the set-up notice.
        chat->setInput(QStringLiteral("  what did Anna say?\n"));
        QVERIFY(chat->sendButton()->isEnabled());
        chat->send();
        QCOMPARE(chat->input(), QString());
        QVERIFY(chat->isOpen());
        QVERIFY(chat->historyShown());
        // The notice is the only line: without a back end the question itself does not enter the
        // history.
        QCOMPARE(chat->historyTexts(), QStringList{LiveQuestions::setUpNotice});
        QCOMPARE(chat->progressText(), QString());
        QVERIFY(chat->toggleButton()->isVisible());
        QCOMPARE(chat->toggleButton()->toolTip(), QStringLiteral("Hide answers"));
        p.shot(QStringLiteral("panel-live-chat"));

        // A new first answer closes the history; the toggle brings it back.
        Rig::add(*p.model, Rig::answer(QStringLiteral("Who owns it?")));
        // Runs without waiting, so the history has to close while the answer is being added.
        QVERIFY(!chat->isOpen());
        QCOMPARE(chat->toggleButton()->toolTip(), QStringLiteral("Show answers"));
        chat->toggleButton()->click();
        QVERIFY(chat->isOpen());
        // An update of that same answer keeps it open.
        SuggestedAnswer same = p.model->live()->panelAnswers().front();
        same.opener = QStringLiteral("Changed");
        // The changed answer keeps its ID and its first place. Only a different first answer
        // closes the history, otherwise each streamed piece of text would shut it.
        Rig::update(*p.model, same);
        QVERIFY(chat->isOpen());

        // An answer starting (whoever asked) opens it; the running answer shows "Thinking…".
        chat->toggleButton()->click();
        QVERIFY(!chat->isOpen());
        // Sets the model's state directly, with nothing sent from this field, so the chat has to
        // open on the model's change and not on its own send button. The toggle hides meanwhile,
        // so a running answer cannot be closed away.
        p.model->liveQuestions()->setLiveChatting(true);
        QVERIFY(chat->isOpen());
        QVERIFY(!chat->toggleButton()->isVisible());
        QVERIFY(chat->sendButton()->isVisible());
        QVERIFY(!chat->sendButton()->isEnabled());
        QCOMPARE(chat->progressText(), QString()); // the last line has text: no spinner row
        p.model->liveQuestions()->setLiveChatStatus(QStringLiteral("Searching Drive…"));
        QCOMPARE(chat->progressText(), QStringLiteral("Searching Drive…"));
        // Return while an answer runs keeps the typed text.
        chat->setInput(QStringLiteral("and the budget?"));
        chat->send();
        QCOMPARE(chat->input(), QStringLiteral("and the budget?"));
        p.model->liveQuestions()->setLiveChatStatus(std::nullopt);
        // Status and running state are both cleared, as the next part needs a chat that is no
        // longer busy.
        p.model->liveQuestions()->setLiveChatting(false);

        // A long answer gets the room its text needs, up to the history's
        // limit; then it scrolls.
        auto says = [](ChatLine::Role role, QString text) {
            ChatLine line;
            line.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            line.role = role;
            line.text = std::move(text);
            line.date = QDateTime::currentDateTimeUtc();
            return line;
        };
        p.model->live()->setLiveChat(std::vector<ChatLine>{says(ChatLine::Role::User, QStringLiteral("Who owns the rollout?")),
                                      says(ChatLine::Role::Assistant, QStringLiteral("Anna owns it."))});
        if (!chat->isOpen())
            chat->toggleButton()->click();
        QTRY_VERIFY(chat->historyShown());
        // The height with a one-line answer serves as the measure for the longer one. It may not
        // be below the minimum, however little text there is.
        const int short_ = chat->historyHeight();
        QVERIFY(short_ >= LiveChat::historyMinimum);
        QString longAnswer = QStringLiteral("Anna owns the rollout; Ben signs off the budget on Friday.");
        for (int i = 0; i < 2; ++i)
            longAnswer += QStringLiteral(" She said the pilot starts with two teams and widens after a week.");
        p.model->live()->setLiveChat(std::vector<ChatLine>{says(ChatLine::Role::User, QStringLiteral("Who owns the rollout?")),
                                      says(ChatLine::Role::Assistant, longAnswer)});
        QTRY_VERIFY(chat->historyHeight() > short_);
        // A margin of 20 above the minimum makes sure the history really grew with its text and
        // did not just shift by a pixel or two.
        QVERIFY(chat->historyHeight() > LiveChat::historyMinimum + 20);
        QVERIFY(chat->historyHeight() <= LiveChat::historyMaximum);
        p.shot(QStringLiteral("panel-live-chat-long-answer"));
        // Twelve more sentences bring the answer to fifteen, so its text needs more than the limit
        // allows. The height must then be exactly the maximum, with the rest reached by scrolling.
        for (int i = 0; i < 12; ++i)
            longAnswer += QStringLiteral(" Then the support team joins, and the old export is switched off.");
        p.model->live()->setLiveChat(std::vector<ChatLine>{says(ChatLine::Role::User, QStringLiteral("Who owns the rollout?")),
                                      says(ChatLine::Role::Assistant, longAnswer)});
        QTRY_COMPARE(chat->historyHeight(), LiveChat::historyMaximum);

        // A new meeting empties the chat and closes the history.
        Rig::beginReplay(*p.model);
        // Beginning a meeting must clear the lines in the model as well as close the view.
        // Otherwise the former meeting's chat would return at the next opening.
        QVERIFY(p.model->live()->liveChat().empty());
        QVERIFY(!chat->isOpen());
        QVERIFY(!chat->historyShown());
    }
};

// The test class is declared in a source file, so its meta-object code, without which Qt Test
// could not find the slots, comes in through the .moc include that follows the namespace.
DODUVADIV_TEST_MAIN(TestHintPanelView)
} // namespace tst_hintpanelview_ui

#include "tst_hintpanelview_ui.moc"
