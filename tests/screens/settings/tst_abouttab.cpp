// The About tab, offscreen, on a real app model: the version of this (not
// installed) build, the data folder and the addresses the buttons open.
#include "support/TestMain.h"
#include "screens/settings/AboutTab.h"

#include "model/settings/AppVersion.h"
#include "model/settings/SupportAddresses.h"

#include "screens/settings/PrefsShots.h"
#include "support/AppModelRig.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

using namespace doduvadiv;
using app::AboutTab;

namespace tst_abouttab {

// Shows the About tab as a real widget on an app model and compares its labels and buttons with
// what the model and the version code report. The order in a test matters: the services are
// changed first (demo mode, a recording openURL), then the model is built and started on them, and
// the tab comes last, on that model. The rule behind the copy warning is also checked on its own,
// as a function of plain values, so the installed case can be tried from a build that isn't
// installed.
class TestAboutTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A development build: the suffix and the orange line naming its folder;
    // in demo mode neither.
    void versionAndCopyWarning_data() {
        QTest::addColumn<bool>("demo");
        QTest::newRow("development build") << false;
        QTest::newRow("demo mode") << true;
    }
    void versionAndCopyWarning() {
        QFETCH(bool, demo);
        test::AppModelRig rig;
        AppServices services = rig.services();
        services.demo = demo;
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(model));
        AboutTab tab(model);
        tab.show();
        QCOMPARE(tab.findChild<QLabel *>("version")->text(),
                 "Doduvadiv " + AppVersion::shortVersion() + (demo ? "" : " (development build)"));
        QLabel *warning = tab.findChild<QLabel *>("copyWarning");
        // The label has to be missing in demo mode, not just empty or hidden: with demo true the
        // search must give null, with demo false a label.
        QCOMPARE(warning != nullptr, !demo);
        if (warning)
            QCOMPARE(warning->text(), "This copy isn't the installed one: " + AppVersion::programDirectory());
        QVERIFY(!tab.findChild<QPushButton *>("checkForUpdates")); // only for an installed copy, with the updater
        if (!demo)
            test::shootLightAndDark([&] { return std::make_unique<AboutTab>(model); }, "about-tab", QSize(620, 420));
    }

    // The three rows show which condition wins: the folder is named only when the copy is neither
    // installed nor in demo mode.
    void copyWarningRule_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("warning");
        QTest::newRow("installed") << true << false << "";
        QTest::newRow("elsewhere") << false << false << "This copy isn't the installed one: /home/a/Downloads/doduvadiv";
        QTest::newRow("demo elsewhere") << false << true << "";
    }
    void copyWarningRule() {
        QFETCH(bool, installed);
        QFETCH(bool, demo);
        QFETCH(QString, warning);
        QCOMPARE(AboutTab::copyWarning(installed, demo, "/home/a/Downloads/doduvadiv"), warning);
    }

    // Each button opens its address: the data folder, the feedback mail, the release notes.
    void buttonsOpenTheirAddresses() {
        test::AppModelRig rig;
        QList<QUrl> opened;
        AppServices services = rig.services();
        // Stands in for the desktop: it records the address and answers true, as if it had been
        // opened. The list is declared before the model, so it outlives the lambda that refers to
        // it.
        services.openURL = [&opened](const QUrl &url) {
            opened << url;
            return true;
        };
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(model));
        AboutTab tab(model);
        tab.show();
        QCOMPARE(tab.findChild<QLabel *>("stored")->text(), model.folder());
        QTest::mouseClick(tab.findChild<QPushButton *>("showInFiles"), Qt::LeftButton);
        // The clicks below rely on their order: 0 is the folder, 1 the mail, 2 the release notes.
        // value() gives an empty address when nothing was recorded, so a dead button fails the
        // comparison instead of reading past the end.
        QCOMPARE(opened.value(0), QUrl::fromLocalFile(model.folder()));

        auto *feedback = tab.findChild<QPushButton *>("feedback");
        QCOMPARE(feedback->toolTip(), "Writes an email to " + SupportAddresses::email + " with your version filled in");
        QTest::mouseClick(feedback, Qt::LeftButton);
        QCOMPARE(opened.value(1).scheme(), QString("mailto"));
        QCOMPARE(opened.value(1).path(), SupportAddresses::email);
        // The subject is percent-encoded inside the mailto address, so it is decoded before the
        // version is looked for.
        QVERIFY(QUrlQuery(opened.value(1)).queryItemValue("subject", QUrl::FullyDecoded).contains(AppVersion::shortVersion()));

        QTest::mouseClick(tab.findChild<QPushButton *>("releases"), Qt::LeftButton);
        QCOMPARE(opened.value(2), QUrl(SupportAddresses::releaseNotes));
        QVERIFY(opened.value(2).isValid() && opened.value(2).scheme() == "https");
    }
};

DODUVADIV_TEST_MAIN(TestAboutTab)
} // namespace tst_abouttab
#include "tst_abouttab.moc"
