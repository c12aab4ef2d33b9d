/*
 * Builds the context menu of a MenuTextView over known text, triggers its entries and checks what
 * reaches the clipboard, the settings, the translate popover and the shared TextActions object.
 * Link clicks in a RichSelectableText and the choice of a default translation language are checked
 * too. Entries are often picked by index, so a change in menu order or in the conditions for
 * showing an entry shifts what these tests trigger. TextActions and the link opener outlive a
 * single test, so tests that set a fix, a model or an opener clear it before they end.
 */
#include "support/TestMain.h"
#include "base/Settings.h"
#include "richtext/MenuTextView.h"
#include "richtext/RichSelectableText.h"
#include "richtext/TranslatePopover.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"
#include "widgets/LinkOpener.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {

// Separators become "---", so one list comparison covers both the order of the entries and where
// the dividers fall.
QStringList titles(QMenu *menu) {
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("---") : a->text());
    return out;
}

// A point in viewport coordinates that falls on the character after the given position. The cursor
// rectangle sits on the boundary before that character, and the two extra pixels move the point
// onto it, so position 3 in "Kubernetes" lands on the "e".
QPoint pointOf(QTextEdit &view, int position) {
    QTextCursor c(view.document());
    c.setPosition(position);
    return view.cursorRect(c).center() + QPoint(2, 0);
}

} // namespace

class TestMenuTextViewUI : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test. The default translation language depends on the locale, so it is
    // pinned here to keep the machine's own locale out of the results; for English the expected
    // default is Spanish.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void readOnlyMenu() {
        test::TestEnv env;
        MenuTextView view;
        view.setReadOnly(true);
        view.setPlainText(QStringLiteral("Kubernetes rollout tomorrow"));
        view.source.correctable = true;
        int ran = 0;
        view.source.messageActions = {MessageAction{QStringLiteral("Copy as message"), [&] { ++ran; }}};
        view.resize(400, 80);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Nothing is selected yet, so building the menu has to select the word under the point,
        // and the entries below are named after that word.
        QMenu *menu = view.buildMenu(pointOf(view, 3));
        QCOMPARE(view.textCursor().selectedText(), QStringLiteral("Kubernetes"));
        const QStringList items = titles(menu);
        QCOMPARE(items.mid(0, 6), (QStringList{QStringLiteral("Copy"), QStringLiteral("---"), QStringLiteral("Translate"),
                                              QStringLiteral("Fix \u201CKubernetes\u201D\u2026"),
                                              QStringLiteral("Ask Doduvadiv about \u201CKubernetes\u201D"),
                                              QStringLiteral("---")}));
        QCOMPARE(items[6], QStringLiteral("Copy as message"));
        QVERIFY(!items.contains(QStringLiteral("Cut")));
        QVERIFY(!items.contains(QStringLiteral("Paste")));
        // Both spellings are counted because a mnemonic may be part of the title. The match is on
        // the whole title, so "Copy as message" does not count.
        QCOMPARE(items.count(QStringLiteral("&Copy")) + items.count(QStringLiteral("Copy")), 1);
        // Groups that are left out must not leave two dividers in a row, nor one at the end.
        for (qsizetype i = 1; i < items.size(); ++i)
            QVERIFY(!(items[i] == QStringLiteral("---") && items[i - 1] == QStringLiteral("---")));
        QVERIFY(items.last() != QStringLiteral("---"));

        // Index 2 is "Translate" in the list checked above; its submenu holds one entry for each
        // of the 19 languages.
        QMenu *translate = menu->actions()[2]->menu();
        QCOMPARE(translate->actions().size(), 19);
        QCOMPARE(translate->actions()[1]->text(), QStringLiteral("Spanish"));
        QVERIFY(translate->actions()[1]->isChecked());
        menu->popup(view.mapToGlobal(QPoint(10, 10)));
        QVERIFY(!test::saveShot(menu, QStringLiteral("menutextview-menu")).isEmpty());
        QVERIFY(!test::saveShot(translate, QStringLiteral("menutextview-translate")).isEmpty());

        QSignalSpy translateSpy(&view, &MenuTextView::translateRequested);
        // Index 3 is German. One trigger has to emit the signal, store the choice as the new
        // default and open the popover in that language.
        translate->actions()[3]->trigger();
        QCOMPARE(translateSpy.size(), 1);
        QCOMPARE(translateSpy.first()[0].toString(), QStringLiteral("German"));
        QCOMPARE(Settings::string(QStringLiteral("translateLanguage")), QStringLiteral("German"));
        QVERIFY(TranslatePopover::current());
        QCOMPARE(TranslatePopover::current()->content()->language(), QStringLiteral("German"));
        TranslatePopover::current()->close();

        // Index 3 is the "Fix" entry. It leaves a request in the shared TextActions with the
        // selected word and the sentence around it, which here is the view's whole text.
        menu->actions()[3]->trigger();
        QVERIFY(TextActions::shared().fix());
        QCOMPARE(TextActions::shared().fix()->selection, QStringLiteral("Kubernetes"));
        QCOMPARE(TextActions::shared().fix()->sentence, view.toPlainText());
        const QUuid firstID = TextActions::shared().fix()->id;
        // Asking again for the same word must give a new id, so that a repeated request can be
        // told from the first.
        menu->actions()[3]->trigger();
        QVERIFY(TextActions::shared().fix()->id != firstID);
        menu->actions()[6]->trigger();
        QCOMPARE(ran, 1);
        menu->close();

        // Copy is plain text only.
        QGuiApplication::clipboard()->clear();
        // The word is still selected from building the menu, and the clipboard was emptied first,
        // so what is found there comes from this copy.
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Kubernetes"));
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());
        // The fix lives in a shared object and would otherwise still be set when the next test
        // runs.
        TextActions::shared().setFix(std::nullopt);
    }

    void askAboutTheSelection() {
        test::TestEnv env;
        QObject model;
        QList<QPair<QString, std::optional<QString>>> asked;
        TextActions::ModelAccess access;
        // Records the question and the meeting id in place of a real model, so the exact wording
        // can be compared.
        access.ask = [&](QString question, std::optional<QString> meeting) { asked.append({question, meeting}); };
        TextActions::shared().setModel(&model, access);
        MenuTextView view;
        view.setReadOnly(true);
        view.setPlainText(QStringLiteral("The canary release went out"));
        view.resize(400, 80);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QUuid meeting = QUuid::fromString(QStringLiteral("6434e2fc-19c4-4a27-a98e-9e7686da0648"));
        view.source.meetingID = meeting;
        QMenu *menu = view.buildMenu(pointOf(view, 5));
        QAction *ask = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("Ask Doduvadiv about \u201Ccanary\u201D"))
                ask = a;
        QVERIFY(ask);
        ask->trigger();
        // Without a meeting the question loses "in this meeting" and no id is passed.
        view.source.meetingID.reset();
        // Index 3 is the "Ask" entry here, because this view is not marked correctable and so has
        // no "Fix" entry before it.
        view.buildMenu(pointOf(view, 5))->actions()[3]->trigger();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].first, QStringLiteral("What is \u201Ccanary\u201D in this meeting and why does it matter?"));
        // The id is handed over in upper case and without braces, though it was parsed from lower
        // case. QUuid's own toString gives lower case, with braces by default.
        QCOMPARE(asked[0].second, std::optional<QString>(QStringLiteral("6434E2FC-19C4-4A27-A98E-9E7686DA0648")));
        QCOMPARE(asked[1].first, QStringLiteral("What is \u201Ccanary\u201D and why does it matter?"));
        QCOMPARE(asked[1].second, std::nullopt);
        // An editable view never offers it.
        view.setReadOnly(false);
        // With all the text selected, a missing selection cannot be the reason the entry is
        // absent.
        view.selectAll();
        QVERIFY(!titles(view.buildMenu(pointOf(view, 5))).join(QLatin1Char('|')).contains(QStringLiteral("Ask")));
        // The access callback holds a reference to the local list, so the model is taken away
        // before that list goes out of scope.
        TextActions::shared().setModel(nullptr);
    }

    void beyondTheEndSelectsNothing() {
        test::TestEnv env;
        MenuTextView view;
        view.setReadOnly(true);
        view.setPlainText(QStringLiteral("short"));
        view.resize(400, 80);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The point is level with the text but far to the right of "short". Qt maps such a point
        // to the nearest text position, so taking that position unchecked would select the word.
        QMenu *menu = view.buildMenu(QPoint(380, 10));
        QVERIFY(!view.textCursor().hasSelection());
        QVERIFY(!titles(menu).contains(QStringLiteral("Translate")));
        QCOMPARE(titles(menu).first(), QStringLiteral("Copy"));
        delete menu;
    }

    void editableMenuAndLabels() {
        test::TestEnv env;
        MenuTextView view;
        view.setPlainText(QStringLiteral("   \n  "));
        // The selection is real but holds just spaces and a line break, which leaves nothing to
        // translate.
        view.selectAll();
        QMenu *blank = view.buildMenu(QPoint(2, 2));
        QCOMPARE(titles(blank).mid(0, 3), (QStringList{QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste")}));
        QVERIFY(!titles(blank).contains(QStringLiteral("Translate")));
        delete blank;
        // A label of up to 28 characters is kept whole. One of 29 is cut to its first 26 plus an
        // ellipsis, 27 in all.
        QCOMPARE(MenuTextView::menuLabel(QString(28, u'a')), QString(28, u'a'));
        QCOMPARE(MenuTextView::menuLabel(QString(29, u'a')), QString(26, u'a') + QStringLiteral("\u2026"));
    }

    void linksOpenOnlyThroughTheOpener() {
        QList<QUrl> opened;
        // Takes the place of the real opener, so clicks are recorded and no browser starts.
        LinkOpener::setOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        RichSelectableText view;
        view.setContent(RichText::attributed({Markdown::Block::paragraph(
                                                 QStringLiteral("Read [the plan](https://a.io/plan) or [this](javascript:alert(1)).")),},
                                             1.0, NamedColor::Label));
        view.resize(420, 60);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Searched for in the shown text, where the link markup is gone: "Read the plan or this."
        // has "plan" at position 9.
        const int planAt = int(view.toPlainText().indexOf(QStringLiteral("plan")));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOf(view, planAt));
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://a.io/plan"))});
        QTest::mouseMove(view.viewport(), pointOf(view, planAt));
        QCOMPARE(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
        const int thisAt = int(view.toPlainText().indexOf(QStringLiteral("this")));
        // The javascript address must not reach the opener, so the count stays at the one click
        // made before.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOf(view, thisAt));
        QCOMPARE(opened.size(), 1);
        // The recording opener refers to the local list and must not stay installed after this
        // test.
        LinkOpener::setOpener({});
    }

    void defaultsAndRequests() {
        test::TestEnv env;
        QCOMPARE(TextActions::languages().size(), 19);
        // The region is ignored. English gets Spanish, German and French get their own language,
        // and Finnish, for which there is no match, falls back to English.
        QCOMPARE(TranslateDefaults::language(QStringLiteral("en_GB")), QStringLiteral("Spanish"));
        QCOMPARE(TranslateDefaults::language(QStringLiteral("de")), QStringLiteral("German"));
        QCOMPARE(TranslateDefaults::language(QStringLiteral("fr_CA")), QStringLiteral("French"));
        QCOMPARE(TranslateDefaults::language(QStringLiteral("fi")), QStringLiteral("English"));
        // A stored name has to match a listed language exactly, case included. "german" is passed
        // over and the locale decides, giving Spanish; "German" below wins even over a French
        // locale.
        Settings::setValue(QStringLiteral("translateLanguage"), QStringLiteral("german"));
        QCOMPARE(TranslateDefaults::language(QStringLiteral("en")), QStringLiteral("Spanish"));
        Settings::setValue(QStringLiteral("translateLanguage"), QStringLiteral("German"));
        QCOMPARE(TranslateDefaults::language(QStringLiteral("fr")), QStringLiteral("German"));

        // On the heap so that it can be deleted while still set: the shared object must then
        // report no model rather than keep a dangling pointer.
        auto *model = new QObject;
        TextActions::shared().setModel(model);
        QCOMPARE(TextActions::shared().model(), model);
        delete model;
        QCOMPARE(TextActions::shared().model(), nullptr);
    }
};

DODUVADIV_TEST_MAIN(TestMenuTextViewUI)
#include "tst_menutextview_ui.moc"
