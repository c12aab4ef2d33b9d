// Writing this program's server entry into other applications' MCP
// configurations, and registering it through the coding-assistant tool.
#include "support/TestMain.h"
#include "base/Async.h"
#include "mcpserver/MCPInstall.h"
#include "support/Fifo.h"
#include "support/TestEnv.h"
#include "support/ToolSandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <sys/stat.h>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

// An absolute path with slashes, so that the tests can tell whether the JSON writer leaves "/" as
// it is. The tests only write it, pass it on and compare it as text.
const QString kCommand = QStringLiteral("/opt/doduvadiv/bin/doduvadiv");

// A file that cannot be opened and an empty file both give an empty array. Tests that need to know
// a file is absent therefore ask QFile::exists instead.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first, so callers can name a path in a folder that does not exist yet,
// and replaces any earlier content. QVERIFY leaves only this helper when it fails: the test is
// marked as failed, but the caller's next lines still run.
void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Text that does not parse, or whose top level is not an object, gives an empty object. Comparing
// the result with a filled object therefore also proves that the bytes were valid JSON.
QJsonObject object(const QByteArray &bytes) { return QJsonDocument::fromJson(bytes).object(); }

// The whole entry, not a minimum: equality of JSON objects ignores the order of members but fails
// on an extra one, such as an "env" left over from an older entry.
QJsonObject expectedEntry() {
    return QJsonObject{{QStringLiteral("command"), kCommand}, {QStringLiteral("args"), QJsonArray{QStringLiteral("--mcp")}}};
}

// HOME and the fake tool's settings, restored afterwards.
class HomeEnv {
public:
    // Every variable is saved before the first one is changed, so the destructor can put back the
    // state from before the test. Tests that set a FAKE_CLAUDE_MCP variable or CLAUDE_CLI must do
    // it after this object exists, or their own value would be the one restored.
    explicit HomeEnv(const QString &home) {
        save("HOME");
        save("CLAUDE_CLI");
        save("FAKE_CLAUDE_MCP_LOG");
        save("FAKE_CLAUDE_MCP_ADD_EXIT");
        save("FAKE_CLAUDE_MCP_REMOVE_EXIT");
        save("FAKE_CLAUDE_MCP_MESSAGE");
        // Moves "~" into the test's own folder, which is where the Cursor configuration is then
        // found. Only the variable is set; the folder is not made here.
        qputenv("HOME", home.toUtf8());
        // A value inherited from the developer's shell would otherwise decide which tool is used.
        qunsetenv("CLAUDE_CLI");
    }
    // A variable that was not set before is removed again rather than left as an empty one. The
    // object is declared after TestEnv in the tests, so it is destroyed first and its values go
    // back before TestEnv is torn down.
    ~HomeEnv() {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

private:
    void save(const char *name) {
        // qgetenv returns an empty array both for an unset variable and for one set to nothing, so
        // the separate check is what keeps the two apart.
        m_saved.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt});
    }
    // Name and earlier value of each saved variable; nullopt means that it was not set.
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace

// Two forms of MCPInstall::add are exercised. The one that takes an app and a runner is waited for
// and gives nullopt on success or a message on failure; the one that takes a path is followed
// directly by reading the file. Tests whose paths depend on HOME create a HomeEnv after the
// TestEnv, because the new home lies in its temporary folder.
class TestMcpInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void appsAndPaths();
    void entryAndSnippet();
    void missingFileIsCreated();
    void mergeKeepsEverythingElse();
    void installTwice();
    void badConfigurationsAreLeftAlone_data();
    void badConfigurationsAreLeftAlone();
    void emptyFileNeedsNoBackup();
    void backupKeepsTheOriginalsMode_data();
    void backupKeepsTheOriginalsMode();
    void writeFailureIsReported();
    void linkedConfigIsWrittenThrough();
    void otherKindsOfFileAreLeftAlone_data();
    void otherKindsOfFileAreLeftAlone();
    void isAdded_data();
    void isAdded();
    void claudeCodeRegistration_data();
    void claudeCodeRegistration();
    void claudeCodeFailures();
};

void TestMcpInstall::appsAndPaths() {
    TestEnv env;
    HomeEnv home(env.tempDir() + QStringLiteral("/home"));
    // Pins the number of apps, and the list of ids below pins their order, so adding an app means
    // extending this test too.
    QCOMPARE(MCPInstall::allCases.size(), size_t(3));
    QStringList ids;
    for (auto app : MCPInstall::allCases) {
        ids.append(MCPInstall::id(app));
        // The id has to lead back to the same app, so no two apps may share one.
        QCOMPARE(MCPInstall::appFromRawValue(MCPInstall::id(app)), std::optional(app));
    }
    QCOMPARE(ids, QStringList({"Claude Desktop", "Claude Code", "Cursor"}));
    // The lookup is case-sensitive: the id is "Cursor", and "cursor" matches nothing.
    QCOMPARE(MCPInstall::appFromRawValue(QStringLiteral("cursor")), std::nullopt);
    QCOMPARE(MCPInstall::configFile(MCPInstall::App::ClaudeDesktop),
             std::optional(env.configHome() + QStringLiteral("/Claude/claude_desktop_config.json")));
    QCOMPARE(MCPInstall::configFile(MCPInstall::App::Cursor),
             std::optional(env.tempDir() + QStringLiteral("/home/.cursor/mcp.json")));
    // Claude Code is registered through its tool and has no file to edit. Only for the other two
    // apps may the result of configFile be dereferenced without a check, as the tests below do.
    QCOMPARE(MCPInstall::configFile(MCPInstall::App::ClaudeCode), std::nullopt);
}

void TestMcpInstall::entryAndSnippet() {
    QCOMPARE(MCPInstall::entry(kCommand), expectedEntry());
    const QString snippet = MCPInstall::snippet(kCommand);
    // Looks at the raw text because the parsed comparison further down cannot see the difference:
    // "\/" and "/" decode to the same string.
    QVERIFY2(snippet.contains(QStringLiteral("\"/opt/doduvadiv/bin/doduvadiv\"")), qPrintable(snippet));
    // Members come out in sorted order. Were "args" missing, indexOf would give -1 and this line
    // would still pass; the comparison of the whole object at the end covers that case.
    QVERIFY(snippet.indexOf(QStringLiteral("\"args\"")) < snippet.indexOf(QStringLiteral("\"command\"")));
    QVERIFY(snippet.count(QLatin1Char('\n')) >= 6); // one member per line
    QCOMPARE(object(snippet.toUtf8()),
             QJsonObject({{"mcpServers", QJsonObject{{"doduvadiv", expectedEntry()}}}}));
}

void TestMcpInstall::missingFileIsCreated() {
    TestEnv env;
    HomeEnv home(env.tempDir() + QStringLiteral("/home"));
    const QString path = *MCPInstall::configFile(MCPInstall::App::Cursor);
    QCOMPARE(doduvadiv::waitFor(MCPInstall::add(MCPInstall::App::Cursor, kCommand, env.runner())), std::nullopt);
    const QByteArray bytes = readAll(path);
    // The file holds the server entry and nothing else, and the folder ".cursor" has been made
    // along the way.
    QCOMPARE(object(bytes), QJsonObject({{"mcpServers", QJsonObject{{"doduvadiv", expectedEntry()}}}}));
    QVERIFY(bytes.contains("\"/opt/doduvadiv/bin/doduvadiv\"")); // slashes not escaped
    // There was no original, so there is nothing to back up.
    QVERIFY(!QFile::exists(path + QStringLiteral(".doduvadiv-backup")));
    QVERIFY(MCPInstall::isAdded(MCPInstall::App::Cursor));
    // Adding to one app must not make another one count as added.
    QVERIFY(!MCPInstall::isAdded(MCPInstall::App::ClaudeDesktop));
}

void TestMcpInstall::mergeKeepsEverythingElse() {
    TestEnv env;
    const QString path = env.tempDir() + QStringLiteral("/conf/claude_desktop_config.json");
    // Holds what a merge could lose: members outside "mcpServers", another server, and an older
    // entry of our own with a different command and an "env".
    const QByteArray original = R"({"globalShortcut":"Ctrl+Space","mcpServers":{"files":{"command":"npx","args":["-y","server-files"]},
        "doduvadiv":{"command":"/old/path","args":[],"env":{"X":"1"}}},"theme":{"dark":true}})";
    write(path, original);
    MCPInstall::add(kCommand, path);
    const QJsonObject top = object(readAll(path));
    QCOMPARE(top.value(QStringLiteral("globalShortcut")).toString(), QStringLiteral("Ctrl+Space"));
    QCOMPARE(top.value(QStringLiteral("theme")).toObject(), QJsonObject({{"dark", true}}));
    const QJsonObject servers = top.value(QStringLiteral("mcpServers")).toObject();
    // keys() returns sorted names, so "doduvadiv" comes before "files" although the original has
    // them the other way round. The old entry was replaced, not added a second time.
    QCOMPARE(servers.keys(), QStringList({"doduvadiv", "files"}));
    QCOMPARE(servers.value(QStringLiteral("files")), object(original).value(QStringLiteral("mcpServers")).toObject().value(QStringLiteral("files")));
    QCOMPARE(servers.value(QStringLiteral("doduvadiv")).toObject(), expectedEntry()); // "env" not kept
    // The backup is compared as bytes, so it must be a copy of the original, line break and
    // spacing included, and not a reformatted version of the same JSON.
    QCOMPARE(readAll(path + QStringLiteral(".doduvadiv-backup")), original);

    // "mcpServers" of another type is replaced by an object.
    write(path, R"({"mcpServers":["a","b"],"keep":1})");
    MCPInstall::add(kCommand, path);
    // The list with "a" and "b" is gone, while "keep" beside it survives.
    QCOMPARE(object(readAll(path)),
             QJsonObject({{"keep", 1}, {"mcpServers", QJsonObject{{"doduvadiv", expectedEntry()}}}}));
}

void TestMcpInstall::installTwice() {
    TestEnv env;
    const QString path = env.tempDir() + QStringLiteral("/twice/mcp.json");
    write(path, R"({"mcpServers":{"other":{"command":"x"}}})");
    MCPInstall::add(kCommand, path);
    const QByteArray first = readAll(path);
    MCPInstall::add(kCommand, path);
    // Compared as bytes: a second install with the same command must not reorder or reformat the
    // file.
    QCOMPARE(readAll(path), first);
    // The backup holds the state just before the latest install. After the second run that is the
    // result of the first one, no longer the file the test started with.
    QCOMPARE(readAll(path + QStringLiteral(".doduvadiv-backup")), first);
}

// Each row either does not parse as JSON or has something other than an object at the top, so
// there is no place where an entry could be merged without losing the user's text.
void TestMcpInstall::badConfigurationsAreLeftAlone_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("comment") << QByteArray("{\n  // my servers\n  \"mcpServers\": {}\n}\n");
    QTest::newRow("trailing comma") << QByteArray(R"({"mcpServers":{"a":{"command":"x"},},})");
    QTest::newRow("top level list") << QByteArray(R"([{"mcpServers":{}}])");
    QTest::newRow("top level text") << QByteArray(R"("hello")");
    // The length is given because the bytes include zeros; without it the array would end at the
    // first of them.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10);
}

void TestMcpInstall::badConfigurationsAreLeftAlone() {
    QFETCH(QByteArray, bytes);
    TestEnv env;
    HomeEnv home(env.tempDir() + QStringLiteral("/home"));
    const QString path = *MCPInstall::configFile(MCPInstall::App::Cursor);
    write(path, bytes);
    // Filled from inside the lambda by reference. It starts as nullopt, the same value that
    // success gives, so has_value() below shows that add came back and reported a failure.
    std::optional<QString> problem;
    QVERIFY(returnsDespiteFifos(
        [&] { problem = doduvadiv::waitFor(MCPInstall::add(MCPInstall::App::Cursor, kCommand, env.runner())); }, {path}));
    QVERIFY(problem.has_value());
    QVERIFY2(problem->startsWith(QStringLiteral("Couldn't update mcp.json: ")), qPrintable(*problem));
    // The prefix check alone would accept a message without a reason; this one demands some text
    // after the colon.
    QVERIFY(problem->size() > QStringLiteral("Couldn't update mcp.json: ").size());
    QCOMPARE(readAll(path), bytes);
    QVERIFY(!QFile::exists(path + QStringLiteral(".doduvadiv-backup")));
    // Hidden files are listed as well, so a temporary file left behind in the folder would show up
    // here.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList({"mcp.json"}));
}

void TestMcpInstall::emptyFileNeedsNoBackup() {
    TestEnv env;
    const QString path = env.tempDir() + QStringLiteral("/empty/mcp.json");
    // A file of zero bytes is not valid JSON either, yet it is treated like a missing one and not
    // refused as a bad configuration.
    write(path, QByteArray());
    MCPInstall::add(kCommand, path);
    QCOMPARE(object(readAll(path)), QJsonObject({{"mcpServers", QJsonObject{{"doduvadiv", expectedEntry()}}}}));
    // An empty original has no content to lose, so no backup is made.
    QVERIFY(!QFile::exists(path + QStringLiteral(".doduvadiv-backup")));
}

void TestMcpInstall::backupKeepsTheOriginalsMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("oldBackup"); // a readable backup from an earlier install is there
    QTest::newRow("0600") << 0600 << false;
    // Writing into the existing backup would keep its 0644 and let other users read what the 0600
    // original hides. The new backup must take the original's mode instead.
    QTest::newRow("0600 over an old 0644 backup") << 0600 << true;
    QTest::newRow("0640") << 0640 << false;
    QTest::newRow("0644") << 0644 << false;
}

void TestMcpInstall::backupKeepsTheOriginalsMode() {
    QFETCH(int, mode);
    QFETCH(bool, oldBackup);
    TestEnv env;
    const QString path = env.tempDir() + QStringLiteral("/conf/claude_desktop_config.json");
    const QString backup = path + QStringLiteral(".doduvadiv-backup");
    // Server entries can carry private values in "env", which is why a backup must not be easier
    // to read than the file it copies.
    const QByteArray original = R"({"mcpServers":{"private":{"command":"x","env":{"TOKEN":"secret"}}}})";
    write(path, original);
    if (oldBackup) {
        write(backup, "{}");
        // Set explicitly, since the mode of a newly written file depends on the umask of whoever
        // runs the test.
        QVERIFY(::chmod(QFile::encodeName(backup).constData(), 0644) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    MCPInstall::add(kCommand, path);
    QCOMPARE(readAll(backup), original);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(backup).constData(), &info), 0);
    // st_mode also carries the file type; the mask leaves just the permission bits. A regular file
    // with 0600 has 0100600, and 0100600 & 07777 is 0600.
    QCOMPARE(int(info.st_mode & 07777), mode);
    // The configuration must keep its own mode as well, even if saving puts a new file in its
    // place.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
}

void TestMcpInstall::writeFailureIsReported() {
    TestEnv env;
    HomeEnv home(env.tempDir() + QStringLiteral("/home"));
    // "~/.cursor" is a file, so the folder cannot be made.
    write(env.tempDir() + QStringLiteral("/home/.cursor"), "not a folder");
    auto problem = doduvadiv::waitFor(MCPInstall::add(MCPInstall::App::Cursor, kCommand, env.runner()));
    // The message gives the name of the file without its folder. The test for a value comes first,
    // so a nullopt fails the check and is not dereferenced.
    QVERIFY(problem && problem->startsWith(QStringLiteral("Couldn't update mcp.json: ")));
    // The configuration path is a folder: it cannot be read, so it is not replaced.
    QDir().mkpath(env.configHome() + QStringLiteral("/Claude/claude_desktop_config.json"));
    problem = doduvadiv::waitFor(MCPInstall::add(MCPInstall::App::ClaudeDesktop, kCommand, env.runner()));
    QVERIFY(problem && problem->startsWith(QStringLiteral("Couldn't update claude_desktop_config.json: ")));
    QVERIFY(QFileInfo(env.configHome() + QStringLiteral("/Claude/claude_desktop_config.json")).isDir());
}

void TestMcpInstall::linkedConfigIsWrittenThrough() {
    TestEnv env;
    HomeEnv home(env.tempDir() + QStringLiteral("/home"));
    const QString path = *MCPInstall::configFile(MCPInstall::App::Cursor);
    const QString target = env.tempDir() + QStringLiteral("/dotfiles/cursor-mcp.json");
    write(target, R"({"mcpServers":{"other":{"command":"x"}}})");
    // write() above made only the folder of the link's target; the folder that holds the link has
    // to exist before linking.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(QFile::link(target, path));
    QCOMPARE(doduvadiv::waitFor(MCPInstall::add(MCPInstall::App::Cursor, kCommand, env.runner())), std::nullopt);
    // Saving by renaming a new file over the path would turn the link into a plain file and leave
    // the target outdated. Then there would be no link target to return here.
    QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    // Reads the target by its own path, which shows that the new entry arrived there.
    const QJsonObject servers = object(readAll(target)).value("mcpServers").toObject();
    QCOMPARE(servers.value("doduvadiv").toObject(), expectedEntry());
    QVERIFY(servers.contains("other"));
    QVERIFY(MCPInstall::isAdded(MCPInstall::App::Cursor));
}

// What stands at the configuration's path is not a file we can read without
// waiting or without end: the install says so and leaves it as it is.
void TestMcpInstall::otherKindsOfFileAreLeftAlone_data() {
    // Either one of the words "pipe" and "dangling", or a path that the test uses directly as the
    // target of the link.
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link to an endless device") << "/dev/zero";
    QTest::newRow("link to nothing") << "dangling";
}

void TestMcpInstall::otherKindsOfFileAreLeftAlone() {
    QFETCH(QString, kind);
    TestEnv env;
    HomeEnv home(env.tempDir() + QStringLiteral("/home"));
    const QString path = *MCPInstall::configFile(MCPInstall::App::Cursor);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. An install that opened it that way would not return.
    if (kind == u"pipe")
        QVERIFY(makeFifo(path));
    else
        QVERIFY(QFile::link(kind == u"dangling" ? env.tempDir() + QStringLiteral("/gone.json") : kind, path));
    struct stat before {};
    // lstat describes the link itself. stat would follow it, failing for the dangling link and
    // describing the device for the other one.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);
    const std::optional<QString> problem = doduvadiv::waitFor(MCPInstall::add(MCPInstall::App::Cursor, kCommand, env.runner()));
    QVERIFY(problem.has_value());
    QVERIFY2(problem->startsWith(QStringLiteral("Couldn't update mcp.json: ")), qPrintable(*problem));
    // The check looks at the same path, so it too must come back without waiting on the pipe or
    // reading without end.
    QVERIFY(!MCPInstall::isAdded(MCPInstall::App::Cursor));
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // The mode includes the file type, so a pipe or link that had been replaced by a regular file
    // would differ here.
    QCOMPARE(after.st_mode, before.st_mode);
    // QDir::System is needed because Qt leaves pipes and broken links out of a listing without it.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"mcp.json"}));
}

void TestMcpInstall::isAdded_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("added");
    QTest::newRow("entry") << QByteArray(R"({"mcpServers":{"doduvadiv":{"command":"x"}}})") << true;
    // What counts is that the key is there, not what it holds, so even a null counts as added.
    QTest::newRow("null entry") << QByteArray(R"({"mcpServers":{"doduvadiv":null}})") << true;
    // Key names are compared with their case: "Doduvadiv" is a different server.
    QTest::newRow("other servers") << QByteArray(R"({"mcpServers":{"Doduvadiv":{}}})") << false;
    QTest::newRow("servers a list") << QByteArray(R"({"mcpServers":["doduvadiv"]})") << false;
    QTest::newRow("top level list") << QByteArray(R"([{"mcpServers":{"doduvadiv":{}}}])") << false;
    QTest::newRow("not json") << QByteArray("{mcpServers: doduvadiv}") << false;
    // Empty bytes tell the test not to write a file at all.
    QTest::newRow("missing file") << QByteArray() << false;
}

void TestMcpInstall::isAdded() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, added);
    TestEnv env;
    if (!bytes.isEmpty())
        write(*MCPInstall::configFile(MCPInstall::App::ClaudeDesktop), bytes);
    // No HomeEnv is needed: the Claude Desktop file lies under the configuration folder of
    // TestEnv, not under HOME.
    QCOMPARE(MCPInstall::isAdded(MCPInstall::App::ClaudeDesktop), added);
}

void TestMcpInstall::claudeCodeRegistration_data() {
    // Any value other than CLAUDE_CLI is handed on to ToolSandbox::link to choose where the tool
    // is put.
    QTest::addColumn<QString>("place"); // where the tool is
    QTest::newRow("CLAUDE_CLI") << "CLAUDE_CLI";
    QTest::newRow("on the PATH") << "path";
    QTest::newRow("on the login shell's PATH") << "login";
}

void TestMcpInstall::claudeCodeRegistration() {
    QFETCH(QString, place);
    TestEnv env;
    HomeEnv home(env.tempDir() + QStringLiteral("/home"));
    ToolSandbox tools(env.tempDir(), env.tempDir() + QStringLiteral("/home"));
    const QString log = env.tempDir() + QStringLiteral("/claude.log");
    if (place == QLatin1String("CLAUDE_CLI"))
        qputenv("CLAUDE_CLI", fakeProgram(QStringLiteral("claude-mcp")).toUtf8());
    else
        QVERIFY(!tools.link(QStringLiteral("claude-mcp"), place, QStringLiteral("claude")).isEmpty());
    // Set after HomeEnv was created, so the earlier value comes back when the test ends.
    qputenv("FAKE_CLAUDE_MCP_LOG", log.toUtf8());
    // "remove" fails (nothing registered yet); that does not matter.
    QCOMPARE(doduvadiv::waitFor(MCPInstall::add(MCPInstall::App::ClaudeCode, kCommand, env.runner())), std::nullopt);
    // The log has one JSON array per run, each on its own line. The line feed at the end leaves an
    // empty piece after splitting, which is dropped before counting.
    QList<QByteArray> runs = readAll(log).split('\n');
    runs.removeAll(QByteArray());
    // Two runs, in this order: "remove" clears an earlier registration under the same name, then
    // "add" makes the new one.
    QCOMPARE(runs.size(), 2);
    QCOMPARE(QJsonDocument::fromJson(runs.at(0)).array(),
             QJsonArray({"mcp", "remove", "--scope", "user", "doduvadiv"}));
    // The "--" ends the tool's own options. Without it "--mcp" could be taken as an option of
    // claude instead of an argument for the server command.
    QCOMPARE(QJsonDocument::fromJson(runs.at(1)).array(),
             QJsonArray({"mcp", "add", "--scope", "user", "doduvadiv", "--", kCommand, "--mcp"}));
    // Its registration cannot be read back.
    QVERIFY(!MCPInstall::isAdded(MCPInstall::App::ClaudeCode));
    QVERIFY(!QFile::exists(env.tempDir() + QStringLiteral("/home/.cursor/mcp.json")));
}

void TestMcpInstall::claudeCodeFailures() {
    TestEnv env;
    HomeEnv home(env.tempDir() + QStringLiteral("/home"));
    ToolSandbox tools(env.tempDir(), env.tempDir() + QStringLiteral("/home"));
    // A tool installed outside the home folder would still be found and could really be run, so
    // the case of no tool cannot be tested on such a machine.
    if (const QString real = ToolSandbox::installedOutsideHome(ToolLocator::claude()); !real.isEmpty())
        QSKIP(qPrintable(QStringLiteral("a real tool is installed at ") + real));
    // No tool anywhere: the message names where it was looked for.
    std::optional<QString> problem = doduvadiv::waitFor(MCPInstall::add(MCPInstall::App::ClaudeCode, kCommand, env.runner()));
    QVERIFY(problem);
    // Only the first place and the end of the list are checked; the places between them may change
    // without breaking this test.
    QVERIFY2(
        problem->startsWith(QStringLiteral("Couldn't add it to Claude Code: claude CLI not found in ~/.local/bin, ")) &&
            problem->endsWith(QStringLiteral(", PATH or the login shell's PATH")),
        qPrintable(*problem));

    // From here on the tool is found, so what fails is the run itself and not the search.
    qputenv("CLAUDE_CLI", fakeProgram(QStringLiteral("claude-mcp")).toUtf8());
    qputenv("FAKE_CLAUDE_MCP_ADD_EXIT", "3");
    qputenv("FAKE_CLAUDE_MCP_MESSAGE", "MCP server doduvadiv already exists");
    problem = doduvadiv::waitFor(MCPInstall::add(MCPInstall::App::ClaudeCode, kCommand, env.runner()));
    QVERIFY(problem);
    // Made of the exit status of "add" and the tool's own message: status 3 and the text set above
    // give "claude exited 3: " followed by that text.
    QCOMPARE(*problem, QStringLiteral("Couldn't add it to Claude Code: claude exited 3: MCP server doduvadiv already exists"));
}

// The .moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
DODUVADIV_TEST_GUILESS_MAIN(TestMcpInstall)
#include "tst_mcpinstall.moc"
