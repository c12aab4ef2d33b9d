// The glossary as a Markdown guide for new joiners.
#include "support/TestMain.h"
#include "briefing/GlossaryGuide.h"

#include <QTest>

using namespace doduvadiv;

namespace {
// An empty `research` string differs from none: it creates a research record whose summary is
// empty.
TermEntry entry(const QString &term, const QString &explanation, std::optional<QString> source = std::nullopt,
                std::optional<QString> research = std::nullopt) {
    TermEntry e;
    e.term = term;
    e.explanation = explanation;
    e.source = std::move(source);
    if (research) {
        e.research = HintResearch{};
        e.research->summary = *research;
    }
    return e;
}

// Terms that start with a digit or a sign share the "#" group, which comes first. Sorting ignores
// case, so "zebra" precedes "Zed" because b comes before d.
QString expectedGuide() {
    return QStringLiteral(
        "# Payments glossary\n\n"
        "A guide for new joiners: 6 terms and code names that come up in our meetings, and what they mean here. "
        "Compiled by Doduvadiv on December 14, 2026.\n\n"
        "## #\n\n"
        "- **.NET**: Runtime\n"
        "- **3DS**: Card check *(Wiki)*\n\n"
        "## A\n\n"
        "- **ACH**: Bank transfer, batch based\n"
        "- **acme**: The client\n\n"
        "## Z\n\n"
        "- **zebra**: First line second line\n"
        "- **Zed**: Researched meaning\n");
}
} // namespace

class TestGlossaryGuide : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void guide() {
        const QDateTime date(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
        // Seven entries in mixed order give six terms, since "Unexplained" has only blanks as its
        // explanation and is dropped despite its research. Research replaces the explanation for
        // "Zed", but the empty one for "zebra" does not. Line breaks, CRLF included, become one
        // space so that each term stays a single bullet.
        const std::vector<TermEntry> entries{
            entry("Zed", "Old meaning", std::nullopt, QStringLiteral("Researched meaning")),
            entry("ACH", "Bank transfer,\nbatch based"),
            entry("3DS", "Card check", QStringLiteral("Wiki")),
            entry("zebra", "  First line\r\nsecond line  ", QStringLiteral("")),
            entry("Unexplained", " \t", std::nullopt, QStringLiteral("Research alone does not count")),
            entry("acme", "The client"),
            entry(".NET", "Runtime"),
        };
        const QString got = GlossaryGuide::markdown(entries, QStringLiteral("Payments"), date);
        // Printed without quoting, the text keeps its real line breaks and can be compared with
        // the expected guide by eye.
        if (got != expectedGuide())
            qWarning().noquote() << got;
        QCOMPARE(got, expectedGuide());
    }

    void emptyGlossary() {
        const QDateTime date(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
        // Without a team name the title becomes "Team glossary". The only entry has no
        // explanation, so the count is 0 and no letter heading follows.
        QCOMPARE(GlossaryGuide::markdown({entry("x", "")}, std::nullopt, date),
                 QStringLiteral("# Team glossary\n\nA guide for new joiners: 0 terms and code names that come up in "
                                "our meetings, and what they mean here. Compiled by Doduvadiv on December 14, 2026.\n"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestGlossaryGuide)
#include "tst_glossaryguide.moc"
