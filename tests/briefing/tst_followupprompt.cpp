// The prompt that drafts a meeting's follow-up message.
#include "support/TestMain.h"
#include "base/JSON.h"
#include "briefing/FollowUpPrompt.h"
#include "records/FollowUpDraft.h"
#include "records/TestRecords.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QTest>

using namespace doduvadiv;

namespace {
// `due` is free text, not a date. It is copied into the prompt as written: "Friday" becomes "(by
// Friday)", and a task without it gets no bracket.
WorkItem task(const QString &title, std::optional<QString> due = std::nullopt) {
    WorkItem t;
    t.title = title;
    t.due = std::move(due);
    return t;
}

// The full text expected for the data in `emailPrompt`, so a change of wording in the prompt has
// to be made here too. The attendee line stops at ten names, while all nine key points appear.
QString expectedEmail() {
    return QStringLiteral(
        "Draft the follow-up message Ann sends to the attendees after this meeting, in Ann's voice: thanks in a few\n"
        "words, then what was decided, who does what by when, and open questions. Only facts from below; nothing "
        "invented,\nno filler. At most 150 words.\n\n"
        "MEETING: Acme renewal (Dec 1, 2026)\n"
        "ATTENDEES: P1, P2, P3, P4, P5, P6, P7, P8, P9, P10\n"
        "RECAP: Renewal agreed.\n"
        "KEY POINTS: k1; k2; k3; k4; k5; k6; k7; k8; k9\n"
        "ACTION ITEMS: Ann: pricing; Dana: legal\n"
        "ANN WILL: Send pricing (by Friday); Book demo\n\n"
        "Format: An email: a \"Subject:\" line, a short greeting, then the body and a sign-off with Ann's first name.\n"
        "Reply with the message only.");
}
} // namespace

class TestFollowUpPrompt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The meeting line contains a formatted date, which depends on both time zone and locale.
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void emailPrompt() {
        MeetingRecord m = test::meeting(JSON::newUUID());
        m.title = QStringLiteral("Acme renewal");
        // The user and the team address are removed before the list is cut to ten. P1 to P10
        // therefore remain of the 14 entries; cutting first would have left only P1 to P8.
        m.attendees = {QStringLiteral("Ann Lee (ann@corp.test)"), QStringLiteral("team-all@corp.test")};
        for (int i = 1; i <= 12; ++i)
            m.attendees << QStringLiteral("P%1").arg(i);
        m.summary = MeetingSummary{QStringLiteral("Renewal agreed."),
                                   {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"},
                                   {"Ann: pricing", "Dana: legal"}, {}, {}};
        UserProfile ann;
        ann.name = QStringLiteral("Ann");
        ann.emails = QSet<QString>{QStringLiteral("ann@corp.test")};
        QCOMPARE(followUpPrompt(m, {task("Send pricing", "Friday"), task("Book demo")}, FollowUpDraft::Style::Email, ann),
                 expectedEmail());
    }

    void slackPromptWithoutName() {
        MeetingRecord m = test::meeting(JSON::newUUID());
        // A list address is the only attendee and there is no recap, so the expected ending goes
        // from the meeting line straight to the format, with no empty labels between them.
        m.attendees = {QStringLiteral("eng-list@corp.test")};
        // Without a name in the profile, "the user" and "the user's" stand in for it, in the
        // opening as well as in the email sign-off.
        const QString p = followUpPrompt(m, {}, FollowUpDraft::Style::Slack, UserProfile());
        QVERIFY(p.startsWith("Draft the follow-up message the user sends to the attendees after this meeting, in the "
                             "user's voice"));
        QVERIFY(p.endsWith("\n\nMEETING: Weekly sync (Dec 1, 2026)\n\nFormat: A Slack message: no subject or "
                           "sign-off, short lines, Slack formatting (*bold*, • bullets).\nReply with the message only."));
        QVERIFY(followUpPrompt(m, {}, FollowUpDraft::Style::Email, UserProfile())
                    .contains("a sign-off with the user's first name."));
        // The capitalised word gives no style at all, not a default one, so callers have to handle
        // the empty result.
        QCOMPARE(FollowUpDraft::styleFrom("Email"), std::nullopt);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestFollowUpPrompt)
#include "tst_followupprompt.moc"
