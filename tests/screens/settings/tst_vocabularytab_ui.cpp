// The settings' Vocabulary tab on a real app model: known terms as chips,
// transcription fixes as rows, both following the vocabulary's item models.
#include "support/TestMain.h"
#include "SettingsRig.h"

#include "screens/settings/VocabularyTab.h"

#include "base/JSON.h"
#include "base/Settings.h"
#include "records/ProfileStore.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_vocabularytab {

// The default id is made anew on each call, so two fixes of the same heard text are still
// different records. The time is fixed, so it never makes two fixes differ.
Correction fix(const QString &heard, const QString &correct, QString id = JSON::newUUID()) {
    return Correction{std::move(id), heard, correct, QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC)};
}

QStringList chipTexts(const VocabularyTab &tab) {
    QStringList out;
    for (QAbstractButton *chip : tab.chips())
        out << chip->text();
    return out;
}

// Joins the texts of all labels in a row with spaces, giving “cube cuddle” kubectl for one fix.
// The quotation marks are part of the label's text, not added here.
QStringList fixTexts(const VocabularyTab &tab) {
    QStringList out;
    for (QWidget *row : tab.fixRows()) {
        QStringList parts;
        for (QLabel *label : row->findChildren<QLabel *>())
            parts << label->text();
        out << parts.join(' ');
    }
    return out;
}

// The view works on the rig's model, so the rig is declared first and destroyed last.
struct Tab {
    test::SettingsRig rig;
    std::unique_ptr<SettingsView> view;
    // The tab key is stored before the view is built, so that it opens on Vocabulary. Terms and
    // fixes may be set before this call or after it.
    void open() {
        Settings::setValue(AppSettings::settingsTabKey, QStringLiteral("vocabulary"));
        view = rig.view({760, 600});
        view->show();
    }
    // Valid only after open(); the cast gives null if the view's form is another tab.
    VocabularyTab *tab() const { return qobject_cast<VocabularyTab *>(view->form()); }
    // Replaces the whole set of terms and does not add to it. The profile is read first and
    // written back, so its other fields keep their values.
    void setTerms(const QSet<QString> &terms) {
        UserProfile profile = rig.model->data()->profile();
        profile.knownTerms = terms;
        rig.model->data()->setProfile(profile);
    }
};

class TestVocabularyTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyLists() {
        Tab t;
        t.open();
        QCOMPARE(t.tab()->termsSection()->header()->text(), QStringLiteral("Terms you know (0)"));
        QCOMPARE(t.tab()->fixesSection()->header()->text(), QStringLiteral("Transcription fixes (0)"));
        QStringList shown;
        // findChildren also returns hidden labels, so the visible ones are picked out; otherwise a
        // hint that exists but isn't shown would pass.
        for (QLabel *l : t.view->form()->findChildren<QLabel *>())
            if (l->isVisible())
                shown << l->text();
        QVERIFY(shown.contains(QStringLiteral("Click “I know this” on a hint to stop seeing it.")));
        QVERIFY(shown.contains(VocabularyTab::fixesEmpty));
        t.rig.shots(QStringLiteral("settings-vocabulary-empty"));
    }

    // Chips sorted in plain order (upper case first); a click forgets exactly
    // that term, saved, and the others keep their order.
    void knownTerms() {
        Tab t;
        // A QSet has no order of its own, so the order checked below has to come from the tab.
        t.setTerms({"api", "Zed", "beta", "c++", "kubernetes ingress controller"});
        t.open();
        QCOMPARE(chipTexts(*t.tab()), QStringList({"Zed", "api", "beta", "c++", "kubernetes ingress controller"}));
        QCOMPARE(t.tab()->termsSection()->header()->text(), QStringLiteral("Terms you know (5)"));
        QCOMPARE(t.tab()->chips()[1]->toolTip(), QStringLiteral("Show hints for this term again"));
        t.rig.shots(QStringLiteral("settings-vocabulary"));

        // Kept to compare the pointer after the click: the same widget shows that one chip was
        // taken out and the row was not rebuilt.
        QAbstractButton *zed = t.tab()->chips()[0];
        QTest::mouseClick(t.tab()->chips()[1], Qt::LeftButton);
        QCOMPARE(chipTexts(*t.tab()), QStringList({"Zed", "beta", "c++", "kubernetes ingress controller"}));
        QCOMPARE(t.tab()->chips()[0], zed); // the other chips stay as they were
        QCOMPARE(t.tab()->termsSection()->header()->text(), QStringLiteral("Terms you know (4)"));
        // A separate store reads the file again with no wait after the click, so the change must
        // be on disk by the time the click returns.
        const ProfileStore store(t.rig.model->file(QStringLiteral("profile.json")));
        QCOMPARE(store.load().knownTerms, QSet<QString>({"Zed", "beta", "c++", "kubernetes ingress controller"}));

        // A term learned elsewhere while the tab shows appears at its place.
        t.setTerms({"Zed", "beta", "c++", "kubernetes ingress controller", "alpha"});
        QCOMPARE(chipTexts(*t.tab()), QStringList({"Zed", "alpha", "beta", "c++", "kubernetes ingress controller"}));
        // Renaming the user does not touch the chips.
        QSignalSpy removed(t.rig.model->vocabulary()->terms(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(t.rig.model->vocabulary()->terms(), &QAbstractItemModel::modelReset);
        UserProfile profile = t.rig.model->data()->profile();
        profile.name = "Someone else";
        t.rig.model->data()->setProfile(profile);
        QCOMPARE(removed.size() + reset.size(), 0);
    }

    // Rows in stored order; two fixes of one misheard text are two rows, and
    // forgetting one removes only it, saved.
    void transcriptionFixes() {
        Tab t;
        const Correction a = fix("cube cuddle", "kubectl");
        const Correction b = fix("post gress", "Postgres");
        const Correction c = fix("post gress", "PostgreSQL");
        t.rig.model->data()->setCorrections({a, b, c});
        t.open();
        QCOMPARE(fixTexts(*t.tab()), QStringList({"“cube cuddle” kubectl", "“post gress” Postgres",
                                                  "“post gress” PostgreSQL"}));
        QCOMPARE(t.tab()->fixesSection()->header()->text(), QStringLiteral("Transcription fixes (3)"));
        t.rig.shots(QStringLiteral("settings-vocabulary-fixes"));
        QWidget *first = t.tab()->fixRows()[0];
        // Row 1 is the Postgres fix. PostgreSQL has the same heard text, so removing by that text
        // would take both rows.
        auto *forget = t.tab()->fixRows()[1]->findChild<QAbstractButton *>(QStringLiteral("forgetFix"));
        QCOMPARE(forget->toolTip(), QStringLiteral("Forget this fix"));
        QTest::mouseClick(forget, Qt::LeftButton);
        QCOMPARE(fixTexts(*t.tab()), QStringList({"“cube cuddle” kubectl", "“post gress” PostgreSQL"}));
        QCOMPARE(t.tab()->fixRows()[0], first);
        QCOMPARE(t.tab()->fixesSection()->header()->text(), QStringLiteral("Transcription fixes (2)"));
        const std::vector<Correction> saved = t.rig.model->data()->correctionStore().load();
        // A failed QCOMPARE leaves the test, so saved[1] is read only when there are two entries.
        QCOMPARE(saved.size(), size_t(2));
        QCOMPARE(saved[1].id, c.id);
        // Emptied: the hint text comes back.
        t.rig.model->vocabulary()->deleteCorrection(a.id);
        // These deletions go through the vocabulary and not through a click, which checks that the
        // open tab follows changes made outside it.
        t.rig.model->vocabulary()->deleteCorrection(c.id);
        QCOMPARE(t.tab()->fixRows().size(), 0);
        QCOMPARE(t.tab()->fixesSection()->header()->text(), QStringLiteral("Transcription fixes (0)"));
    }

    // The item models keep Qt's rules through every kind of change.
    void itemModelsStayConsistent() {
        test::SettingsRig rig;
        Vocabulary *vocabulary = rig.model->vocabulary();
        // The testers are attached before the first change. They check the model on each of its
        // signals and report a broken rule as a test failure.
        QAbstractItemModelTester terms(vocabulary->terms(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester fixes(vocabulary->corrections(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        UserProfile profile = rig.model->data()->profile();
        // Each set is a step from the one before: rows go in at the front, middle and end around b
        // and d, a to d are removed with e kept, the list empties, and an empty list is filled
        // with terms that differ only in case.
        for (const QSet<QString> &set : {QSet<QString>{"b", "d"}, QSet<QString>{"a", "b", "c", "d", "e"},
                                         QSet<QString>{"e"}, QSet<QString>{}, QSet<QString>{"Z", "z"}}) {
            profile.knownTerms = set;
            rig.model->data()->setProfile(profile);
            QCOMPARE(vocabulary->terms()->terms(), KnownTermListModel::sorted(set));
        }
        const Correction a = fix("a", "A"), b = fix("b", "B"), c = fix("c", "C");
        // Keeps b's id with a new text, so the model sees an edited fix and not a new one.
        Correction b2 = b;
        b2.correct = "Bee";
        // In turn: a first row, rows appended, the front row removed and put back, the order
        // reversed, the middle row edited in place, and everything cleared.
        const std::vector<std::vector<Correction>> lists = {{a}, {a, b, c}, {b, c}, {a, b, c}, {c, b, a}, {c, b2, a}, {}};
        for (const auto &list : lists) {
            rig.model->data()->setCorrections(list);
            // The row count is compared first, so the loop asks only for rows that exist.
            QCOMPARE(vocabulary->corrections()->rowCount(), int(list.size()));
            for (size_t i = 0; i < list.size(); ++i)
                QCOMPARE(vocabulary->corrections()->correction(int(i)), list[i]);
        }
    }
};

} // namespace tst_vocabularytab

using tst_vocabularytab::TestVocabularyTab;
DODUVADIV_TEST_MAIN(TestVocabularyTab)
#include "tst_vocabularytab_ui.moc"
