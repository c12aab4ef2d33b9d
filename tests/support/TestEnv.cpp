/*
 * Gives a test its own data root, config and share folders and keychain service by pointing four
 * environment variables at a temporary folder and a random name. The constructor saves the old
 * values before it overwrites them, then puts a shared event log on the new root; the destructor
 * flushes and drops that log, clears the shared clock and restores the variables. The free
 * functions need no TestEnv: some scan /proc for processes a test has left running, others build
 * paths from folders compiled in.
 */
#include "support/TestEnv.h"

#include "base/EventLog.h"
#include "base/Clock.h"
#include "records/Keychain.h"
#include "SecretServiceStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <unistd.h>

namespace doduvadiv::test {

namespace {
// m_saved and m_had are indexed in this order and sized for these four, so a fifth name needs both
// arrays and both loops enlarged.
const char *const kVars[4] = {"DODUVADIV_DATA_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "DODUVADIV_KEYCHAIN_SERVICE"};
}

TestEnv::TestEnv() {
    for (int i = 0; i < 4; ++i) {
        // Kept apart from the value because qgetenv returns an empty array both for an unset
        // variable and for one set to nothing.
        m_had[i] = qEnvironmentVariableIsSet(kVars[i]);
        m_saved[i] = qgetenv(kVars[i]);
    }
    m_service = QStringLiteral("doduvadiv-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    qputenv("DODUVADIV_DATA_DIR", (m_dir.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/share")).toUtf8());
    qputenv("DODUVADIV_KEYCHAIN_SERVICE", m_service.toUtf8());
    // The diary on the data root, as the app model installs it for its folder.
    EventLog::setShared(std::make_shared<EventLog>(root()));
    Clock::setShared(nullptr);
    // Keychain items go to the real Secret Service, under this test's own service name.
    if (!Keychain::backend())
        platform::SecretServiceStore::install();
}

TestEnv::~TestEnv() {
    // m_dir is destroyed only after this body, so the log's folder still exists while it is
    // flushed.
    if (auto log = EventLog::shared())
        log->flush();
    EventLog::setShared(nullptr);
    Clock::setShared(nullptr);
    for (int i = 0; i < 4; ++i) {
        if (m_had[i])
            qputenv(kVars[i], m_saved[i]);
        else
            qunsetenv(kVars[i]);
    }
}

QString TestEnv::root() const { return m_dir.path() + QStringLiteral("/data"); }
QString TestEnv::configHome() const { return m_dir.path() + QStringLiteral("/config"); }
QString TestEnv::path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }

void TestEnv::writeFile(const QString &relative, const QByteArray &bytes) const {
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// A file that is missing and one that is empty both come back as an empty array.
QByteArray TestEnv::readFile(const QString &relative) const {
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fakeProgram(const QString &name) { return QStringLiteral(DODUVADIV_TEST_FAKES_DIR) + QLatin1Char('/') + name; }
bool noChildProcesses() {
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        QFile stat(processes.next() + QStringLiteral("/stat"));
        // Folders of /proc that aren't processes have no stat to open, nor does a process that
        // ended since it was listed.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        // For "42 (a) b) S 7 …" the text after the last ')' and its space splits into "S", "7", …,
        // so field 1 is the parent's pid. The state isn't looked at: a zombie still counts as a
        // child until it is reaped.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self)
            return false;
    }
    return true;
}

bool servicePromised(const QString &service) {
    // Compares whole words, so "pulse" isn't found in "pulseaudio"; with the variable unset the
    // answer is false.
    return qEnvironmentVariable("DODUVADIV_SERVICES").split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(service);
}

QString appProgram() { return QStringLiteral(DODUVADIV_TEST_BIN_DIR) + QStringLiteral("/doduvadiv"); }
QString peersDirectory() { return QStringLiteral(DODUVADIV_TEST_PEERS_DIR); }

QList<qint64> nodeChildren() {
    QList<qint64> out;
    const QByteArray self = QByteArray::number(getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < 0)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // "812 (node) S 640 …" is listed when this process is 640. The name must match exactly,
        // and value() yields an empty array for a field that isn't there.
        if (line.mid(open + 1, close - open - 1) == "node" && rest.value(0) != "Z" && rest.value(1) == self)
            out.append(entry.toLongLong());
    }
    return out;
}

int processesWith(const QString &marker) {
    int found = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        // The kernel separates arguments with NUL bytes, so a marker must lie within a single
        // argument. The calling process is counted too if its own command line holds the marker.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker.toUtf8()))
            ++found;
    }
    return found;
}

} // namespace doduvadiv::test
