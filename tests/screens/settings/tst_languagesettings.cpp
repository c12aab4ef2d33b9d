// The language section, offscreen, on a real app model and the installed
// speech models.
#include "support/TestMain.h"
#include "support/ModelDoubles.h"
#include "screens/settings/LanguageSettings.h"

#include "model/settings/AppLanguage.h"
#include "model/settings/MeetingLanguage.h"

#include "PocketsphinxEngine.h"
#include "base/Settings.h"
#include "screens/settings/PrefsShots.h"
#include "support/AppModelRig.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

using namespace doduvadiv;
using app::LanguageSettings;

namespace tst_languagesettings {

// Picks the entry holding `value` as a user does: opens the list and clicks it.
void pick(QComboBox *combo, const QString &value) {
    // findData gives -1 for a value that isn't in the list; the check then ends the helper and
    // names the value.
    const int index = combo->findData(value);
    QVERIFY2(index >= 0, qPrintable(value));
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const QModelIndex item = combo->model()->index(index, 0);
    // The lists are long, and a click only lands on an entry inside the viewport, so the entry is
    // scrolled into view before its rectangle is asked for.
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    // The list closes when the choice is taken. Waiting for that lets the caller read the result
    // and open the list again.
    QTRY_VERIFY(!list->isVisible());
}

// Tells which of the four language keys exist, in this fixed order and whatever their values, so a
// test can compare the whole set at once. An empty list means that no language override is stored.
QStringList storedKeys() {
    QStringList keys;
    for (const char *key : {"appLanguage", "AppleLanguages", "AppleTextDirection", "NSForceRightToLeftWritingDirection"})
        if (Settings::contains(key))
            keys << key;
    return keys;
}

class TestLanguageSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AppModelRig> rig;
    // Declared after the rig, so it is also destroyed before the rig whose services it was built
    // on.
    std::unique_ptr<AppModel> model;

    // Not part of init(), because some tests store a language first and the model has to start
    // with it there. The real speech engine replaces the rig's, so the meeting languages depend on
    // the models installed on this machine.
    void build() {
        AppServices services = rig->services();
        services.speech = std::make_shared<PocketsphinxEngine>();
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
        test::started(*model);
    }

private Q_SLOTS:
    void init() {
        // The language state is static and outlives the model and the rig; without the reset, a
        // relaunch asked for in one test would still be set in the next.
        AppLanguage::resetForTests();
        rig = std::make_unique<test::AppModelRig>();
    }
    void cleanup() {
        // The model goes first, while the rig that supplied its services is still there.
        model.reset();
        rig.reset();
    }

    // Launched without an override: German is stored at once and waits for a
    // restart; going back to the system's language removes every key again.
    void choosingALanguageStoresItAndOffersARestart() {
        build();
        LanguageSettings view(*model);
        view.show();
        auto *language = view.findChild<QComboBox *>("appLanguage");
        QWidget *restartRow = view.findChild<QWidget *>("restartRow");
        QCOMPARE(language->currentText(), LanguageSettings::systemChoice);
        QCOMPARE(language->count(), 2 + AppLanguage::codes().size()); // the system, a divider, 17 languages
        // Entry 0 is the system's choice and 1 the divider, so the languages start at 2.
        QCOMPARE(language->itemText(2), QString("English"));
        // isHidden() asks for the row's own state. isVisible() would also depend on the window
        // being shown, which the second view at the end of this test never is.
        QVERIFY(restartRow->isHidden());
        QVERIFY(storedKeys().isEmpty()); // showing writes nothing

        pick(language, "de");
        QCOMPARE(language->currentText(), QString("Deutsch"));
        QCOMPARE(Settings::string("appLanguage"), QString("de"));
        QCOMPARE(Settings::stringList("AppleLanguages"), QStringList{"de"});
        // German writes the choice and the language list but neither of the two direction keys.
        QCOMPARE(storedKeys(), (QStringList{"appLanguage", "AppleLanguages"}));
        QVERIFY(!restartRow->isHidden());
        QVERIFY(restartRow->findChild<QLabel *>()->text() == LanguageSettings::restartText);
        test::shootLightAndDark([&] { return std::make_unique<LanguageSettings>(*model); }, "language-settings-restart", QSize(620, 260));

        pick(language, "ar");
        // Arabic is written from right to left, so both direction keys join the other two: four in
        // all.
        QCOMPARE(storedKeys().size(), 4);
        // Choosing the system's entry after Arabic also shows that the direction keys are removed,
        // not just the two that German had set.
        pick(language, "");
        QVERIFY(storedKeys().isEmpty());
        QVERIFY(restartRow->isHidden());
        // The AI help names the language in use, not the one waiting for a restart.
        QVERIFY(view.findChild<QLabel *>("aiHelp")->text().contains(" written in " + AppLanguage::nativeName(AppLanguage::current()) + ";"));

        // A view made again starts from the stored choice.
        pick(language, "ja");
        LanguageSettings again(*model);
        QCOMPARE(again.findChild<QComboBox *>("appLanguage")->currentText(), QString("日本語"));
        // The choice is still waiting for a restart, so a new view has to offer it from the start
        // and not only after a change.
        QVERIFY(!again.findChild<QWidget *>("restartRow")->isHidden());
    }

    // Launched in French: no restart row until the choice differs from French.
    void restartRowFollowsTheLaunchLanguage() {
        // Stored before the model and the view are made, so French counts as the language in use
        // and not as a change.
        Settings::setValue("appLanguage", "fr");
        build();
        LanguageSettings view(*model);
        view.show();
        auto *language = view.findChild<QComboBox *>("appLanguage");
        QWidget *restartRow = view.findChild<QWidget *>("restartRow");
        QCOMPARE(language->currentText(), QString("Français"));
        QVERIFY(restartRow->isHidden());
        pick(language, "es");
        QVERIFY(!restartRow->isHidden());
        // Back at the language in use there is nothing to restart for, although a language is
        // still stored.
        pick(language, "fr");
        QVERIFY(restartRow->isHidden());
        QVERIFY(view.findChild<QLabel *>("aiHelp")->text().startsWith(LanguageSettings::aiHelp("Français")));
    }

    void restartNowRelaunches() {
        build();
        int quits = 0;
        const std::function<void()> quit = AppLanguage::quit;
        // Counts the request in place of the real quit, which would end the test program.
        AppLanguage::quit = [&quits] { ++quits; };
        LanguageSettings view(*model);
        view.show();
        pick(view.findChild<QComboBox *>("appLanguage"), "pl");
        QPushButton *restart = view.findChild<QWidget *>("restartRow")->findChild<QPushButton *>();
        QCOMPARE(restart->text(), QString("Restart now"));
        QTest::mouseClick(restart, Qt::LeftButton);
        QCOMPARE(quits, 1);
        QVERIFY(AppLanguage::relaunchRequested());
        // The function is static and the replacement refers to the local counter, so the old one
        // is put back before the counter goes out of scope.
        AppLanguage::quit = quit;
    }

    void aiFollowsTheLanguageToggle() {
        build();
        LanguageSettings view(*model);
        view.show();
        // Searched by type alone, which gives the first box in the view; the text on the next line
        // makes sure it is the right one.
        auto *toggle = view.findChild<QCheckBox *>();
        QCOMPARE(toggle->text(), QString("AI writes in Doduvadiv's language"));
        QVERIFY(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!model->settings()->aiFollowsAppLanguage());
        QCOMPARE(Settings::value("aiFollowsAppLanguage").toBool(), false);
        // Now the other way round: a change made in the settings has to move the box in the open
        // view.
        model->settings()->setAIFollowsAppLanguage(true);
        QVERIFY(toggle->isChecked());
    }

    // Nineteen languages; those without an installed speech model can't be
    // chosen, and a stored one without a model says so.
    void meetingLanguageOffersOnlyInstalledModels_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: no key
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("noModelNote");
        QTest::newRow("absent") << QVariant() << "en-US" << false;
        QTest::newRow("German without a model") << QVariant("de-DE") << "de-DE" << true;
        // Not a language code at all, and with an invisible character that reverses the text
        // direction. Nothing is selected, and the note stays hidden, as it is for known languages
        // without a model.
        QTest::newRow("junk") << QVariant("xx-\u202E") << "" << false;
        // 1 << 20 is 1,048,576 characters: an oversized stored value is treated like any other
        // unknown one.
        QTest::newRow("1 MB") << QVariant(QString(1 << 20, u'e')) << "" << false;
    }
    void meetingLanguageOffersOnlyInstalledModels() {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(bool, noModelNote);
        // An invalid value stands for the missing key, so nothing is written and the default,
        // en-US, applies.
        if (stored.isValid())
            Settings::setValue("meetingLanguage", stored);
        build();
        LanguageSettings view(*model);
        view.show();
        auto *meeting = view.findChild<QComboBox *>("meetingLanguage");
        QCOMPARE(meeting->count(), 19);
        QStringList identifiers;
        for (int i = 0; i < meeting->count(); ++i)
            identifiers << meeting->itemData(i).toString();
        QCOMPARE(identifiers, MeetingLanguage::locales());
        QCOMPARE(meeting->itemText(0), QString("English (United States)"));
        // With nothing selected, currentData() is an invalid value that turns into an empty text,
        // which is what the two junk rows expect.
        QCOMPARE(meeting->currentData().toString(), shown);
        QCOMPARE(!view.findChild<QLabel *>("noSpeechModel")->isHidden(), noModelNote);

        // Whether an entry can be chosen is kept in the item, not in the combo box, so the test
        // goes through the model.
        const auto *items = qobject_cast<QStandardItemModel *>(meeting->model());
        const PocketsphinxEngine engine;
        for (int i = 0; i < meeting->count(); ++i) {
            // The expected state comes from an engine asked directly, so the loop holds whichever
            // speech models are installed; only the first entry is fixed, below.
            const bool installed = engine.supportedLocale(identifiers[i]).has_value();
            QCOMPARE(items->item(i)->isEnabled(), installed);
            QCOMPARE(items->item(i)->toolTip(), installed ? QString() : LanguageSettings::noSpeechModel);
        }
        QVERIFY(items->item(0)->isEnabled()); // en-US ships with the system
        // A click on a language without a model chooses nothing.
        meeting->showPopup();
        QAbstractItemView *list = meeting->view();
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(meeting->model()->index(1, 0)).center());
        QVERIFY(Settings::value("meetingLanguage").toString() != identifiers[1]); // en-GB has no model here
        // A click on a disabled entry doesn't close the list, so it is closed by hand before the
        // picture is taken.
        meeting->hidePopup();
        // One picture is enough, from the row in which the note about the missing model shows.
        if (QTest::currentDataTag() == QByteArray("German without a model"))
            test::shootLightAndDark([&] { return std::make_unique<LanguageSettings>(*model); }, "language-settings-no-model", QSize(620, 260));
    }
};

DODUVADIV_TEST_MAIN(TestLanguageSettings)
} // namespace tst_languagesettings
#include "tst_languagesettings.moc"
