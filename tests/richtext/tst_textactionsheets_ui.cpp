// The fix-word and translate sheets and the presenters that show a window's
// requests on that window, over a stand-in for the model's text calls; and
// how selectable text measures itself. Pictures go to ui-shots/.
#include "support/TestMain.h"
#include "richtext/FixWordSheet.h"
#include "richtext/SelectableText.h"
#include "richtext/TextActionSheets.h"
#include "richtext/TranslateSheet.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"

#include "base/Error.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <cmath>
#include <limits>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_textactionsheets {

using Suggestion = TextActions::Suggestion;

// Each call makes a new id, which lets a test tell two requests for the same word apart. The
// meeting is fixed, so that the id handed to applyCorrection can be compared with a constant.
TextActions::Fix fixOf(const QString &heard, TextActions::Origin origin = TextActions::Origin::Main) {
    return TextActions::Fix{.id = QUuid::createUuid(),
                            .selection = heard,
                            .sentence = QStringLiteral("We moved the ") + heard + QStringLiteral(" to Friday."),
                            .meetingID = QUuid::fromString(QStringLiteral("6434e2fc-19c4-4a27-a98e-9e7686da0648")),
                            .meetingTitle = QStringLiteral("Pricing review"),
                            .origin = origin};
}

// A gate's timeout passed on through a plain signal: QCoro's signal awaiter
// binds QTimer's private tag through a null reference (undefined behaviour).
class Relay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired();
};

// Suspends the caller until the gate's next timeout. A timeout that comes before the wait has
// begun is not remembered, and one timeout resumes all calls waiting at that gate. The relay lives
// in the coroutine's frame, so its connection lasts just as long as the wait.
QCoro::Task<void> opened(QTimer *gate) {
    Relay relay;
    QObject::connect(gate, &QTimer::timeout, &relay, &Relay::fired);
    co_await qCoro(&relay, &Relay::fired);
}

// The model's text calls, answered when the test opens a gate.
struct Access {
    // A bare QObject that takes the model's place in setModel(); the answers come from the lambdas
    // in the constructor.
    QObject model;
    // Shared by all suggestion calls: starting it releases each one that waits, whichever sheet
    // asked.
    QTimer suggestGate;
    // Read when the gate opens and not when the call is made, so a test can still change it in
    // between.
    std::optional<Suggestion> suggestion;
    // In the order heard, correct, meeting, remember.
    QList<std::tuple<QString, QString, std::optional<QString>, bool>> applied;
    // Languages that have to wait. One without an entry is answered without a pause. The timers
    // are deleted in the destructor.
    QHash<QString, QTimer *> languageGates;
    // Filled when a call comes in, while "finished" below goes up only after the gate; the two
    // differ by the runs still waiting.
    QStringList translated;
    int finished = 0;
    int suspended = 0; // calls waiting at a gate

    // The lambdas keep a pointer to this object, so it has to stay where it is and outlive every
    // call made through them.
    Access() {
        suggestGate.setSingleShot(true);
        TextActions::ModelAccess access;
        // The three arguments are ignored: any word gets the answer the test has set.
        access.suggestCorrection = [this](QString, QString, QString) -> QCoro::Task<std::optional<Suggestion>> {
            ++suspended;
            co_await opened(&suggestGate);
            --suspended;
            co_return suggestion;
        };
        // No coroutine, so "applied" is up to date as soon as the key press or click that causes
        // it returns.
        access.applyCorrection = [this](QString heard, QString correct, std::optional<QString> meeting, bool remember) {
            applied.append({heard, correct, meeting, remember});
        };
        // The arguments are taken by value because the coroutine reads them after its pause, when
        // the caller's strings may be gone.
        access.translation = [this](QString text, QString language) -> QCoro::Task<QString> {
            translated << language;
            QTimer *gate = languageGates.value(language);
            if (gate) {
                ++suspended;
                co_await opened(gate);
                --suspended;
            }
            // Counted before the throw, so a failed translation is a finished one too.
            ++finished;
            if (language == QStringLiteral("Klingon"))
                throw Error(QStringLiteral("Couldn't translate: no such language"));
            co_return language + QStringLiteral(": ") + text;
        };
        TextActions::shared().setModel(&model, access);
    }
    ~Access() {
        // These calls run in this object's lambdas: none may resume after it is gone.
        suggestGate.start(0);
        // Starting a gate that nobody waits at does no harm, so all are started without a check.
        for (QTimer *gate : std::as_const(languageGates))
            gate->start(0);
        // The wait runs the event loop, which the zero timers need to fire at all. Going on after
        // a timeout would leave a call that resumes in a destroyed object, hence the abort.
        if (!QTest::qWaitFor([this] { return suspended == 0; }, 60000))
            qFatal("a text call still waits at its gate");
        // Comes after the wait, because a lambda's captures live in the lambda and not in the
        // coroutine's frame: a call still suspended would lose them if the stored functions went
        // away.
        TextActions::shared().setModel(nullptr);
        // The requests live in a shared object and would otherwise still be open when the next
        // test starts.
        TextActions::shared().setFix(std::nullopt);
        TextActions::shared().setTranslation(std::nullopt);
        // Last, since the waiting calls were listening to these timers.
        qDeleteAll(languageGates);
    }
    // Call it before the translation is asked for: the lookup takes place when the call comes in.
    // The test starts the returned timer to let the answer through.
    QTimer *gate(const QString &language) {
        auto *t = new QTimer;
        t->setSingleShot(true);
        languageGates.insert(language, t);
        return t;
    }
};

// The sheet tests declare the environment first, then Access, then the sheets. Destruction runs
// the other way: the sheets go first, Access then drains its calls, and the environment is last.
class TestTextActionSheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void canFix_data() {
        QTest::addColumn<QString>("correct");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("a change") << "Kubernetes" << true;
        // A change of case alone counts as a correction, so the comparison must be case sensitive.
        QTest::newRow("other case") << "CUBERNETES" << true;
        QTest::newRow("the heard text") << "cubernetes" << false;
        // Blanks around the heard text change nothing once the model trims.
        QTest::newRow("heard, padded") << "  cubernetes\t" << false;
        QTest::newRow("heard, line break") << "cubernetes\n" << false;
        // Blank text is refused for being empty after trimming, not for matching the heard word.
        QTest::newRow("blanks") << " \t " << false;
        QTest::newRow("empty") << "" << false;
    }
    void canFix() {
        QFETCH(QString, correct);
        QFETCH(bool, enabled);
        QCOMPARE(FixWordSheet::canFix(correct, QStringLiteral("cubernetes")), enabled);
    }

    void theFixSheetOffersTheSuggestionAndApplies() {
        test::TestEnv env;
        Access access;
        access.suggestion = Suggestion{QStringLiteral("Kubernetes"), {QStringLiteral("Cube & Netes"), QStringLiteral("Kuber")},
                                       QStringLiteral("A container platform named in this meeting.")};
        FixWordSheet sheet(fixOf(QStringLiteral("cubernetes")));
        sheet.show();
        // The call waits at the gate, which keeps the sheet in this state until the test opens it.
        QVERIFY(sheet.thinking());
        // With no correction known yet, an ellipsis stands in its place in the note.
        QCOMPARE(sheet.noteLabel()->text(),
                 "Doduvadiv will listen for \u201C\u2026\u201D and fix \u201Ccubernetes\u201D automatically from now on.");
        access.suggestGate.start(0);
        QTRY_VERIFY(!sheet.thinking());
        QCOMPARE(sheet.correctField()->text(), "Kubernetes");
        QCOMPARE(sheet.alternativeButtons().size(), 2);
        // A button takes a single "&" as the mark of its shortcut key, so it has to be doubled to
        // show up as one.
        QCOMPARE(sheet.alternativeButtons()[0]->text(), "Cube && Netes");
        QCOMPARE(sheet.whyLabel()->text(), "A container platform named in this meeting.");
        test::saveShot(&sheet, "fix-word-sheet");

        // Picking an alternative replaces the suggested word in the field, and the note follows
        // the field.
        QTest::mouseClick(sheet.alternativeButtons()[1], Qt::LeftButton);
        QCOMPARE(sheet.correctField()->text(), "Kuber");
        QVERIFY(sheet.noteLabel()->text().contains("\u201CKuber\u201D"));
        sheet.rememberBox()->setChecked(false);
        QCOMPARE(sheet.noteLabel()->text(), "Only this meeting is changed.");
        // Return in the field applies the correction just as the Fix button would.
        QTest::keyClick(sheet.correctField(), Qt::Key_Return);
        QCOMPARE(access.applied.size(), 1);
        // The meeting's id reaches the model in upper case and without braces, although the
        // request was built from a lower-case string. The last value is the box unticked above.
        QCOMPARE(access.applied[0], std::make_tuple(QStringLiteral("cubernetes"), QStringLiteral("Kuber"),
                                                    std::optional<QString>("6434E2FC-19C4-4A27-A98E-9E7686DA0648"), false));
        QVERIFY(sheet.isHidden());
    }

    void typingFirstWinsAndNoSuggestionLeavesTheHeardText() {
        test::TestEnv env;
        Access access;
        access.suggestion = Suggestion{QStringLiteral("Kubernetes"), {}, {}};
        FixWordSheet typed(fixOf(QStringLiteral("cubernetes")));
        typed.show();
        // Typed while the suggestion is still waiting, so the answer finds a field the user has
        // already changed.
        QTest::keyClicks(typed.correctField(), "K8s");
        access.suggestGate.start(0);
        QTRY_VERIFY(!typed.thinking());
        QCOMPARE(typed.correctField()->text(), "K8s");
        // The suggestion carries neither alternatives nor a reason, which is why nothing else
        // appears.
        QVERIFY(typed.alternativeButtons().isEmpty());
        QVERIFY(typed.whyLabel()->isHidden());

        // The first sheet's call is over by now, so this affects just the next one.
        access.suggestion.reset();
        FixWordSheet none(fixOf(QStringLiteral("cubernetes")));
        none.show();
        access.suggestGate.start(0);
        QTRY_VERIFY(!none.thinking());
        QCOMPARE(none.correctField()->text(), "cubernetes");
        // The field was filled with the heard word itself, and that is no correction by canFix()'s
        // rule.
        QVERIFY(!none.fixButton()->isEnabled());
        // Return does nothing while Fix is off; Escape closes without applying.
        QTest::keyClick(none.correctField(), Qt::Key_Return);
        QVERIFY(none.isVisible());
        QTest::keyClick(none.correctField(), Qt::Key_Escape);
        QVERIFY(none.isHidden());
        QVERIFY(access.applied.isEmpty());
    }

    void onlyTheNewestTranslationShows() {
        test::TestEnv env;
        Access access;
        // Set before the sheet is made, so that its first translation finds the gate and waits.
        QTimer *spanish = access.gate(QStringLiteral("Spanish"));
        TranslateSheet sheet(TextActions::Translation{QUuid::createUuid(), QStringLiteral("Ship it on Friday."),
                                                      QStringLiteral("Spanish"), TextActions::Origin::Main});
        sheet.show();
        QCOMPARE(sheet.picker()->currentText(), "Spanish");
        QVERIFY(sheet.working());
        QVERIFY(!sheet.copyButton()->isEnabled());
        QCOMPARE(access.translated, QStringList{"Spanish"});

        // German answers at once; the slower Spanish run must not overwrite it.
        sheet.setLanguage(QStringLiteral("German"));
        QTRY_COMPARE(sheet.result(), "German: Ship it on Friday.");
        QVERIFY(!sheet.working());
        spanish->start(0);
        // Counts German and Spanish. Without waiting for the second answer, the next comparison
        // could pass simply because Spanish had not come back yet.
        QTRY_COMPARE(access.finished, 2);
        QCOMPARE(sheet.result(), "German: Ship it on Friday.");
        QVERIFY(sheet.copyButton()->isEnabled());
        sheet.setLanguage(QStringLiteral("German"));
        // Choosing the language already shown starts no new run: the calls are still Spanish and
        // German.
        QCOMPARE(access.translated.size(), 2);
        test::saveShot(&sheet, "translate-sheet");

        // A failure shows its text, which copies like a translation.
        sheet.setLanguage(QStringLiteral("Klingon"));
        QTRY_COMPARE(sheet.result(), "Couldn't translate: no such language");
        QVERIFY(sheet.copyButton()->isEnabled());
        sheet.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), "Couldn't translate: no such language");
    }

    void eachWindowShowsItsOwnRequests() {
        test::TestEnv env;
        Access access;
        QWidget main, panel;
        main.resize(600, 400);
        panel.resize(300, 300);
        main.show();
        panel.show();
        // Both presenters watch the same shared requests; the origin given here decides which of
        // them shows a request.
        TextActionSheets mainSheets(&main, TextActions::Origin::Main);
        TextActionSheets panelSheets(&panel, TextActions::Origin::Panel);

        TextActions::shared().setFix(fixOf(QStringLiteral("cubernetes"), TextActions::Origin::Panel));
        QVERIFY(panelSheets.fixSheet());
        QVERIFY(!mainSheets.fixSheet());
        QCOMPARE(panelSheets.fixSheet()->parentWidget(), &panel);
        // Modal for its own window alone, so the main window stays usable while the panel has a
        // sheet open.
        QCOMPARE(panelSheets.fixSheet()->windowModality(), Qt::WindowModal);

        // A translation in the main window meanwhile, then a newer fix replaces the panel's sheet.
        TextActions::shared().setTranslation(TextActions::Translation{QUuid::createUuid(), QStringLiteral("Hola"),
                                                                      QStringLiteral("English"), TextActions::Origin::Main});
        QVERIFY(mainSheets.translateSheet());
        QVERIFY(!panelSheets.translateSheet());
        QVERIFY(panelSheets.fixSheet());
        // Becomes null once the sheet is deleted. That may happen later in the event loop, so the
        // check below retries.
        QPointer<FixWordSheet> first = panelSheets.fixSheet();
        const TextActions::Fix second = fixOf(QStringLiteral("grafana"), TextActions::Origin::Panel);
        TextActions::shared().setFix(second);
        QTRY_VERIFY(!first);
        QCOMPARE(panelSheets.fixSheet()->fix().id, second.id);
        // The replaced sheet goes away after the new request was set and must not clear it on its
        // way out.
        QCOMPARE(TextActions::shared().fix()->id, second.id);

        // Closing clears the request of that kind only.
        panelSheets.fixSheet()->cancelButton()->click();
        QVERIFY(!TextActions::shared().fix());
        QVERIFY(TextActions::shared().translation());
        mainSheets.translateSheet()->doneButton()->click();
        QVERIFY(!TextActions::shared().translation());
        QTRY_VERIFY(!mainSheets.translateSheet());
        // The closed sheets' suggestions still come back, to no one.
        QVERIFY(access.suspended > 0);
        // Both fix sheets asked for a suggestion and both calls wait at this one gate, so a single
        // start brings the count to 0.
        access.suggestGate.start(0);
        QTRY_COMPARE(access.suspended, 0);
    }

    void selectableTextMeasures() {
        // Content is rounded up to whole pixels but never below 0.9 of the line: 0 gives 0.9 * 20
        // = 18, 30.2 gives 31, and exactly 18.0 stays 18.
        QCOMPARE(SelectableText::fittedHeight(0, 20), 18);
        QCOMPARE(SelectableText::fittedHeight(30.2, 20), 31);
        QCOMPARE(SelectableText::fittedHeight(18.0, 20), 18);

        SelectableText text;
        // No height is given for a width that cannot be laid out: zero, negative or infinite.
        QVERIFY(!text.heightFor(0.0));
        QVERIFY(!text.heightFor(-5.0));
        QVERIFY(!text.heightFor(std::numeric_limits<qreal>::infinity()));
        const QFont font = QApplication::font();
        text.update(QString(), font, Qt::black, TextSource{});
        QCOMPARE(*text.heightFor(std::nullopt), int(std::ceil(0.9 * QFontMetricsF(font).height())));
        const QString long_ = QStringLiteral("word ").repeated(200);
        text.update(long_, font, Qt::black, TextSource{});
        // Without a width the text is measured as if it had 480.
        QCOMPARE(text.heightFor(std::nullopt), text.heightFor(480.0));
        QVERIFY(*text.heightFor(100.0) > *text.heightFor(480.0));

        // A new source alone keeps the text and the selection.
        text.selectAll();
        TextSource correctable;
        correctable.correctable = true;
        text.update(long_, font, Qt::black, correctable);
        QVERIFY(text.textCursor().hasSelection());
        QVERIFY(text.source.correctable);
        // Unlike a new source, a new colour does drop the selection.
        text.update(long_, font, Qt::red, correctable);
        QVERIFY(!text.textCursor().hasSelection());
        QCOMPARE(text.color(), QColor(Qt::red));

        // Without a colour of its own the text takes the palette's, light or dark;
        // a new text or font is measured anew.
        QWidget parent;
        SelectableText plain(font, &parent);
        plain.setText(QStringLiteral("short"));
        const int one = *plain.heightFor(100.0);
        plain.setText(long_);
        // A height remembered from the short text would fail here, and the same goes for the font
        // below.
        QVERIFY(*plain.heightFor(100.0) > one);
        QFont bigger = font;
        bigger.setPointSizeF(font.pointSizeF() * 2);
        const int before = *plain.heightFor(100.0);
        plain.setFont(bigger);
        QVERIFY(*plain.heightFor(100.0) > before);
        // An invalid colour means that none was set, and the parent's palette then decides.
        QVERIFY(!plain.color().isValid());
        QPalette dark = parent.palette();
        dark.setColor(QPalette::Text, Qt::white);
        parent.setPalette(dark);
        QCOMPARE(plain.palette().color(QPalette::Text), QColor(Qt::white));
        plain.update(long_, font, Qt::red, TextSource{});
        QCOMPARE(plain.palette().color(QPalette::Text), QColor(Qt::red));
        // Passing an invalid colour takes the text's own colour away again, so the white set on
        // the parent returns.
        plain.update(long_, font, QColor(), TextSource{});
        QCOMPARE(plain.palette().color(QPalette::Text), QColor(Qt::white));
    }

    // A shown text answers for its own width from the layout it keeps; a list row
    // rebinds it to text after text. That must match a text measured afresh.
    void selectableTextMeasuresItsOwnLayout_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("one line") << QStringLiteral("short") << 1.0;
        QTest::newRow("wrapping") << QStringLiteral("words that wrap at three hundred pixels ").repeated(6) << 1.0;
        QTest::newRow("paragraphs") << QStringLiteral("first\n\nsecond line that is long enough to wrap around, surely") << 1.0;
        QTest::newRow("empty") << QString() << 1.0;
        QTest::newRow("larger font") << QStringLiteral("words that wrap at three hundred pixels ").repeated(4) << 1.6;
    }
    void selectableTextMeasuresItsOwnLayout() {
        QFETCH(QString, text);
        QFETCH(qreal, scale);
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * scale);
        SelectableText shown(QApplication::font(), nullptr);
        // Given a real width and shown, so that the view has a layout of its own at 300 to answer
        // from.
        shown.resize(300, 40);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // Longer than most rows' text, and measured once, so a height or layout left over from it
        // would show up in the final comparison.
        shown.setText(QStringLiteral("an earlier row's text, long enough to wrap twice or more ").repeated(3));
        QVERIFY(shown.heightFor(300.0));
        shown.update(text, font, QColor(), TextSource{});
        // The layout is still 300 wide after the change of text, which the measurement below
        // relies on.
        QCOMPARE(shown.document()->pageSize().width(), 300.0);
        SelectableText fresh(font, nullptr);
        fresh.setText(text);
        // The fresh view was never shown and has to lay out its text just for the question; both
        // ways must agree to the pixel.
        QCOMPARE(shown.heightFor(300.0), fresh.heightFor(300.0));
    }
};

// Stands inside the namespace because the class does; moc writes qualified names, so its file is
// included outside.
DODUVADIV_TEST_MAIN(TestTextActionSheets)

} // namespace tst_textactionsheets

#include "tst_textactionsheets_ui.moc"
