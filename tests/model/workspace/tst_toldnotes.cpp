// Told notes: "told.json" read as it is, built once from earlier
// conversations when missing, and grown by the lines worth keeping.
#include "support/TestMain.h"
#include "model/workspace/ToldNotes.h"

#include "base/JSON.h"
#include "records/JSONListStore.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace {
const QDateTime day(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);

ChatLine line(ChatLine::Role role, const QString &text, int minute) {
    return ChatLine(JSON::newUUID(), role, text, day.addSecs(60 * minute), std::nullopt);
}
} // namespace

class TestToldNotes : public QObject {
    Q_OBJECT

    // The Ask chat as the first load reads it: the conversations, and how often they were read.
    struct Chats : ToldNotes::Conversations {
        std::vector<std::vector<ChatLine>> chats;
        mutable int asked = 0;
        std::vector<std::vector<ChatLine>> conversations() const override {
            ++asked;
            return chats;
        }
    };

    struct Rig {
        test::TestEnv env;
        bool made = QDir().mkpath(env.root());
        std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
        Chats conversations;
        std::vector<std::vector<ChatLine>> &chats = conversations.chats;
        int &asked = conversations.asked;
        ToldNotes told{env.path("told.json"), &conversations, log};
        QString logText() const {
            QFile file(log->path());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
    };

private Q_SLOTS:
    // Without the file: notes from the current and saved conversations,
    // saved (also when none) so the next start reads the file instead.
    void firstLoadBuildsFromConversations_data() {
        QTest::addColumn<bool>("withFact");
        QTest::newRow("a stated fact") << true;
        QTest::newRow("nothing worth keeping") << false;
    }
    void firstLoadBuildsFromConversations() {
        QFETCH(bool, withFact);
        Rig rig;
        const ChatLine question = line(ChatLine::Role::User, "What is new?", 0);
        const ChatLine fact = line(ChatLine::Role::User, "Dana runs sales at Acme.", 1);
        rig.chats = {{line(ChatLine::Role::Assistant, "Acme renews in March.", 0)},
                     withFact ? std::vector<ChatLine>{question, fact} : std::vector<ChatLine>{question}};
        rig.told.load();
        QCOMPARE(rig.told.notes().size(), size_t(withFact ? 1 : 0));
        // Written when asked (after the first window's first frame), once.
        QVERIFY(!QFile::exists(rig.env.path("told.json")));
        rig.told.saveBuilt();
        QCOMPARE(JSONListStore<ToldNote>::onFile(rig.env.path("told.json")).load(), rig.told.notes());
        if (withFact)
            QTRY_VERIFY(rig.logText().contains("told: kept 1 notes from earlier conversations"));
        if (withFact)
            QCOMPARE(rig.told.notes()[0], (ToldNote{fact.id, question.id, fact.text, fact.date}));

        // Later loads take the file, even an empty one, and never the chats again.
        rig.chats.push_back({line(ChatLine::Role::User, "Omar leads the pilot.", 5)});
        rig.told.load();
        QCOMPARE(rig.asked, 1);
        QCOMPARE(rig.told.notes().size(), size_t(withFact ? 1 : 0));
    }

    // Built notes are never saved over a file that appeared since the load
    // (a sync brought the other computer's), nor saved twice.
    void builtNotesKeepAFileThatAppeared() {
        Rig rig;
        rig.chats = {{line(ChatLine::Role::User, "Dana runs sales at Acme.", 1)}};
        rig.told.load();
        QCOMPARE(rig.told.notes().size(), size_t(1));
        rig.env.writeFile("told.json", "[]");
        rig.told.saveBuilt();
        QCOMPARE(rig.env.readFile("told.json"), QByteArray("[]"));
        QVERIFY(QFile::remove(rig.env.path("told.json")));
        rig.told.saveBuilt();
        QVERIFY(!QFile::exists(rig.env.path("told.json")));
    }

    // A broken file loads as no notes (and is kept aside by the store).
    void unreadableFileLoadsEmpty() {
        Rig rig;
        rig.env.writeFile("told.json", "\x01\x02 not json");
        rig.told.load();
        QVERIFY(rig.told.notes().empty());
        QCOMPARE(rig.asked, 0);
    }

    // A kept line is saved and logged; a plain question is not; the same
    // line twice stays one note but is logged again.
    void keep() {
        Rig rig;
        rig.told.load();
        QSignalSpy changed(&rig.told, &ToldNotes::notesChanged);
        const QString conversation = JSON::newUUID();
        rig.told.keep(line(ChatLine::Role::User, "What is new?", 0), conversation);
        QVERIFY(rig.told.notes().empty());
        QCOMPARE(changed.size(), 0);
        const ChatLine fact = line(ChatLine::Role::User, "Dana runs sales at Acme.", 1);
        rig.told.keep(fact, conversation);
        rig.told.keep(fact, conversation);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(rig.told.notes().size(), size_t(1));
        QCOMPARE(JSONListStore<ToldNote>::onFile(rig.env.path("told.json")).load(), rig.told.notes());
        QTRY_COMPARE(rig.logText().count("told: kept a note (24 chars)"), 2);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestToldNotes)
#include "tst_toldnotes.moc"
