// The account actions of the app model: the customer companies it lists and
// the questions it hands to a fresh Ask conversation.
#include "model/accounts/AccountActions.h"
#include "model/accounts/AccountsFixture.h"
#include "support/TestMain.h"

#include "support/AppModelRig.h"

#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test::accounts;

namespace tst_accountactions {

using Company = CustomerCalls::Company;

// Fills only the domain and the ids, which count up from first: withMeetings("c0.com", 1) has the
// single id "c0.com-0". Dates and people stay empty, so it suits checks on ids and names alone.
Company withMeetings(const QString &domain, int count, int first = 0) {
    Company c;
    c.domain = domain;
    for (int i = 0; i < count; ++i)
        c.meetingIDs << QStringLiteral("%1-%2").arg(domain).arg(first + i);
    return c;
}

class TestAccountActions : public QObject {
    Q_OBJECT
    test::AppModelRig rig;
    // Declared after the rig that builds it, so it is destroyed before the rig.
    std::unique_ptr<AppModel> model;

  private Q_SLOTS:
    void initTestCase() {
        rig.configureProvider();
        model = rig.build();
        QVERIFY(test::AppModelRig::settled(*model));
    }

    // Qt Test runs question() once for each row added here. The cells must have the types and the
    // order of the columns.
    void question_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("companyMeetings"); // -1: across all accounts
        QTest::addColumn<int>("companies");       // across: that many, one meeting each
        QTest::addColumn<QString>("prompt");      // empty: nothing is asked
        QTest::addColumn<QStringList>("ids");     // first and last; empty for none
        QTest::addColumn<int>("count");
        QTest::newRow("one company, trimmed")
            << " What did they say about pricing? \n"
            << 3 << 0 << "What did they say about pricing?\n\nAnswer from my meetings with Acme Labs (acme-labs.co.uk)."
            << QStringList{"acme-labs.co.uk-0", "acme-labs.co.uk-2"} << 3;
        // Ids count from 0, so a cut at 40 makes 39 the last one kept; 40 to 44 are left out.
        QTest::newRow("one company, 45 meetings: the first 40")
            << "Risks?" << 45 << 0 << "Risks?\n\nAnswer from my meetings with Acme Labs (acme-labs.co.uk)."
            << QStringList{"acme-labs.co.uk-0", "acme-labs.co.uk-39"} << 40;
        QTest::newRow("across 50 companies: the first 40")
            << "Who asked about SSO?" << -1 << 50
            << "Who asked about SSO?\n\nAnswer from my calls with customers and other companies."
            << QStringList{"c0.com-0", "c39.com-0"} << 40;
        // Having no companies still gives a request, with an empty list of ids, unlike the blank
        // text in the next row, which gives none.
        QTest::newRow("across no companies: asked over none")
            << "Anything?" << -1 << 0 << "Anything?\n\nAnswer from my calls with customers and other companies."
            << QStringList{} << 0;
        QTest::newRow("blank") << " \n\t \n" << 3 << 0 << "" << QStringList{} << 0;
    }
    void question() {
        QFETCH(QString, text);
        QFETCH(int, companyMeetings);
        QFETCH(int, companies);
        QFETCH(QString, prompt);
        QFETCH(QStringList, ids);
        QFETCH(int, count);
        std::vector<Company> all;
        for (int i = 0; i < companies; ++i)
            all.push_back(withMeetings(QStringLiteral("c%1.com").arg(i), 1));
        // Rows across all accounts carry -1, raised to 0 here. The next line then passes null in
        // place of this company, and null is what selects the question across accounts.
        const Company one = withMeetings(QStringLiteral("acme-labs.co.uk"), std::max(companyMeetings, 0));
        const auto request = AccountActions::customerQuestion(text, companyMeetings < 0 ? nullptr : &one, all);
        // An empty expected prompt means that no request may come back. The return below keeps the
        // later lines from reading a request that is not there.
        QCOMPARE(bool(request), !prompt.isEmpty());
        if (!request)
            return;
        QCOMPARE(request->prompt, prompt);
        QCOMPARE(request->display, text.trimmed());
        QCOMPARE(int(request->contextIDs.size()), count);
        if (!ids.isEmpty()) {
            QCOMPARE(request->contextIDs.first(), ids.first());
            QCOMPARE(request->contextIDs.last(), ids.last());
        }
    }

    // Asked for real: the old conversation is filed, the Ask screen is
    // wanted, the chat shows the trimmed question and the model gets the
    // scope sentence. A blank question changes nothing.
    void askCustomers() {
        model->meetings()->setMeetings(fourCompanies(rig.clock->now()));
        AskChat *chat = model->askChat();
        // Gives the chat an old line, so that filing it away can be seen as one more past chat.
        chat->setChat(
            {ChatLine(JSON::newUUID(), ChatLine::Role::User, "Earlier question", rig.clock->now(), std::nullopt)});
        const size_t filed = chat->pastChats().size();
        QSignalSpy wanted(chat, &AskChat::askWanted);

        // Nothing to ask: no signal is sent and the earlier question is still the first line.
        model->accounts()->askCustomers(" \n ", std::nullopt);
        QCOMPARE(wanted.count(), 0);
        QCOMPARE(chat->chat().front().text, "Earlier question");

        // acme.com is at the front because it was met last, one day ago. It is copied out of the
        // list, so a list made again later does not touch it.
        const Company acme = model->accounts()->customerCompanies().front();
        model->accounts()->askCustomers("  Where are we on pricing?  ", acme);
        QCOMPARE(wanted.count(), 1);
        QCOMPARE(chat->pastChats().size(), filed + 1);
        QVERIFY(!chat->chat().empty());
        QCOMPARE(chat->chat().front().text, "Where are we on pricing?");
        // The company narrows the question through the sentence added to the prompt; the chat
        // itself gets no scope.
        QVERIFY(!chat->chatScope());
        const QString scope = "Answer from my meetings with Acme (acme.com).";
        // The prompt can turn up in any of the runner's three lists, and not at once, so all three
        // are searched until it appears or 10 seconds have passed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto &s = *rig.runner->state;
                for (const QStringList *prompts : {&s.fastPrompts, &s.streamPrompts, &s.workspacePrompts})
                    for (const QString &p : *prompts)
                        if (p.contains(scope))
                            return true;
                return false;
            },
            10000));
        // Waits for the answer to end, so that no chat is still running when the next test sets
        // its meetings.
        QVERIFY(QTest::qWaitFor([&] { return !chat->chatting(); }, 10000));
    }

    // Made again when the meetings or the user's own addresses change, not per read.
    void companiesFollowMeetingsAndProfile() {
        AccountActions *actions = model->accounts();
        model->meetings()->setMeetings(fourCompanies(rig.clock->now()));
        QSignalSpy changed(actions, &AccountActions::companiesChanged);
        // The address is kept as well as the contents: a second read must return the very same
        // list and send no signal.
        const auto *before = &actions->customerCompanies();
        QCOMPARE(domains(*before).size(), 4);
        QCOMPARE(&actions->customerCompanies(), before);
        QCOMPARE(changed.count(), 0);

        auto more = fourCompanies(rig.clock->now());
        more.push_back(meetingAt(rig.clock->now().addDays(-2), {"Ava (ava@aperture.com)"}));
        model->meetings()->setMeetings(more);
        // At least one signal is asked for, not an exact number, so several signals for one change
        // are fine.
        QVERIFY(changed.count() >= 1);
        // The company met 2 days ago goes between those met 1 and 5 days ago.
        QCOMPARE(domains(actions->customerCompanies()),
                 QStringList({"acme.com", "aperture.com", "acme.co.uk", "globex.com", "initech.io"}));

        // Their own company is not a customer.
        UserProfile profile = model->data()->profile();
        // One address at globex.com is enough to drop the whole domain. Resetting the addresses
        // below must bring it back, which shows that the list follows the profile in both
        // directions.
        profile.emails = QSet<QString>{QStringLiteral("me@globex.com")};
        model->data()->setProfile(profile);
        QVERIFY(!domains(actions->customerCompanies()).contains("globex.com"));
        profile.emails.reset();
        model->data()->setProfile(profile);
        QVERIFY(domains(actions->customerCompanies()).contains("globex.com"));
    }
};

} // namespace tst_accountactions

using tst_accountactions::TestAccountActions;

// The class has Q_OBJECT in a .cpp file, so the generated .moc must be included after it, as
// below.
DODUVADIV_TEST_GUILESS_MAIN(TestAccountActions)
#include "tst_accountactions.moc"
