/*
 * Checks how a meeting record becomes a shared recap, and how recaps travel to and from the
 * account server. One fixed meeting feeds Recap::of, whose result is compared directly or sent
 * through save, mine, list and get to a FakeAccountServer. Its last request shows what was sent,
 * and scripted replies show how good, odd and broken answers are read. Failures are compared as
 * the text that AccountClient::message makes of them.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "net/APIError.h"
#include "support/FakeAccountServer.h"
#include "team/AccountClient.h"
#include "team/Shares.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_shares {

// Whole seconds in UTC, so the recap's text form holds this moment exactly and parses back to an
// equal value.
const QDateTime start(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC);

// The one meeting behind these tests. The length may be negative, or nullopt for a meeting that
// has no end yet. The content is chosen for later checks: the same hint twice, a summary with a
// deadline, and transcript lines with different kinds of speaker. A change here shifts the
// expected values in recapContent.
MeetingRecord meeting(std::optional<double> seconds = 1800) {
    MeetingRecord r;
    r.id = QStringLiteral("0F2C6A9E-4B1D-4C39-9E0B-2A7F1D3C5B88");
    r.title = QStringLiteral("Pricing review");
    r.app = QStringLiteral("zoom");
    r.startedAt = start;
    if (seconds)
        r.endedAt = start.addMSecs(qint64(*seconds * 1000));
    r.attendees = {QStringLiteral("Ann (ann@team.test)"), QStringLiteral("bo@team.test")};
    Hint h;
    h.term = QStringLiteral("ARR");
    h.explanation = QStringLiteral("Annual recurring revenue");
    r.hints = {h, h};
    r.summary = MeetingSummary{QStringLiteral("We agreed on tiers."), {QStringLiteral("Three tiers")},
                               {QStringLiteral("Ann: send the deck")}, {QStringLiteral("Pricing")},
                               std::vector<Deadline>{Deadline{QStringLiteral("deck"), QStringLiteral("2026-03-09"), {}, {}}}};
    // The four lines are a speaker called You, a line with only the last argument set, a line with
    // no text or speaker at all, and a speaker with another label. recapContent expects a
    // different treatment of these.
    r.transcript = std::vector<MeetingRecord::Line>{
        MeetingRecord::Line::of(1.5, QStringLiteral("Hello"), QStringLiteral("You"), std::nullopt),
        MeetingRecord::Line::of(3, QStringLiteral("Hi"), std::nullopt, QStringLiteral("Ann")),
        MeetingRecord::Line::of(4, QString(), std::nullopt, std::nullopt),
        MeetingRecord::Line::of(5, QStringLiteral("Yes"), QStringLiteral("Bo"), std::nullopt),
    };
    return r;
}

// What an operation made of the reply: its JSON, or the failure's text.
template <typename T> QString outcome(QCoro::Task<T> task, const std::function<QJsonValue(const T &)> &shown) {
    try {
        // QJsonDocument takes an array or object at the top, so the value is wrapped in an array:
        // no value reads "[null]" and a count of 0 reads "[0]".
        return QString::fromUtf8(QJsonDocument(QJsonArray{shown(doduvadiv::waitFor(std::move(task)))}).toJson(QJsonDocument::Compact));
    } catch (const std::exception &e) {
        return QStringLiteral("error ") + AccountClient::message(e);
    }
}

// Qt Test runs a slot once for each row that the slot of the same name plus _data adds, so the two
// must be renamed together. QTEST compares a value with the named column of the current row.
class TestShares : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recapMinutes_data() {
        QTest::addColumn<QVariant>("seconds"); // null: no end
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("89 s") << QVariant(89.0) << qint64(1);
        // Minutes are rounded, not cut: 89 s is 1.48 minutes and gives 1, while 90 s is 1.5 and
        // gives 2.
        QTest::newRow("90 s") << QVariant(90.0) << qint64(2);
        QTest::newRow("29 s") << QVariant(29.0) << qint64(0);
        QTest::newRow("30 s") << QVariant(30.0) << qint64(1);
        // -150 s is -2.5 minutes. The half rounds away from zero to -3, and the negative length is
        // not raised to 0.
        QTest::newRow("ends before it starts") << QVariant(-150.0) << qint64(-3);
        QTest::newRow("no end: up to now") << QVariant() << qint64(45);
    }
    void recapMinutes() {
        QFETCH(QVariant, seconds);
        const MeetingRecord r = meeting(seconds.isNull() ? std::nullopt : std::optional<double>(seconds.toDouble()));
        // The last argument is the present moment as the recap sees it. It is 45 minutes after the
        // start, and it counts only in the row without an end; the other rows must ignore it.
        QTEST(*Shares::Recap::of(r, false, "Me", start.addSecs(45 * 60)).minutes, "minutes");
    }

    void recapContent() {
        const MeetingRecord r = meeting();
        const Shares::Recap without = Shares::Recap::of(r, false, "Mia", start);
        QVERIFY(without.transcript.empty());
        QCOMPARE(without.startedAt, "2026-03-02T09:15:07Z");
        // startedAt is kept as text, and startDate parses that text again.
        QCOMPARE(without.startDate(), start);
        QCOMPARE(without.terms.size(), size_t(2)); // every hint, repeats too
        QCOMPARE(without.actionItems, QStringList{"Ann: send the deck"});
        const QJsonObject json = without.toJson();
        // The fixture's summary does hold a deadline, so it is the recap that leaves it out.
        QVERIFY(!json.contains("deadlines"));
        QCOMPARE(json.value("transcript").toArray().size(), 0);
        QCOMPARE(json.value("attendees").toArray().size(), 2);

        const Shares::Recap with = Shares::Recap::of(r, true, "Mia", start);
        QStringList speakers;
        for (const auto &line : with.transcript)
            speakers << line.speaker;
        // You becomes the name passed to Recap::of, and a name given only as the last argument is
        // marked as probable. The line labelled Bo gets an empty speaker, just like the line
        // without any label.
        QCOMPARE(speakers, QStringList({"Mia", "Ann (probably)", "", ""}));
        QCOMPARE(with.transcript[0].time, 1.5);
        // The line with empty text is kept, so the transcript's positions match the record's.
        QCOMPARE(with.transcript[2].text, QString());
        // A field that takes part in the comparison must be both written by toJson and read by
        // fromJson, or this fails.
        QCOMPARE(Shares::Recap::fromJson(with.toJson()), with);

        MeetingRecord bare = meeting();
        // A meeting without a summary still makes a recap, with empty text and empty lists.
        bare.summary.reset();
        const Shares::Recap plain = Shares::Recap::of(bare, false, "Mia", start);
        QCOMPARE(plain.summary, QString());
        QVERIFY(plain.keyPoints.isEmpty() && plain.actionItems.isEmpty() && plain.topics.isEmpty());
    }

    void startDates_data() {
        QTest::addColumn<QString>("startedAt");
        QTest::addColumn<bool>("parses");
        QTest::newRow("whole seconds Z") << "2026-03-02T09:15:07Z" << true;
        QTest::newRow("fraction") << "2026-03-02T09:15:07.250Z" << false;
        QTest::newRow("no zone") << "2026-03-02T09:15:07" << false;
        // 10:15:07+01:00 is the same moment as 09:15:07Z, yet it gives no date: the form of the
        // text decides, not whether it is a valid time.
        QTest::newRow("offset") << "2026-03-02T10:15:07+01:00" << false;
    }
    void startDates() {
        QFETCH(QString, startedAt);
        Shares::Listed listed;
        listed.startedAt = startedAt;
        QTEST(listed.startDate().has_value(), "parses");
    }

    // Save, list, mine and get against the server, and the body of a save.
    void roundTrip() {
        FakeAccountServer server;
        const Shares::Recap recap = Shares::Recap::of(meeting(), true, "Mia", start);
        // The workspace holds a slash, a question mark and a hash, which would break up an address
        // if they went out unescaped.
        const auto saved = doduvadiv::waitFor(
            Shares::save(recap, meeting().id, QStringLiteral("team/1?x#y"), Shares::LinkMode::New, 7, server.token()));
        const QJsonObject body = server.last().json();
        // QJsonObject gives its keys in sorted order, so this list is alphabetical and says
        // nothing about the order of sending. An added or dropped member fails it.
        QCOMPARE(body.keys(), QStringList({"link", "linkDays", "meetingId", "recap", "workspace"}));
        QCOMPARE(body.value("meetingId").toString(), meeting().id);
        QCOMPARE(body.value("link").toString(), "new");
        QCOMPARE(body.value("linkDays").toInt(), 7);
        QVERIFY(body.value("recap").isObject());
        // QVERIFY leaves the test when it fails, so the optionals read further down are known to
        // be set.
        QVERIFY(saved && saved->hasLink && saved->linkURL && saved->linkExpires);
        QCOMPARE(saved->workspace, "team/1?x#y");

        const auto mine = doduvadiv::waitFor(Shares::mine(server.token()));
        QCOMPARE(mine.size(), size_t(1));
        QCOMPARE(mine[0].id, saved->id);
        QCOMPARE(mine[0].meetingId, meeting().id);
        QVERIFY(mine[0].withTranscript);
        // linkExpires counts milliseconds since 1970, and linkExpiry turns that into a date.
        QCOMPARE(mine[0].linkExpiry()->toMSecsSinceEpoch(), qint64(*saved->linkExpires));

        const auto listed = doduvadiv::waitFor(Shares::list(QStringLiteral("team/1?x#y"), server.token()));
        // FullyDecoded undoes the percent escapes, so the comparison is with the workspace as it
        // was passed in.
        QCOMPARE(server.last().query.queryItemValue("workspace", QUrl::FullyDecoded), "team/1?x#y");
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(listed[0].owner.email, "me@team.test");
        QVERIFY(listed[0].mine);
        QCOMPARE(listed[0].startDate(), start);
        // team/1 is only the beginning of the stored workspace. An empty list shows that the name
        // is compared whole and was not cut at the question mark.
        QVERIFY(doduvadiv::waitFor(Shares::list(QStringLiteral("team/1"), server.token())).empty());

        const Shares::Full full = doduvadiv::waitFor(Shares::get(saved->id, server.token()));
        QCOMPARE(full.recap, recap);

        // Link only: the workspace key is sent as null.
        doduvadiv::waitFor(Shares::save(recap, meeting().id, std::nullopt, Shares::LinkMode::Off, 0, server.token()));
        QVERIFY(server.last().json().contains("workspace"));
        QVERIFY(server.last().json().value("workspace").isNull());
    }

    // Identifiers that hold path and query characters stay one identifier.
    void awkwardIdentifiers_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("slash") << "a/b";
        QTest::newRow("climb") << "../x";
        QTest::newRow("query") << "a?b";
        QTest::newRow("fragment") << "a#b";
        // The percent sign needs escaping itself: sent as it stands, %2F would be decoded to a
        // slash at the other end.
        QTest::newRow("encoded slash") << "%2F";
        // In the query an unescaped ampersand would end the value at a+b and start another item,
        // c=d.
        QTest::newRow("plus and ampersand") << "a+b&c=d";
    }
    void awkwardIdentifiers() {
        QFETCH(QString, id);
        FakeAccountServer server;
        // The share is put straight into the fake, with the awkward text as both its id and its
        // workspace. One row thus tests it in the path, through get, and in the query, through
        // list.
        server.shares.append({id, server.me, "M", QJsonValue(id), Shares::Recap::of(meeting(), false, "Me", start).toJson(),
                              false, {}, {}, {}, {}});
        QCOMPARE(doduvadiv::waitFor(Shares::get(id, server.token())).id, id);
        // Two segments are expected. An unescaped a/b would arrive as three.
        QCOMPARE(server.last().segments, QStringList({"shares", id}));
        const auto listed = doduvadiv::waitFor(Shares::list(id, server.token()));
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(server.last().segments, QStringList{"shares"});
    }

    void replies_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        const QString bad = "error The data couldn't be read because it isn't in the correct format.";
        // This row and the next two are successes without a result: save gives back nothing, and
        // no error is raised.
        QTest::newRow("save: empty") << QByteArray("POST") << "shares" << QByteArray() << 200 << "[null]";
        QTest::newRow("save: null") << QByteArray("POST") << "shares" << QByteArray("null") << 200 << "[null]";
        QTest::newRow("save: 204") << QByteArray("POST") << "shares" << QByteArray() << 204 << "[null]";
        QTest::newRow("save: rules") << QByteArray("POST") << "shares"
                                     << QByteArray(R"({"id":"s1","hasLink":false,"memberRules":[{"id":"r1","trigger":"recap_shared","action":"slack_post"}]})")
                                     << 200 << "[\"s1 rules 1\"]";
        // A body that is there must be complete. The message names the record and the field that
        // failed.
        QTest::newRow("save: hasLink missing") << QByteArray("POST") << "shares" << QByteArray(R"({"id":"s1"})") << 200
                                               << "error Saved: hasLink is missing";
        QTest::newRow("save: refused") << QByteArray("POST") << "shares"
                                       << QByteArray(R"({"error":{"message":"Sharing is off for this team"}})") << 403
                                       << "error Sharing is off for this team";
        QTest::newRow("mine: empty") << QByteArray("GET") << "shares/mine" << QByteArray(R"({"shares":[]})") << 200 << "[0]";
        QTest::newRow("mine: no shares key") << QByteArray("GET") << "shares/mine" << QByteArray("{}") << 200
                                             << "error Shares: shares is missing";
        // With no message to take from the body, the text falls back to the status code.
        QTest::newRow("mine: HTML 500") << QByteArray("GET") << "shares/mine" << QByteArray("<html>oops</html>") << 500
                                        << "error Doduvadiv's server answered 500.";
        QTest::newRow("mine: not JSON") << QByteArray("GET") << "shares/mine" << QByteArray("<html>ok</html>") << 200 << bad;
        // The byte 0xff can't occur in UTF-8. The whole reply is refused instead of the byte being
        // replaced.
        QTest::newRow("mine: invalid UTF-8") << QByteArray("GET") << "shares/mine" << QByteArray("{\"shares\":[\"\xff\"]}")
                                             << 200 << bad;
        QTest::newRow("mine: linkExpires as text")
            << QByteArray("GET") << "shares/mine"
            << QByteArray(R"({"shares":[{"id":"s","meetingId":"m","withTranscript":false,"hasLink":true,"linkExpires":"soon"}]})")
            << 200 << "error Mine: linkExpires is not a number";
        // 86400000 ms is 24 x 60 x 60 x 1000, one day after the start of 1970, which replies()
        // checks as a date. The null workspace and the unknown key must not fail the record.
        QTest::newRow("mine: unknown keys, null optionals")
            << QByteArray("GET") << "shares/mine"
            << QByteArray(R"({"shares":[{"id":"s","meetingId":"m","workspace":null,"withTranscript":false,"hasLink":true,"linkExpires":86400000,"extra":[1]}]})")
            << 200 << "[1]";
    }
    void replies() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        FakeAccountServer server;
        // The content type says JSON in the HTML rows too, so the client has to find out from the
        // status and the body.
        server.script(method, path, ScriptedResponse::text(reply, status, "application/json"));
        QString result;
        if (method == "POST") {
            result = outcome<std::optional<Shares::Saved>>(
                Shares::save(Shares::Recap::of(meeting(), false, "Me", start), "M", "w", Shares::LinkMode::Keep, 30, server.token()),
                [](const std::optional<Shares::Saved> &s) {
                    return s ? QJsonValue(s->id + QStringLiteral(" rules %1").arg(s->memberRules ? s->memberRules->size() : 0))
                             : QJsonValue();
                });
        } else {
            // Filled from inside the callback and checked after it, because outcome returns only
            // text and QCOMPARE can't be used in a lambda that returns a value.
            std::optional<QDateTime> expiry;
            result = outcome<std::vector<Shares::Mine>>(Shares::mine(server.token()), [&expiry](const std::vector<Shares::Mine> &m) {
                if (m.size() == 1)
                    expiry = m[0].linkExpiry();
                return QJsonValue(qint64(m.size()));
            });
            if (expiry) // one day's worth of milliseconds
                QCOMPARE(*expiry, QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
        }
        QTEST(result, "expected");
    }

    void getFailures() {
        FakeAccountServer server;
        QCOMPARE(outcome<Shares::Full>(Shares::get("nope", server.token()), [](const Shares::Full &f) { return QJsonValue(f.id); }),
                 "error No such shared recap");
        // A null owner counts as missing, since the field is required. The error names the owner
        // although the recap is empty as well.
        server.script("GET", "shares/x", ScriptedResponse::json(R"({"id":"x","owner":null,"recap":{}})"));
        QCOMPARE(outcome<Shares::Full>(Shares::get("x", server.token()), [](const Shares::Full &f) { return QJsonValue(f.id); }),
                 "error Full: owner is missing");
        QCOMPARE(outcome<Shares::Full>(Shares::get("x", "wrong token"), [](const Shares::Full &f) { return QJsonValue(f.id); }),
                 "error Sign in again");
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestShares)
} // namespace tst_shares

#include "tst_shares.moc"
