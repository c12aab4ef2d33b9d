#include "support/TestMain.h"
#include "model/settings/DerivedValues.h"

#include <QTest>

using namespace doduvadiv;

using Accounts = std::vector<CalendarService::Account>;
Q_DECLARE_METATYPE(Accounts)
using Kinds = QHash<QString, bool>;
Q_DECLARE_METATYPE(Kinds)

namespace {
CalendarService::Account account(const QString &name, const QStringList &calendars) {
    CalendarService::Account a{name, {}};
    for (const QString &c : calendars)
        a.calendars.push_back({.id = c, .title = c, .account = name, .colour = {}, .email = {}});
    return a;
}
} // namespace

class TestDerivedValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void accountKinds_data() {
        QTest::addColumn<Accounts>("accounts");
        QTest::addColumn<Kinds>("calendarKinds");
        QTest::addColumn<Kinds>("expected");
        QTest::newRow("one calendar unclassified") << Accounts{account("Work@Example.com", {"A", "B"})}
                                                   << Kinds{{"A", true}} << Kinds{};
        QTest::newRow("calendars disagree") << Accounts{account("w", {"A", "B"})} << Kinds{{"A", true}, {"B", false}}
                                            << Kinds{};
        QTest::newRow("all personal") << Accounts{account("Home@Example.com", {"A", "B"})}
                                      << Kinds{{"A", false}, {"B", false}} << Kinds{{"home@example.com", false}};
        QTest::newRow("no calendars") << Accounts{account("empty", {})} << Kinds{{"A", true}} << Kinds{};
        QTest::newRow("later account of the same name wins")
            << Accounts{account("Me", {"A"}), account("me", {"B"})} << Kinds{{"A", true}, {"B", false}}
            << Kinds{{"me", false}};
        QTest::newRow("later unclassified account keeps the earlier entry")
            << Accounts{account("Me", {"A"}), account("me", {"C"})} << Kinds{{"A", true}} << Kinds{{"me", true}};
    }
    void accountKinds() {
        QFETCH(Accounts, accounts);
        QFETCH(Kinds, calendarKinds);
        QFETCH(Kinds, expected);
        QCOMPARE(DerivedValues::accountKinds(accounts, calendarKinds), expected);
    }

    void replyLanguage_data() {
        QTest::addColumn<bool>("follows");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("German") << true << "de" << "German";
        QTest::newRow("German with region") << true << "de-AT" << "German";
        QTest::newRow("Japanese") << true << "ja" << "Japanese";
        QTest::newRow("English") << true << "en" << "";
        QTest::newRow("any English") << true << "en-GB" << "";
        QTest::newRow("setting off") << false << "de" << "";
        QTest::newRow("unknown code") << true << "zz-unknown" << "zz-unknown";
    }
    void replyLanguage() {
        QFETCH(bool, follows);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(DerivedValues::replyLanguage(follows, code).value_or(QString()), expected);
    }

    void answerBackground() {
        QCOMPARE(DerivedValues::answerBackground(QStringLiteral("I run sales."), QString()),
                 QStringLiteral("I run sales."));
        QCOMPARE(DerivedValues::answerBackground(QStringLiteral("I run sales."), QStringLiteral("- ACME renews in May")),
                 QStringLiteral("I run sales.\n\nFROM PAST MEETINGS (most relevant first):\n- ACME renews in May"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDerivedValues)
#include "tst_derivedvalues.moc"
