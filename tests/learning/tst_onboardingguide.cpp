// The onboarding guide's prompt from a team's material (against files) and
// the split of the model's reply into a title and a body.
#include "support/TestMain.h"
#include "learning/OnboardingGuide.h"
#include "quiz/Golden.h"

#include <QTest>
#include <QTimeZone>

using namespace doduvadiv;
using namespace doduvadiv::OnboardingGuide;

namespace tst_onboardingguide {
// 23:30 in New York on the 9th is the 10th in UTC.
const QDateTime evening(QDate(2026, 3, 9), QTime(23, 30), QTimeZone("America/New_York"));

// Checks the two ends of the onboarding guide: the prompt built from a team's material, and the
// title and body taken from the model's reply. The full material built here goes through prompt()
// and is compared with a stored text; a bare one and an oversized one cover the empty and the
// capped cases. The people, terms and recaps deliberately mix present, absent and empty optional
// values, and one recap has seven points. Parsing is driven by rows that share the same fallback
// title.
Material material() {
    Material m;
    m.team = "Platform";
    m.focus = "Backend engineer";
    m.people = {Person{"Ann Berg", "Staff engineer", "Platform", "Cy Dale"},
                Person{"Bo", std::nullopt, "Data", "Ann Berg"},
                Person{"Cy Dale", QString(), std::nullopt, std::nullopt}};
    m.terms = {Term{"SLO", "the uptime target"}, Term{"On call", "the week you carry the pager"}};
    QStringList points;
    for (int i = 1; i <= 7; ++i)
        points << QStringLiteral("point %1").arg(i);
    m.recaps = {Recap{"Weekly sync", QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC), "We moved the launch.", points},
                Recap{"Kickoff", std::nullopt, QString(), {"only point"}}};
    return m;
}
} // namespace tst_onboardingguide
using namespace tst_onboardingguide;

class TestOnboardingGuide : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prompts() {
        DODUVADIV_COMPARE_GOLDEN(prompt(material(), true, evening), "learning/golden/onboarding-prompt.txt");
        Material bare;
        bare.team = "Platform";
        bare.focus = "Designer";
        // Team and focus don't count as material: both are set here and the material is still
        // empty.
        QVERIFY(bare.isEmpty());
        // Cleared after the check above, so the second stored prompt covers a missing focus too.
        bare.focus.clear();
        DODUVADIV_COMPARE_GOLDEN(prompt(bare, false, evening), "learning/golden/onboarding-prompt-bare.txt");
    }

    void promptLimits() {
        Material m;
        m.team = "T";
        for (int i = 0; i < 1000; ++i)
            m.people.push_back(Person{QStringLiteral("person %1").arg(i), {}, {}, {}});
        for (int i = 0; i < 300; ++i)
            m.terms.push_back(Term{QStringLiteral("term %1").arg(i), "m"});
        for (int i = 0; i < 20; ++i)
            m.recaps.push_back(Recap{QStringLiteral("recap %1").arg(i), {}, QString(1300, 's'), {}});
        const QString p = prompt(m, false, evening);
        // Numbering starts at 0, so person 149 is the 150th and last one sent. In the same way 200
        // terms and 15 recaps get through.
        QVERIFY(p.contains("\n- person 149\n") && !p.contains("person 150"));
        QVERIFY(p.contains("\n- term 199: m\n") && !p.contains("term 200"));
        // Each recap text has 1,300 characters and is cut to 1,200; the check below would find a
        // single character more.
        QVERIFY(p.contains("## recap 14\n" + QString(1200, 's')) && !p.contains("recap 15"));
        QVERIFY(!p.contains(QString(1201, 's')));
    }

    void parse_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // Blanks around the title go, but in the body only those before the heading do; the space
        // and tab after it stay.
        QTest::newRow("heading") << "\n  # Welcome to Platform \t\nHello" << "Welcome to Platform" << "# Welcome to Platform \t\nHello";
        // The fence lines are removed with the line break at the end, while the blank line inside
        // the text stays.
        QTest::newRow("fence with a language tag")
            << "```markdown\n# Guide\n\nText\n```\n" << "Guide" << "# Guide\n\nText";
        // The heading needn't open the reply. The first one gives the title, and the body keeps
        // the text before it.
        QTest::newRow("first heading after text") << "Intro\n\n# Real title\n# Second" << "Real title" << "Intro\n\n# Real title\n# Second";
        QTest::newRow("level-2 heading only") << "## Not a title\ntext" << "Fallback" << "## Not a title\ntext";
        QTest::newRow("no space after the hash") << "#Title\ntext" << "Fallback" << "#Title\ntext";
        // A hash with nothing after it is no title, and neither is one in the middle of a line, so
        // the fallback is used.
        QTest::newRow("hash and spaces only") << "#   \nthen # later" << "Fallback" << "#   \nthen # later";
        QTest::newRow("only a fence") << "```" << "Fallback" << "";
        // Unicode spaces are trimmed from the title as well, while the body keeps them.
        QTest::newRow("space separators trimmed") << QString::fromUtf8("# \u00A0Title\u3000\nx") << "Title"
                                                  << QString::fromUtf8("# \u00A0Title\u3000\nx");
        const QString longTitle = QString(200, 'T');
        // Only the title is cut, to 160 characters; the heading in the body keeps its 200.
        QTest::newRow("200-character heading") << "# " + longTitle + "\nbody" << QString(160, 'T') << "# " + longTitle + "\nbody";
    }
    void parse() {
        QFETCH(QString, reply);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const Parsed p = OnboardingGuide::parse(reply, "Fallback");
        QCOMPARE(p.title, title);
        QCOMPARE(p.body, body);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestOnboardingGuide)
#include "tst_onboardingguide.moc"
