// Chat lines and their attachments as meeting files hold them, and the agent's
// progress on a suggested answer.
#include "support/TestMain.h"
#include "records/AgentProgress.h"
#include "records/ChatLine.h"
#include "base/Error.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;

namespace {
// Text that does not parse gives an empty object without an error, so a slip in a literal here
// would look like a missing key in the test.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
} // namespace

class TestChatLine : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    // The four keys here are all a chat line needs. Comparing the written object with the whole
    // input also shows that unset optionals leave no key behind.
    void chatLineMinimalRoundTrip() {
        const auto o = obj(R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"assistant","text":"hi","date":"2026-01-02T03:04:05Z"})");
        ChatLine l = ChatLine::fromJson(o);
        QVERIFY(!l.attachments && !l.remembered && !l.connect && !l.taskUpdated && !l.canvasID && !l.rating);
        QCOMPARE(l.toJson(), o);
        ChatLine rated = l;
        rated.rating = ChatLine::Rating::Up;
        // Equality must take the rating into account. If it did not, the comparison after the
        // round trip would pass even when the rating got lost.
        QVERIFY(!(rated == l));
        QCOMPARE(ChatLine::fromJson(rated.toJson()), rated);
    }

    // Each row has one fault in an otherwise valid line, so the message can only be about that
    // fault. The messages are compared word for word, and a change of wording in the decoder has
    // to be made here too.
    void chatLineRejects_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unknown role") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"system","text":"","date":"2026-01-02T03:04:05Z"})"
                                      << "ChatLine: role is not a known role";
        QTest::newRow("no date") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":""})"
                                 << "ChatLine: date is missing";
        QTest::newRow("bad id") << R"({"id":"abc","role":"user","text":"","date":"2026-01-02T03:04:05Z"})"
                                << "ChatLine: id is not a UUID";
        QTest::newRow("bad canvas id") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":"","date":"2026-01-02T03:04:05Z","canvasID":"x"})"
                                       << "ChatLine: canvasID is not a UUID";
        QTest::newRow("bad rating") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":"","date":"2026-01-02T03:04:05Z","rating":"meh"})"
                                    << "ChatLine: rating is not a known rating";
        // A fault inside an attachment is reported under ChatAttachment, not ChatLine, so the
        // inner error must come through the outer decoder unchanged.
        QTest::newRow("attachment without text") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":"","date":"2026-01-02T03:04:05Z",
            "attachments":[{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"a","kind":"text","path":"/x","status":"ready"}]})"
                                                 << "ChatAttachment: text is missing";
        QTest::newRow("attachment of unknown kind") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":"","date":"2026-01-02T03:04:05Z",
            "attachments":[{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"a","kind":"movie","path":"/x","text":"","status":"ready"}]})"
                                                    << "ChatAttachment: kind is not a known kind";
    }
    void chatLineRejects() {
        QFETCH(QString, json);
        QFETCH(QString, problem);
        try {
            // The temporary byte array lives until the end of this statement, so the pointer stays
            // valid while obj parses it. The next line is reached only when nothing was thrown.
            ChatLine::fromJson(obj(json.toUtf8().constData()));
            QFAIL("decoded");
        } catch (const DecodeError &e) {
            QCOMPARE(e.description(), problem);
        }
    }

    // Ids are brought to upper case on reading, both the line's own and the canvas id. Ids that
    // differ only in case can then be compared as plain strings.
    void lowerCaseIdentifiersAreUpperCased() {
        const ChatLine l = ChatLine::fromJson(obj(
            R"({"id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","role":"user","text":"","date":"2026-01-02T03:04:05Z","canvasID":"aaaaaaaa-4b5a-6978-8796-a5b4c3d2e1f0"})"));
        QCOMPARE(l.id, QString("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
        QCOMPARE(l.canvasID, std::optional<QString>("AAAAAAAA-4B5A-6978-8796-A5B4C3D2E1F0"));
    }

    // The status here is "failed" and yet there is no error text: the key stays optional whatever
    // the status.
    void attachmentWithoutErrorDecodes() {
        auto a = ChatAttachment::fromJson(obj(R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"a.txt","kind":"video","path":"/x","text":"t","status":"failed"})"));
        QVERIFY(!a.error);
        QCOMPARE(a.kind, ChatAttachment::Kind::Video);
        QCOMPARE(ChatAttachment::fromJson(a.toJson()), a);
    }

    // Paths read back from chat files reach a file only inside the data root.
    void attachmentLocalFile_data() {
        // An "@" stands for the root, which is known only when the test itself runs. Paths without
        // it are passed on as they are, relative to the root.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // relative to the root; empty: refused
        QTest::newRow("inside") << "attachments/a.txt" << "attachments/a.txt";
        QTest::newRow("absolute inside") << "@/attachments/a.txt" << "attachments/a.txt";
        // From the root this path leads to outside.txt beside it. That file exists, so the refusal
        // is due to where it lies and not to a missing file.
        QTest::newRow("climbs out") << "attachments/../../outside.txt" << "";
        QTest::newRow("symlink out") << "attachments/link.txt" << "";
        QTest::newRow("symlink in") << "attachments/inner-link.txt" << "attachments/a.txt";
        // This becomes "root-other/b.txt" next to "root". A check that only compared the start of
        // the path would let it in, so the match must end at a folder boundary.
        QTest::newRow("neighbour with the root's name as prefix") << "@-other/b.txt" << "";
        QTest::newRow("missing") << "attachments/none.txt" << "";
        QTest::newRow("the root itself") << "@" << "";
        QTest::newRow("empty") << "" << "";
    }
    // This runs once per row while env lives on, so from the second row the folders, files and
    // links are already there. Making the folders again does no harm, the files are emptied again,
    // and a link that exists is left in place.
    void attachmentLocalFile() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QString root = QDir(env.tempDir()).filePath("root");
        QDir().mkpath(root + "/attachments");
        QDir().mkpath(root + "-other");
        // Opening for writing creates the file, and the QFile closes it when it goes out of scope.
        for (const QString &f : {root + "/attachments/a.txt", env.tempDir() + "/outside.txt", root + "-other/b.txt"}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFile::link(env.tempDir() + "/outside.txt", root + "/attachments/link.txt");
        QFile::link(root + "/attachments/a.txt", root + "/attachments/inner-link.txt");
        ChatAttachment a;
        a.path = QString(path).replace("@", root);
        const std::optional<QString> file = a.localFile(root);
        // The expected path is made canonical because the result has its links resolved: for
        // inner-link.txt it is the path of a.txt.
        if (expected.isEmpty())
            QVERIFY2(!file, qPrintable(file.value_or(QString())));
        else
            QCOMPARE(file.value_or(QString()), QFileInfo(root + "/" + expected).canonicalFilePath());
    }

    // The first bad object lacks sources. The second has all three keys but gives step as the
    // string "1", which must not be turned into a number.
    void agentProgressNeedsAllKeys() {
        AgentProgress p{2, 4, {"Slack"}};
        QCOMPARE(AgentProgress::fromJson(p.toJson()), p);
        QVERIFY_THROWS_EXCEPTION(DecodeError, AgentProgress::fromJson(obj(R"({"step":1,"maxSteps":4})")));
        QVERIFY_THROWS_EXCEPTION(DecodeError, AgentProgress::fromJson(obj(R"({"step":"1","maxSteps":4,"sources":[]})")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestChatLine)
#include "tst_chatline.moc"
