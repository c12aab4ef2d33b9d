/*
 * Checks when a term in still-changing speech text counts as certain under four different rules.
 * Every rule gets the same sequence of texts, written in a small notation that `found` unpacks,
 * and the terms it reports at each step are compared as one list. The sequence crosses utterance
 * ends because the rules keep state within an utterance and must drop it afterwards.
 */
#include "support/TestMain.h"

#include "hints/PartialTerms.h"

#include <QTest>

using namespace doduvadiv;

// QTest carries column values by meta-type, so the enum is registered here. The macro has to stand
// outside any namespace and ahead of its first use as a column.
Q_DECLARE_METATYPE(doduvadiv::PartialTerms::Rule)

namespace {
// One tentative text as the terms it holds: "k" a term, "k+" one with a word
// after it; "|" ends the utterance.
QList<PartialTerms::Found> found(const QString &text) {
    // For example, "a+ b" becomes a with the flag set and b with it clear.
    QList<PartialTerms::Found> out;
    for (const QString &t : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.append({QString(t).remove(QLatin1Char('+')), t.endsWith(QLatin1Char('+'))});
    return out;
}
} // namespace

// A term is reported once per utterance. The object therefore lives through a whole row, and the
// order of the texts matters.
class TestPartialTerms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The texts of a few utterances in turn; what each rule makes certain at
    // each text ("-" for nothing).
    void rules_data() {
        using R = PartialTerms::Rule;
        QTest::addColumn<R>("rule");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("certain");
        // The third utterance, a then c then a, tests a term that disappears and returns.
        const QStringList texts{"a", "a+ b", "b+", "|", "a+", "|", "a", "c", "a"};
        // The closing "-" is the a that was already reported two texts earlier. After each "|" it
        // may be reported again.
        QTest::newRow("first text") << R::FirstPartial << texts
                                    << QStringList{"a", "b", "-", "-", "a", "-", "a", "c", "-"};
        // The two texts must follow each other directly within one utterance: c interrupts the
        // last pair, and the lone a+ doesn't count towards the a after the next "|".
        QTest::newRow("two texts") << R::TwoPartials << texts
                                   << QStringList{"-", "a", "b", "-", "-", "-", "-", "-", "-"};
        QTest::newRow("a word after it") << R::WordAfter << texts
                                         << QStringList{"-", "a", "b", "-", "a", "-", "-", "-", "-"};
        // The lone a+ separates this rule from the previous one: it has a word after it but was
        // seen in just one text, so nothing is certain.
        QTest::newRow("both") << R::Both << texts << QStringList{"-", "a", "b", "-", "-", "-", "-", "-", "-"};
    }
    void rules() {
        QFETCH(PartialTerms::Rule, rule);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, certain);
        PartialTerms terms(rule);
        QStringList got;
        for (const QString &text : texts) {
            if (text == QLatin1String("|")) {
                terms.utteranceEnded();
                // An utterance end reports nothing, yet a placeholder is added so that both lists
                // keep one entry per text.
                got.append(QStringLiteral("-"));
                continue;
            }
            const QList<QString> now = terms.partial(found(text));
            got.append(now.isEmpty() ? QStringLiteral("-") : QStringList(now).join(QLatin1Char(',')));
        }
        QCOMPARE(got, certain);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPartialTerms)
#include "tst_partialterms.moc"
