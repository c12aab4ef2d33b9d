// Chat lines and their attachments as meeting files hold them, and the agent's
// progress on a suggested answer.
#include "records/AgentProgress.h"
#include "records/ChatLine.h"
#include "base/Error.h"
#include "support/TestEnv.h"

#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;

namespace {
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
} // namespace

class TestChatLine : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    void chatLineMinimalRoundTrip() {
        const auto o = obj(R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"assistant","text":"hi","date":"2026-01-02T03:04:05Z"})");
        ChatLine l = ChatLine::fromJson(o);
        QVERIFY(!l.attachments && !l.remembered && !l.connect && !l.taskUpdated && !l.canvasID && !l.rating);
        QCOMPARE(l.toJson(), o);
        ChatLine rated = l;
        rated.rating = ChatLine::Rating::Up;
        QVERIFY(!(rated == l));
        QCOMPARE(ChatLine::fromJson(rated.toJson()), rated);
    }

    void chatLineRejects_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("unknown role") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"system","text":"","date":"2026-01-02T03:04:05Z"})";
        QTest::newRow("no date") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":""})";
        QTest::newRow("bad id") << R"({"id":"abc","role":"user","text":"","date":"2026-01-02T03:04:05Z"})";
        QTest::newRow("bad rating") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":"","date":"2026-01-02T03:04:05Z","rating":"meh"})";
        QTest::newRow("attachment without text") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":"","date":"2026-01-02T03:04:05Z",
            "attachments":[{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"a","kind":"text","path":"/x","status":"ready"}]})";
    }
    void chatLineRejects() {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(DecodeError, ChatLine::fromJson(obj(json.toUtf8().constData())));
    }

    void attachmentWithoutErrorDecodes() {
        auto a = ChatAttachment::fromJson(obj(R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"a.txt","kind":"video","path":"/x","text":"t","status":"failed"})"));
        QVERIFY(!a.error);
        QCOMPARE(a.kind, ChatAttachment::Kind::Video);
        QCOMPARE(ChatAttachment::fromJson(a.toJson()), a);
    }

    void agentProgressNeedsAllKeys() {
        AgentProgress p{2, 4, {"Slack"}};
        QCOMPARE(AgentProgress::fromJson(p.toJson()), p);
        QVERIFY_THROWS_EXCEPTION(DecodeError, AgentProgress::fromJson(obj(R"({"step":1,"maxSteps":4})")));
        QVERIFY_THROWS_EXCEPTION(DecodeError, AgentProgress::fromJson(obj(R"({"step":"1","maxSteps":4,"sources":[]})")));
    }
};

QTEST_GUILESS_MAIN(TestChatLine)
#include "tst_chatline.moc"
