// A text view that lets its background show through keeps its context menus
// in the application's palette.
#include "support/TestMain.h"
#include "support/UiShots.h"
#include "richtext/MenuTextView.h"
#include "widgets/ShowThrough.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

using namespace doduvadiv::app;

namespace tst_showthrough {

// Renders a small menu under the given parent without opening it. The parent matters: whatever it
// hands down to its children, such as a style sheet, ends up in the picture.
QImage menuShot(QWidget *parent) {
    auto *menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Fix \u201cKubernetes\u201d"));
    menu->addAction(QStringLiteral("Copy"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Select All"));
    // The menu is never shown, so it must be polished and sized by hand before it is grabbed.
    menu->ensurePolished();
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    delete menu;
    return image;
}

class TestShowThrough : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menusLookLikeEveryOtherMenu_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("transcript line") << "menu text view";
        QTest::newRow("composer") << "text edit";
        QTest::newRow("plain text") << "plain text edit";
    }
    void menusLookLikeEveryOtherMenu() {
        QFETCH(QString, kind);
        QWidget window;
        // The first two branches are cast because the conditional operator finds no common type
        // for unrelated pointers. The window owns the view.
        QAbstractScrollArea *view = kind == "menu text view" ? static_cast<QAbstractScrollArea *>(new MenuTextView(&window))
                                    : kind == "text edit"    ? static_cast<QAbstractScrollArea *>(new QTextEdit(&window))
                                                             : new QPlainTextEdit(&window);
        showThrough(view);
        QWidget elsewhere;
        // The reference menu hangs under a widget that showThrough() never touched.
        const QImage plain = menuShot(&elsewhere);
        const QImage under = menuShot(view);
        // Saved before the comparisons, so a failing run leaves its picture too, for example
        // showthrough-text-edit.
        doduvadiv::test::saveShot(&window, QStringLiteral("showthrough-%1").arg(kind).replace(' ', '-'));
        QCOMPARE(under.size(), plain.size());
        QVERIFY(under == plain);
    }
};

DODUVADIV_TEST_MAIN(TestShowThrough)
} // namespace tst_showthrough

#include "tst_showthrough_ui.moc"
