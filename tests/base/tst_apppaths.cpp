/*
 * Checks where AppPaths puts the program's data and who may read it, on real folders under a
 * TestEnv's temporary directory. The root comes from DODUVADIV_DATA_DIR, or from the user's data
 * home when that variable is unset, and a workspace adds a folder under it only if its identifier
 * passes validation. The other tests cover the calls that do create or tighten folders, reading
 * the permission bits back from disk. The environment variable and the current directory belong to
 * the whole process, so each test that sets them starts from a TestEnv of its own.
 */
#include "support/TestMain.h"
#include "base/AppPaths.h"
#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QTest>

#include <sys/stat.h>

using namespace doduvadiv;

class TestAppPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Paths are computed, never made: a folder appears when something is written.
    void pathsCreateNothing() {
        test::TestEnv env;
        // Set after the TestEnv is built, so that this value is the one in force when the paths
        // are computed.
        qputenv("DODUVADIV_DATA_DIR", (env.tempDir() + "/a/b/c").toUtf8());
        QCOMPARE(AppPaths::rootDirectory(), env.tempDir() + "/a/b/c");
        QCOMPARE(AppPaths::workspaceDirectory("0123456789abcdef"), env.tempDir() + "/a/b/c/workspaces/0123456789abcdef");
        // Looking at the topmost level is enough: no deeper folder could have been made without
        // it.
        QVERIFY(!QFileInfo::exists(env.tempDir() + "/a"));
    }

    void ownerOnlyDirectoryMakesEveryMissingLevelPrivate() {
        test::TestEnv env;
        AppPaths::makeOwnerOnlyDirectory(env.tempDir() + "/a/b/c");
        // Each level is looked at by itself, because a mode applied only to the last folder would
        // leave its new parents open to others.
        for (const char *level : {"/a", "/a/b", "/a/b/c"}) {
            QVERIFY(QFileInfo(env.tempDir() + level).isDir());
            // Qt's permission flags use one hexadecimal digit for each class of user, so 0x0077
            // covers group and others. It is not the octal 077 of a file mode.
            QCOMPARE(QFileInfo(env.tempDir() + level).permissions() & 0x0077, QFileDevice::Permissions());
        }
    }

    // An existing folder made under a loose umask is tightened with every
    // folder in it; a link out of it and what it points to are left alone.
    void ownerOnlyTreeTightensWhatIsThere() {
        test::TestEnv env;
        const QString root = env.tempDir() + "/data";
        const QString outside = env.tempDir() + "/shared";
        for (const QString &folder : {root + "/meetings", root + "/workspaces/0123456789abcdef/.hidden", outside})
            QVERIFY(QDir().mkpath(folder));
        // The modes mkpath() gives depend on the umask of whoever runs the test, so the starting
        // modes are set outright. For the outside folder, 0755 is also the value that must still
        // be there at the end.
        for (const QString &folder : {root, root + "/meetings", root + "/workspaces", outside})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(root + "/workspaces/0123456789abcdef").constData(), 0777) == 0);
        QVERIFY(QFile::link(outside, root + "/linked"));
        // The root itself has to be private by the time this returns, which shuts others out of
        // everything below it while the future is still working through the inner folders.
        QFuture<void> walk = AppPaths::makeOwnerOnlyTree(root);
        struct stat top {};
        QCOMPARE(::stat(QFile::encodeName(root).constData(), &top), 0);
        QCOMPARE(int(top.st_mode & 0777), 0700); // before the walk inside it
        walk.waitForFinished();
        for (const QString &folder : {root, root + "/meetings", root + "/workspaces", root + "/workspaces/0123456789abcdef",
                                      root + "/workspaces/0123456789abcdef/.hidden"}) {
            struct stat info {};
            QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), 0700);
        }
        // stat() on the target itself shows whether a chmod went through the link: chmod follows
        // links, so treating "linked" as one more folder would have turned this 0755 into 0700.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(outside).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0755);
    }

    // Present counts, whatever the value: empty and relative values resolve
    // against the current directory, never against "/".
    void rootFromEnvironmentValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("underCurrent");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("relative") << "x/data" << "x/data";
        QTest::newRow("dot") << "./y" << "y";
        // ABS stands for the temporary directory, which doesn't exist yet when the rows are built;
        // the test puts it in. The second column is not used for this row.
        QTest::newRow("absolute") << "ABS/z" << "";
    }
    void rootFromEnvironmentValue() {
        QFETCH(QString, value);
        QFETCH(QString, underCurrent);
        test::TestEnv env;
        const QString cwd = env.tempDir() + "/cwd";
        QVERIFY(QDir().mkpath(cwd));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd));
        const bool absolute = value.startsWith("ABS");
        if (absolute)
            value.replace("ABS", env.tempDir());
        qputenv("DODUVADIV_DATA_DIR", value.toUtf8());
        // Both paths are taken while the current directory is still the test's own, and compared
        // only after it is put back: a failing QCOMPARE leaves the function at once and would skip
        // the restore.
        const QString root = AppPaths::rootDirectory();
        const QString support = AppPaths::supportDirectory(std::nullopt);
        QDir::setCurrent(before);
        // cleanPath() drops the slash that an empty value leaves at the end, so "" expects the
        // current directory itself, and "./y" expects y directly inside it.
        const QString expected = absolute ? value : QDir::cleanPath(cwd + "/" + underCurrent);
        QCOMPARE(root, expected);
        QCOMPARE(support, expected);
    }

    void rootDefaultsToXdgDataHome() {
        test::TestEnv env;
        qunsetenv("DODUVADIV_DATA_DIR");
        QCOMPARE(AppPaths::rootDirectory(), env.tempDir() + "/share/Doduvadiv");
    }

    void workspaceFromSettings_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("selected");
        // A valid identifier is exactly 16 lower-case hexadecimal digits. The other rows each
        // break one part of that: case, length at either side, or the characters allowed.
        QTest::newRow("valid") << "0123456789abcdef" << true;
        QTest::newRow("upper case") << "0123456789ABCDEF" << false;
        QTest::newRow("15 digits") << "0123456789abcde" << false;
        QTest::newRow("17 digits") << "0123456789abcdef0" << false;
        QTest::newRow("path") << "../../../etc/xyz" << false;
        // A regular expression ending in $ would accept this one, since $ also matches just before
        // a final newline.
        QTest::newRow("trailing newline") << "0123456789abcdef\n" << false;
    }
    void workspaceFromSettings() {
        QFETCH(QString, stored);
        QFETCH(bool, selected);
        test::TestEnv env;
        Settings::setValue("activeWorkspace", stored);
        // A stored value that fails validation is treated as no selection: the data folder falls
        // back to the root and names no workspace.
        const DataFolder folder = AppPaths::dataFolder(AppPaths::savedWorkspace());
        if (selected) {
            QCOMPARE(AppPaths::savedWorkspace(), std::optional<QString>(stored));
            QCOMPARE(folder.workspace, std::optional<QString>(stored));
            QCOMPARE(folder.path, env.root() + "/workspaces/" + stored);
        } else {
            QVERIFY(!AppPaths::savedWorkspace());
            QVERIFY(!folder.workspace);
            QCOMPARE(folder.path, env.root());
        }
        // The identifier is checked wherever it comes from.
        QCOMPARE(AppPaths::supportDirectory(stored), folder.path);
    }

    void folderOfAnIdentifier() {
        test::TestEnv env;
        QCOMPARE(AppPaths::supportDirectory(QStringLiteral("00000000000000aa")), env.root() + "/workspaces/00000000000000aa");
        QCOMPARE(AppPaths::supportDirectory(std::nullopt), env.root());
        QVERIFY(!AppPaths::validWorkspace(std::nullopt));
        QCOMPARE(AppPaths::validWorkspace(QStringLiteral("abcdefabcdefabcd")), std::optional<QString>("abcdefabcdefabcd"));
    }

    // Only a valid identifier ever becomes a folder, whoever asks.
    void workspaceDirectoryOnlyForValidIdentifiers_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "0123456789abcdef" << true;
        QTest::newRow("climbs out") << "../../escape" << false;
        QTest::newRow("absolute") << "/tmp/escape" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("upper case") << "0123456789ABCDEF" << false;
        // The first 16 characters are valid, so a check of the prefix alone would pass it, and the
        // path would then resolve to the workspaces folder itself.
        QTest::newRow("hex then slash") << "0123456789abcdef/.." << false;
    }
    void workspaceDirectoryOnlyForValidIdentifiers() {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        test::TestEnv env;
        // Listed before the call, so that whatever the TestEnv has already put there doesn't count
        // as something the call created.
        const QStringList before = QDir(env.tempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const std::optional<QString> dir = AppPaths::workspaceDirectory(id);
        if (valid) {
            QCOMPARE(dir, std::optional<QString>(env.root() + "/workspaces/" + id));
        } else {
            QVERIFY(!dir);
            QVERIFY(!QFileInfo::exists(env.root() + "/workspaces"));
            QCOMPARE(QDir(env.tempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        }
    }

    // Unlike the computed paths, this folder must exist when the call returns, already closed to
    // group and others.
    void privateTempIsOwnerOnly() {
        const QString dir = AppPaths::privateTempDirectory();
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(QFileInfo(dir).permissions() & 0x0077, QFileDevice::Permissions());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
