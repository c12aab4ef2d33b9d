// The told-notes texts the Ask prompt carries.
#include "briefing/ToldContext.h"

#include <QTest>

using namespace doduvadiv;

class TestToldContext : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void askBlock() {
        QCOMPARE(ToldContext::block(QString()), QString());
        QCOMPARE(ToldContext::block(QStringLiteral("JD: staff engineer")),
                 QStringLiteral("WHAT THE USER TOLD YOU ABOUT THIS (emails, job descriptions, notes and files they gave "
                                "you in Ask; the most reliable source, use it first and build the answer around it):\n"
                                "JD: staff engineer\n"));
        QVERIFY(ToldContext::focusRule.startsWith("Use only past meetings, tasks, terms and memory notes"));
        QVERIFY(ToldContext::focusRule.endsWith("work from what the user told you."));
    }
};

QTEST_GUILESS_MAIN(TestToldContext)
#include "tst_toldcontext.moc"
