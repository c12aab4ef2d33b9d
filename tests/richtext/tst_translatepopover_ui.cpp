#include "support/TestMain.h"
#include "base/Async.h"
#include "base/Error.h"
#include "base/Settings.h"
#include "richtext/MenuTextView.h"
#include "richtext/TextActions.h"
#include "richtext/TranslatePopover.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {

// Stands in for the app model: translates after a delay chosen per language,
// fails for "Klingon", and counts what it was asked and what it answered.
struct Translator {
    QObject model;
    // Noted as soon as a call comes in, so a test can tell at once whether anything was sent.
    QStringList asked;
    // A language with no entry takes 5 ms.
    QHash<QString, int> delayMs;
    // Goes up when the pause is over, for failures as well as for translations.
    int answered = 0;

    // Static, with its strings taken by value: after the pause the coroutine works on its own
    // copies and needs nothing from the lambda that started it.
    static QCoro::Task<QString> answer(QString text, QString language, int delay, int *answered) {
        auto pause = sleepFor(std::chrono::milliseconds(delay));
        co_await std::move(pause);
        // Comes before the throw, so tests can wait for a failed run by the same counter.
        ++*answered;
        if (language == QStringLiteral("Klingon"))
            throw Error(QStringLiteral("Couldn't translate: HTTP 500"));
        co_return QStringLiteral("[%1] %2").arg(language, text);
    }

    void install() {
        TextActions::shared().setModel(&model, {
            .translation = [this](QString text, QString language) {
                asked << language;
                return answer(std::move(text), std::move(language), delayMs.value(language, 5), &answered);
            },
            .providerName = [] { return QStringLiteral("OpenAI"); },
            .suggestCorrection = {},
            .applyCorrection = {},
            .ask = {},
        });
    }
    ~Translator() { TextActions::shared().setModel(nullptr); }
};

// Members are built in this order and destroyed in reverse: the environment is there before
// anything uses it, and the view goes before the translator.
struct Rig {
    test::TestEnv env;
    Translator translator;
    MenuTextView view;

    explicit Rig(bool editable) {
        translator.install();
        // Whether the view is editable decides if the popover offers Replace.
        view.setReadOnly(!editable);
        view.setPlainText(QStringLiteral("We ship the release on Friday after the review."));
        view.resize(420, 120);
        view.show();
    }
    // Opens the popover on "the release" (offsets 8 to 19).
    TranslatePopoverView *open(const QString &language = QStringLiteral("Spanish")) {
        // The end is exclusive: 19 - 8 = 11, the length of "the release".
        TranslatePopover::show(&view, 8, 19, language);
        // Null when no popover opened, so tests can check the pointer itself.
        return TranslatePopover::current() ? TranslatePopover::current()->content() : nullptr;
    }
    // Looks the button up by object name and gives null if there is none, which the replace test
    // uses to see that it was not created. A popover must be open.
    QPushButton *button(const char *name) const {
        return TranslatePopover::current()->findChild<QPushButton *>(QString::fromLatin1(name));
    }
};

// Looks at visible labels only, so an error text left in a hidden label doesn't count. Empty when
// no error is on screen.
QString visibleError(TranslatePopover *popover) {
    for (QLabel *label : popover->findChildren<QLabel *>())
        if (label->isVisible() && label->text().startsWith(QStringLiteral("Couldn't")))
            return label->text();
    return {};
}

} // namespace

class TestTranslatePopoverUI : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test, so that the system's locale has no influence on the results.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Runs after each test, also after one that failed halfway; a popover left over would still be
    // the current one in the next test.
    void cleanup() {
        if (TranslatePopover *open = TranslatePopover::current())
            open->close();
    }

    void consentComesFirstAndIsAskedOnce() {
        Rig rig(false);
        QVERIFY(QTest::qWaitForWindowExposed(&rig.view));
        TranslatePopoverView *view = rig.open();
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(TranslatePopover::current()));
        const auto labels = TranslatePopover::current()->findChildren<QLabel *>();
        // The consent text is found by its exact wording, and the service it names is the one
        // providerName returned.
        const bool consentShown = std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
            return l->isVisible() &&
                   l->text() == QStringLiteral("Translation sends the selected text to OpenAI, the AI you connected in "
                                               "Settings. Nothing else is sent.");
        });
        QVERIFY(consentShown);
        QVERIFY(!rig.button("copyButton")->isVisible());
        QVERIFY(!test::saveShot(TranslatePopover::current(), QStringLiteral("translatepopover-consent")).isEmpty());
        // Gives a run started too early some time to show up in "asked".
        QTest::qWait(30);
        QVERIFY(rig.translator.asked.isEmpty()); // nothing is sent before the user agrees

        // Return accepts. The answer is stored and the run begins within the key press, so the
        // next two checks need no waiting.
        QTest::keyClick(TranslatePopover::current(), Qt::Key_Return);
        QVERIFY(Settings::boolean(QStringLiteral("translateConsent")));
        QVERIFY(view->working());
        QTRY_COMPARE(view->result(), QStringLiteral("[Spanish] the release"));
        QVERIFY(!view->working());
        QVERIFY(rig.button("copyButton")->isVisible());
        // The new height comes from a later layout pass, hence the retry.
        QTRY_VERIFY(TranslatePopover::current()->height() < 200); // the popover follows its content
        QVERIFY(!test::saveShot(TranslatePopover::current(), QStringLiteral("translatepopover-result")).isEmpty());

        // The next popover replaces this one and translates at once.
        QPointer<TranslatePopover> first = TranslatePopover::current();
        TranslatePopoverView *second = rig.open(QStringLiteral("German"));
        QTRY_VERIFY(!first);
        QVERIFY(QTest::qWaitForWindowExposed(TranslatePopover::current()));
        QTRY_COMPARE(second->result(), QStringLiteral("[German] the release"));
        // Exactly one call for each popover: the stored consent let the second go straight ahead,
        // and neither ran twice.
        QCOMPARE(rig.translator.asked, (QStringList{QStringLiteral("Spanish"), QStringLiteral("German")}));
    }

    void emptyRangeOpensNothing() {
        Rig rig(true);
        // Start and end are equal, so nothing is selected and there is nothing to translate.
        TranslatePopover::show(&rig.view, 8, 8, QStringLiteral("Spanish"));
        QVERIFY(!TranslatePopover::current());
    }

    void longSelectionsShowThreeLines() {
        Rig rig(false);
        const QString words = QStringLiteral("every team reviews the quarterly plan before the offsite ").repeated(12);
        rig.view.setPlainText(words);
        // Opened directly and not through open(), because the range here is the whole text.
        TranslatePopover::show(&rig.view, 0, int(words.size()), QStringLiteral("Spanish"));
        auto *label = TranslatePopover::current()->findChild<QLabel *>(QStringLiteral("selectedText"));
        // The label is cut and ends in an ellipsis, well under half of the selection.
        QVERIFY(label->text().endsWith(QStringLiteral("…")));
        QVERIFY(label->text().size() < words.size() / 2);
        // Screen readers still get the whole selection, not the shortened text on screen.
        QCOMPARE(label->accessibleName(), QStringLiteral("Selected text: ") + words);
    }

    void replaceInEditableTextOnly_data() {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("editedMeanwhile");
        QTest::newRow("read-only") << false << false;
        QTest::newRow("editable") << true << false;
        QTest::newRow("text changed under the selection") << true << true;
    }
    void replaceInEditableTextOnly() {
        QFETCH(bool, editable);
        QFETCH(bool, editedMeanwhile);
        Rig rig(editable);
        Settings::setValue(QStringLiteral("translateConsent"), true);
        TranslatePopoverView *view = rig.open(QStringLiteral("French"));
        QCOMPARE(view->canReplace(), editable);
        // In read-only text the button does not exist at all; it is not merely disabled.
        QCOMPARE(bool(rig.button("replaceButton")), editable);
        if (!editable)
            return;
        // Copy and Replace wait for a result.
        QVERIFY(view->working());
        // Checked before the event loop turns again, while no answer can have come in.
        QVERIFY(!rig.button("replaceButton")->isEnabled());
        QVERIFY(!rig.button("copyButton")->isEnabled());
        QTRY_VERIFY(rig.button("replaceButton")->isEnabled());
        QVERIFY(rig.button("copyButton")->isEnabled());

        // Taken before the edit, so the expected text can be worked out from it below.
        const QString before = rig.view.toPlainText();
        if (editedMeanwhile) {
            QTextCursor cursor(rig.view.document());
            // Position 10 lies inside the range 8 to 19, so the text the popover was opened on is
            // no longer what the view holds there.
            cursor.setPosition(10);
            cursor.insertText(QStringLiteral("X"));
        }
        QPointer<TranslatePopover> popover = TranslatePopover::current();
        QTest::mouseClick(rig.button("replaceButton"), Qt::LeftButton);
        QTRY_VERIFY(!popover);
        // With the selection changed underneath, Replace closes the popover but leaves the text
        // alone: the inserted X is the only difference.
        if (editedMeanwhile) {
            QCOMPARE(rig.view.toPlainText(), QString(before).insert(10, QLatin1Char('X')));
            return;
        }
        QCOMPARE(rig.view.toPlainText(), QStringLiteral("We ship [French] the release on Friday after the review."));
        // The new text is left selected, so the user sees what was put in.
        QCOMPARE(rig.view.textCursor().selectedText(), QStringLiteral("[French] the release"));
    }

    void aLateAnswerForAnOldLanguageIsDropped() {
        Rig rig(false);
        Settings::setValue(QStringLiteral("translateConsent"), true);
        rig.translator.delayMs[QStringLiteral("Italian")] = 150;
        TranslatePopoverView *view = rig.open(QStringLiteral("Italian"));
        QVERIFY(view->working());
        // Starts a new run while the first is still out, and also stores the language as the
        // user's choice.
        view->setLanguage(QStringLiteral("Dutch"));
        QCOMPARE(Settings::string(QStringLiteral("translateLanguage")), QStringLiteral("Dutch"));
        QTRY_COMPARE(view->result(), QStringLiteral("[Dutch] the release"));
        QTest::qWait(200); // the Italian answer arrives and is not shown
        QCOMPARE(view->result(), QStringLiteral("[Dutch] the release"));
        QVERIFY(!view->working());
    }

    // A run for an earlier language answers after (or before) the newer
    // one: either way the newer run alone sets the result, error and working.
    void onlyTheNewestRunApplies_data() {
        QTest::addColumn<QString>("older");
        QTest::addColumn<int>("olderDelay");
        QTest::addColumn<int>("newerDelay");
        // In the first two rows the older run is the slow one, so its result or its error comes
        // when the newer one is already shown.
        QTest::newRow("late success") << QStringLiteral("Italian") << 150 << 5;
        QTest::newRow("late failure") << QStringLiteral("Klingon") << 150 << 5;
        // Here the older run fails first, and its failure must not end the working state of the
        // newer one.
        QTest::newRow("early failure") << QStringLiteral("Klingon") << 5 << 150;
    }
    void onlyTheNewestRunApplies() {
        QFETCH(QString, older);
        QFETCH(int, olderDelay);
        QFETCH(int, newerDelay);
        Rig rig(false);
        Settings::setValue(QStringLiteral("translateConsent"), true);
        rig.translator.delayMs[older] = olderDelay;
        rig.translator.delayMs[QStringLiteral("Dutch")] = newerDelay;
        TranslatePopoverView *view = rig.open(older);
        QVERIFY(view->working());
        view->setLanguage(QStringLiteral("Dutch"));
        QTRY_VERIFY(rig.translator.answered >= 1);
        // A loaded machine may deliver both answers in one turn: the state
        // between them is checked when there is one.
        if (olderDelay < newerDelay && rig.translator.answered == 1) {
            QVERIFY(view->working());
            // The older failure is in, yet it counts for nothing while the newer run is under way.
            QVERIFY(!view->error());
        }
        // Both runs must be over before the final state is checked, or the dropped one could still
        // change it afterwards.
        QTRY_COMPARE(rig.translator.answered, 2);
        QCOMPARE(view->result(), QStringLiteral("[Dutch] the release"));
        QCOMPARE(view->error(), std::nullopt);
        QVERIFY(!view->working());
        // The labels are checked as well as the accessor, since an error could remain on screen
        // after error() is empty again.
        QCOMPARE(visibleError(TranslatePopover::current()), QString());
    }

    void failuresShowTheirTextAndTryAgain() {
        Rig rig(false);
        Settings::setValue(QStringLiteral("translateConsent"), true);
        TranslatePopoverView *view = rig.open(QStringLiteral("Klingon"));
        // error() is an optional, so this waits until there is one.
        QTRY_VERIFY(view->error());
        QCOMPARE(*view->error(), QStringLiteral("Couldn't translate: HTTP 500"));
        QCOMPARE(visibleError(TranslatePopover::current()), *view->error());
        // A failure goes into the error alone and never doubles as a result to copy.
        QVERIFY(view->result().isEmpty());
        QVERIFY(!test::saveShot(TranslatePopover::current(), QStringLiteral("translatepopover-error")).isEmpty());
        QTest::mouseClick(rig.button("tryAgainButton"), Qt::LeftButton);
        // Needs no waiting, because the new call is noted within the click.
        QCOMPARE(rig.translator.asked.size(), 2);
    }

    void withoutAModelItSaysSo() {
        // Uses no Rig, so no model is installed and the view is set up by hand.
        test::TestEnv env;
        Settings::setValue(QStringLiteral("translateConsent"), true);
        MenuTextView text;
        text.setPlainText(QStringLiteral("hello world"));
        text.show();
        TranslatePopover::show(&text, 0, 5, QStringLiteral("Spanish"));
        TranslatePopoverView *view = TranslatePopover::current()->content();
        // There is nothing to wait for without a model: the error is there as soon as the popover
        // opens.
        QCOMPARE(view->error(), std::optional<QString>(QStringLiteral("Doduvadiv isn't ready yet.")));
        QVERIFY(!view->working());
        // The neutral wording used when no model supplies a name.
        QCOMPARE(TranslatePopoverView::providerName(), QStringLiteral("your AI service"));
    }

    void copyThenEscapeGivesTheKeyboardBack() {
        Rig rig(true);
        Settings::setValue(QStringLiteral("translateConsent"), true);
        rig.view.activateWindow();
        // The view must have the keyboard before the popover opens; that is what Escape has to
        // give back.
        rig.view.setFocus();
        TranslatePopoverView *view = rig.open();
        QTRY_VERIFY(!view->result().isEmpty());
        QTest::mouseClick(rig.button("copyButton"), Qt::LeftButton);
        QVERIFY(view->copied());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[Spanish] the release"));
        // The button's own text confirms the copy.
        QCOMPARE(rig.button("copyButton")->text(), QStringLiteral("Copied"));

        QPointer<TranslatePopover> popover = TranslatePopover::current();
        QTest::keyClick(popover, Qt::Key_Escape);
        // The popover may be deleted only after the key press returns, and the focus moves later
        // still, so both are retried.
        QTRY_VERIFY(!popover);
        QVERIFY(!TranslatePopover::current());
        QTRY_VERIFY(rig.view.hasFocus());
    }
};

DODUVADIV_TEST_MAIN(TestTranslatePopoverUI)
#include "tst_translatepopover_ui.moc"
