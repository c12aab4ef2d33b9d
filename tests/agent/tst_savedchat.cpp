// Filed Ask conversations and their file "chat-history.json": what a record
// needs, what makes the whole file load as none, and how it is written.
#include "support/TestMain.h"
#include "agent/SavedChat.h"

#include "base/JSON.h"
#include "records/JSONListStore.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QTest>

using namespace doduvadiv;

namespace {
// Both ids are in upper case, the form in which ids are expected back; a lower-case scope is given
// below and compared with this one.
const QString kFirstID = QStringLiteral("6F0E2C1A-5B7D-4C2E-9A41-0D3B8E7F1C22");
const QString kScope = QStringLiteral("1B2C3D4E-5F60-4A7B-8C9D-0E1F2A3B4C5D");

QJsonObject chatLine(const QString &id, const QString &role, const QString &text) {
    return QJsonObject{{"id", id}, {"role", role}, {"text", text}, {"date", "2026-03-04T09:30:15Z"}};
}
// The first line shares the record's id, just as SavedChat::of gives a filed chat the id of its
// first user line.
QJsonObject record(const QString &id, const QString &title) {
    return QJsonObject{{"id", id},
                       {"title", title},
                       {"date", "2026-03-04T09:31:00Z"},
                       {"lines", QJsonArray{chatLine(id, "user", title),
                                            chatLine(JSON::newUUID(), "assistant", "In May.")}}};
}
// An undefined value removes the key, while null is stored as JSON null, so a missing scope and a
// null one can be tested apart. The object is passed by value, so the caller's record stays whole
// for the next case.
QJsonObject changed(QJsonObject o, const QString &key, const QJsonValue &value) {
    if (value.isUndefined())
        o.remove(key);
    else
        o.insert(key, value);
    return o;
}
// File contents and how many chats load from them (kept out of the class for moc).
struct FileCase {
    const char *name;
    QJsonArray records;
    int loaded;
    std::optional<QString> scope; // of the first loaded record
};
std::vector<FileCase> fileCases() {
    const QJsonObject ok = record(kFirstID, QStringLiteral("When is the launch?"));
    const QJsonObject other = record(JSON::newUUID(), QStringLiteral("Who owns billing?"));
    // Where one record is broken the count is 0, not 1, even with a good record beside it. The
    // broken one stands first in some cases and last in others, so records read before the fault
    // must be dropped as well.
    return {
        {"no scope", {ok}, 1, std::nullopt},
        {"scope null", {changed(ok, "scope", QJsonValue::Null)}, 1, std::nullopt},
        {"scope in lower case", {changed(ok, "scope", kScope.toLower())}, 1, kScope},
        {"other keys ignored", {changed(ok, "pinned", true), other}, 2, std::nullopt},
        {"a record without title", {other, changed(ok, "title", QJsonValue::Undefined)}, 0, std::nullopt},
        {"a record without lines", {changed(ok, "lines", QJsonValue::Undefined), other}, 0, std::nullopt},
        {"a date that is not ISO-8601", {other, changed(ok, "date", "March 4")}, 0, std::nullopt},
        {"an id that is not a UUID", {changed(ok, "id", "chat-1")}, 0, std::nullopt},
        {"a scope that is not a UUID", {changed(ok, "scope", "meeting-1")}, 0, std::nullopt},
    };
}
} // namespace

class TestSavedChat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileLoadsWholeOrNotAtAll_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<std::optional<QString>>("scope");
        for (const FileCase &c : fileCases())
            QTest::newRow(c.name) << QJsonDocument(c.records).toJson() << c.loaded << c.scope;
        // Text that can't be parsed gives an empty list, just like a file with a broken record.
        QTest::newRow("not JSON") << QByteArray("[{") << 0 << std::optional<QString>();
    }
    void fileLoadsWholeOrNotAtAll() {
        QFETCH(QByteArray, content);
        QFETCH(int, loaded);
        QFETCH(std::optional<QString>, scope);
        // The environment comes first, since both the file and the path handed to the store belong
        // to it.
        test::TestEnv env;
        env.writeFile(SavedChat::fileName, content);
        const std::vector<SavedChat> chats = JSONListStore<SavedChat>::onFile(env.path(SavedChat::fileName)).load();
        QCOMPARE(int(chats.size()), loaded);
        // For the cases that load nothing the count was the whole check; the lines below index the
        // first chat and need at least one.
        if (loaded == 0)
            return;
        QCOMPARE(chats[0].id, kFirstID);
        QCOMPARE(chats[0].scope, scope);
        QCOMPARE(chats[0].lines.size(), size_t(2));
    }

    // Written with whole-second dates and no "scope" key
    // when there is none; the whole first question is the title.
    void writtenAsTheFileWants() {
        // 3001 characters, long enough that any shortening of the title would show.
        const QString question = QString(3000, QLatin1Char('q')) + QStringLiteral("?");
        // The 640 milliseconds are there to be lost: the last line is a minute later, at
        // 09:31:15.640, and the file has 09:31:15Z.
        const QDateTime at(QDate(2026, 3, 4), QTime(9, 30, 15, 640), Qt::UTC);
        const std::vector<ChatLine> chat = {
            ChatLine(JSON::newUUID(), ChatLine::Role::Assistant, QStringLiteral("Hello"), at, std::nullopt),
            ChatLine(kFirstID, ChatLine::Role::User, question, at, std::nullopt),
            ChatLine(JSON::newUUID(), ChatLine::Role::Assistant, QStringLiteral("In May."), at.addSecs(60), std::nullopt)};
        // Id and title come from the first user line, here the second of the three, and the date
        // from the last line. The greeting before the question is still kept, as the three lines
        // read back show.
        const std::optional<SavedChat> unscoped = SavedChat::of(chat, std::nullopt);
        QVERIFY(unscoped);
        QCOMPARE(unscoped->title, question);
        QJsonObject o = unscoped->toJson();
        QVERIFY(!o.contains(QStringLiteral("scope")));
        QCOMPARE(o[QStringLiteral("date")].toString(), QStringLiteral("2026-03-04T09:31:15Z"));
        QCOMPARE(o[QStringLiteral("id")].toString(), kFirstID);
        const SavedChat back = SavedChat::fromJson(o);
        QCOMPARE(back.title, question);
        QCOMPARE(back.date, QDateTime(QDate(2026, 3, 4), QTime(9, 31, 15), Qt::UTC));
        QCOMPARE(back.lines.size(), size_t(3));

        // Given in lower case and read back in upper case. The check covers writing and reading
        // together and doesn't say which of the two changes the case.
        o = SavedChat::of(chat, kScope.toLower())->toJson();
        QCOMPARE(SavedChat::fromJson(o).scope, std::optional<QString>(kScope));
        QVERIFY(!SavedChat::of({chat[0], chat[2]}, std::nullopt)); // no user line: nothing to file
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSavedChat)
#include "tst_savedchat.moc"
