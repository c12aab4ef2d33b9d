// "doduvadiv --mcp" on real data folders: the default loaders, damaged files,
// data saved while the server runs, and the workspace it keeps serving.
#include "support/TestMain.h"
#include "McpTestSupport.h"

#include "base/AppPaths.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "records/ArchiveItem.h"
#include "records/JSONListStore.h"
#include "records/MeetingRecord.h"
#include "records/MeetingStore.h"
#include "support/Fifo.h"

#include <QDirIterator>
#include <QtTest>

#include <sys/stat.h>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

// Checks what "doduvadiv --mcp" answers from data folders that are healthy, damaged, missing or
// changed while it runs, and that it leaves them as they were. Each test builds a private folder
// with TestEnv, starts the server as a child process and compares the text of its tool replies.
// LiveServer keeps one server open for questions asked in turn, and runMcp() sends a whole batch
// and waits for the exit. TestEnv must come first, because the child's environment is copied when
// it starts. stateUnder() and filesUnder() take the before and after pictures of the folder.
MeetingRecord meeting(const QString &title, const QDateTime &start) {
    return MeetingRecord(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(1800), {}, {},
                         {}, std::nullopt, std::nullopt);
}

// A running server that is asked one thing at a time.
class LiveServer {
public:
    LiveServer() {
        m_process.setProcessEnvironment(mcpEnvironment());
        m_process.start(appProgram(), {QStringLiteral("--mcp")});
        m_process.waitForStarted();
    }
    // Closing its input tells the server to end. Waiting here lets it leave by itself, since
    // QProcess kills a child that is still running when the object is destroyed.
    ~LiveServer() {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    // Sends one call and takes the next output line as its reply without comparing ids, so calls
    // must not overlap. A server that stays silent gives "(no reply)", which then shows up in the
    // failed comparison.
    QString call(const QString &tool, const QJsonObject &arguments = {}) {
        m_process.write(toolCall(++m_id, tool, arguments));
        QByteArray line;
        while (!line.endsWith('\n')) {
            // Buffered bytes are looked at first, because waitForReadyRead waits for new data and
            // could time out with the rest of the line already here. The 20 seconds apply to each
            // wait, not to the whole reply.
            if (m_process.bytesAvailable() == 0 && !m_process.waitForReadyRead(20000))
                return QStringLiteral("(no reply)");
            // May return only part of a line, so the loop goes on until the line feed has arrived.
            line += m_process.readLine();
        }
        return toolText(QJsonDocument::fromJson(line).object());
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    int m_id = 0;
};

// Every entry under `root` with its kind, size, modification time to the
// nanosecond and mode: what any write, creation or removal would change.
QStringList stateUnder(const QString &root) {
    QStringList state;
    // QDir::System is needed to list FIFOs and broken links, which the other filters leave out.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        // lstat describes a link itself rather than its target. An entry that vanished since it
        // was listed is skipped.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // The mode is printed in octal with its file type bits: a 12-byte regular file with
        // permissions 644 gives "100644 12" after its path.
        state.append(QStringLiteral("%1 %2 %3 %4.%5")
                         .arg(path.mid(root.size()))
                         .arg(st.st_mode, 0, 8)
                         .arg(qint64(st.st_size))
                         .arg(qint64(st.st_mtim.tv_sec))
                         .arg(qint64(st.st_mtim.tv_nsec)));
    }
    // QDirIterator promises no order, so two lists of the same folder are comparable only once
    // sorted.
    state.sort();
    return state;
}

// Lists names only, folders included. It notices files that were added, removed or renamed but not
// changed contents, so those need a check of their own.
QStringList filesUnder(const QString &root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(root.size()));
    files.sort();
    return files;
}

} // namespace

class TestMcpDataFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void damagedFilesServeWhatIsReadable();
    void filesThatAreNotWhatTheySeem_data();
    void filesThatAreNotWhatTheySeem();
    void seesDataSavedWhileRunning();
    void keepsServingTheWorkspaceItStartedOn();
    void writesNothingToTheDataFolder_data();
    void writesNothingToTheDataFolder();
};

void TestMcpDataFolder::damagedFilesServeWhatIsReadable() {
    TestEnv env;
    const MeetingRecord good = meeting(QStringLiteral("Good meeting"), QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC));
    MeetingStore(env.path(QStringLiteral("meetings"))).save(good);
    // This file is cut off in the middle of its JSON, while the next one is valid JSON with the
    // wrong types. Neither may hide the good meeting.
    env.writeFile(QStringLiteral("meetings/0B0E1C2D-3A4B-4C5D-8E6F-708192A3B4C5.json"), "{\"id\": \"0B0E1C2D");
    env.writeFile(QStringLiteral("meetings/1C1F2D3E-4B5C-4D6E-9F70-8192A3B4C5D6.json"), R"({"id":42,"title":[]})");
    env.writeFile(QStringLiteral("meetings/notes.txt"), "not a meeting");
    env.writeFile(QStringLiteral("tasks.json"), "[{\"title\": \"half a task\"");
    env.writeFile(QStringLiteral("profile.json"), "\xff\xfe garbage");
    env.writeFile(QStringLiteral("spaces.json"), R"({"not":"a list"})");
    ArchiveItem doc;
    doc.id = JSON::newUUID();
    doc.title = QStringLiteral("Readable doc");
    doc.markdown = QStringLiteral("# Readable");
    doc.createdAt = QDateTime(QDate(2026, 5, 5), QTime(9, 30), Qt::UTC);
    JSONListStore<ArchiveItem>(env.root(), QStringLiteral("archive.json")).save({doc});
    // Taken after the last write by the test and before the server starts, so a difference can
    // only come from the server.
    const QStringList before = filesUnder(env.root());

    LiveServer server;
    // 8:00 UTC is shown as 8:00 AM because the child runs with TZ=UTC, and the 1800 seconds from
    // meeting() become 30 min.
    QCOMPARE(server.call(QStringLiteral("list_meetings")),
             QStringLiteral("- Good meeting · May 4, 2026, 8:00 AM · 30 min · id: ") + good.id);
    QCOMPARE(server.call(QStringLiteral("list_tasks")), QStringLiteral("No tasks."));
    QCOMPARE(server.call(QStringLiteral("list_spaces")), QStringLiteral("No spaces yet."));
    QCOMPARE(server.call(QStringLiteral("get_glossary")), QStringLiteral("No terms found."));
    QCOMPARE(server.call(QStringLiteral("list_documents")),
             QStringLiteral("- Readable doc (document, May 5, 2026, 9:30 AM) id: ") + doc.id);
    QCOMPARE(server.call(QStringLiteral("get_document"), {{"id", doc.id}}), QStringLiteral("# Readable"));
    // Only the first line of the result is compared, the heading that names the meeting.
    QCOMPARE(server.call(QStringLiteral("search_meetings"), {{"query", "good"}}).section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("## Good meeting · May 4, 2026, 8:00 AM · id: ") + good.id);
    // The server has to end on the close of its input alone, with exit code 0 and nothing on
    // standard error despite the damaged files.
    server.process().closeWriteChannel();
    QVERIFY(server.process().waitForFinished(10000));
    QCOMPARE(server.process().exitCode(), 0);
    QCOMPARE(server.process().readAllStandardError(), QByteArray());
    // The server only reads: damaged files are neither moved aside nor rewritten.
    QCOMPARE(filesUnder(env.root()), before);
    QCOMPARE(env.readFile(QStringLiteral("tasks.json")), QByteArray("[{\"title\": \"half a task\""));
}

// A FIFO or a link to an endless device in place of each list the tools read:
// every tool answers at once, as for a missing file.
void TestMcpDataFolder::filesThatAreNotWhatTheySeem_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
}

void TestMcpDataFolder::filesThatAreNotWhatTheySeem() {
    QFETCH(QString, kind);
    TestEnv env;
    // The data folder has to exist first, since neither a FIFO nor a link can be made in a missing
    // folder.
    QVERIFY(QDir().mkpath(env.root()));
    for (const char *name : {"tasks.json", "archive.json", "spaces.json", "profile.json"}) {
        const QString path = env.path(QString::fromLatin1(name));
        if (kind == "fifo")
            QVERIFY(makeFifo(path));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }
    LiveServer server;
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never reaches
    // an end. A server that simply read these files would hang, and call() would return "(no
    // reply)".
    QCOMPARE(server.call(QStringLiteral("list_tasks")), QStringLiteral("No tasks."));
    QCOMPARE(server.call(QStringLiteral("list_documents")), QStringLiteral("No documents yet."));
    QCOMPARE(server.call(QStringLiteral("list_spaces")), QStringLiteral("No spaces yet."));
    QCOMPARE(server.call(QStringLiteral("get_glossary")), QStringLiteral("No terms found."));
}

void TestMcpDataFolder::seesDataSavedWhileRunning() {
    TestEnv env;
    LiveServer server;
    // Asked before anything is saved, so the second answer shows that the running server reads the
    // folder again instead of keeping its first result.
    QCOMPARE(server.call(QStringLiteral("list_meetings")), QStringLiteral("No meetings found."));
    const MeetingRecord later = meeting(QStringLiteral("Saved later"), QDateTime(QDate(2026, 6, 1), QTime(13, 0), Qt::UTC));
    QVERIFY(MeetingStore(env.path(QStringLiteral("meetings"))).save(later));
    QCOMPARE(server.call(QStringLiteral("list_meetings")),
             QStringLiteral("- Saved later · Jun 1, 2026, 1:00 PM · 30 min · id: ") + later.id);
}

void TestMcpDataFolder::keepsServingTheWorkspaceItStartedOn() {
    TestEnv env;
    // Both identifiers have the 16 hexadecimal digits of a valid workspace and differ only in the
    // last two.
    const QString a = QStringLiteral("00112233445566aa");
    const QString b = QStringLiteral("00112233445566bb");
    MeetingStore(AppPaths::workspaceDirectory(a).value() + QStringLiteral("/meetings"))
        .save(meeting(QStringLiteral("In A"), QDateTime(QDate(2026, 6, 2), QTime(9, 0), Qt::UTC)));
    MeetingStore(AppPaths::workspaceDirectory(b).value() + QStringLiteral("/meetings"))
        .save(meeting(QStringLiteral("In B"), QDateTime(QDate(2026, 6, 3), QTime(9, 0), Qt::UTC)));
    MeetingStore(AppPaths::rootDirectory() + QStringLiteral("/meetings"))
        .save(meeting(QStringLiteral("In default"), QDateTime(QDate(2026, 6, 4), QTime(9, 0), Qt::UTC)));
    Settings::setValue(QStringLiteral("activeWorkspace"), a);
    // The server is another process and sees the setting only once it has been written out, so
    // this must come before the start.
    Settings::sync();

    LiveServer server;
    QVERIFY(server.call(QStringLiteral("list_meetings")).startsWith(QStringLiteral("- In A · ")));
    Settings::setValue(QStringLiteral("activeWorkspace"), b);
    Settings::sync();
    // The setting now names B, yet the answer must still come from A: the choice is made at the
    // start and kept.
    QVERIFY(server.call(QStringLiteral("list_meetings")).startsWith(QStringLiteral("- In A · ")));

    // A new server reads the workspace that is active now; an identifier that
    // is not 16 hexadecimal digits means the default workspace.
    LiveServer second;
    QVERIFY(second.call(QStringLiteral("list_meetings")).startsWith(QStringLiteral("- In B · ")));
    // Not a valid identifier, so it must not be used as a path. The third server is expected to
    // list the default workspace's meeting.
    Settings::setValue(QStringLiteral("activeWorkspace"), QStringLiteral("../../etc"));
    Settings::sync();
    LiveServer third;
    QVERIFY(third.call(QStringLiteral("list_meetings")).startsWith(QStringLiteral("- In default · ")));
}

void TestMcpDataFolder::writesNothingToTheDataFolder_data() {
    QTest::addColumn<QString>("folder"); // what exists before the server starts
    QTest::newRow("existing data folder") << "existing";
    QTest::newRow("missing data folder") << "missing";
    QTest::newRow("missing workspace folder") << "missing workspace";
}

void TestMcpDataFolder::writesNothingToTheDataFolder() {
    QFETCH(QString, folder);
    TestEnv env;
    const MeetingRecord m = meeting(QStringLiteral("Kept"), QDateTime(QDate(2026, 6, 5), QTime(9, 0), Qt::UTC));
    ArchiveItem doc;
    doc.id = JSON::newUUID();
    doc.title = QStringLiteral("Doc");
    doc.markdown = QStringLiteral("# Doc");
    doc.createdAt = QDateTime(QDate(2026, 6, 5), QTime(10, 0), Qt::UTC);
    if (folder == "existing") {
        QVERIFY(MeetingStore(env.path(QStringLiteral("meetings"))).save(m));
        QVERIFY(JSONListStore<ArchiveItem>(env.root(), QStringLiteral("archive.json")).save({doc}));
        env.writeFile(QStringLiteral("tasks.json"), "[{\"title\": \"half a task\"");
    } else if (folder == "missing workspace") {
        QVERIFY(MeetingStore(env.path(QStringLiteral("meetings"))).save(m));
        // Only the setting names this workspace; its folder is not created. The meeting saved
        // above lies in the default workspace and must not be listed.
        Settings::setValue(QStringLiteral("activeWorkspace"), QStringLiteral("00112233445566cc"));
    }
    // Written out before the snapshot, so that a late write by the test itself cannot look like a
    // change made by the server.
    Settings::sync();
    // Covers the whole temporary folder instead of env.root(), which does not exist in the
    // "missing" row.
    const QStringList before = stateUnder(env.tempDir());

    QByteArray input;
    int id = 0;
    for (const auto &[tool, arguments] : std::vector<std::pair<QString, QJsonObject>>{
             {QStringLiteral("list_meetings"), {}},
             {QStringLiteral("get_meeting"), {{"id", m.id}, {"include_transcript", true}}},
             {QStringLiteral("search_meetings"), {{"query", "kept"}}},
             {QStringLiteral("list_tasks"), {}},
             {QStringLiteral("get_glossary"), {}},
             {QStringLiteral("list_documents"), {}},
             {QStringLiteral("get_document"), {{"id", doc.id}}},
             {QStringLiteral("list_spaces"), {}}})
        input += toolCall(++id, tool, arguments);
    // Sends the eight calls in one go, closes the input and returns once the server has ended, so
    // late writes at exit are caught too.
    const McpRun run = runMcp(input);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    // `id` has counted the calls, so eight replies are due. Calls for a meeting or document that
    // does not exist must be answered as well.
    QCOMPARE(run.replies().size(), id);
    const QString listed = toolText(run.replies().at(0));
    // An equality of two booleans: the meeting must be listed in the "existing" row and must be
    // absent in the other two.
    QCOMPARE(listed.startsWith(QStringLiteral("- Kept · ")), folder == "existing");

    // Sizes, modes and modification times are compared along with the names, so rewriting a file
    // with the same content would fail here too.
    QCOMPARE(stateUnder(env.tempDir()), before);
    if (folder == "missing")
        QVERIFY(!QFileInfo::exists(env.root()));
}

DODUVADIV_TEST_GUILESS_MAIN(TestMcpDataFolder)
#include "tst_mcpdatafolder.moc"
