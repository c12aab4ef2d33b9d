// A writer for the folder-sync tests: changes files in one or more folders on
// a seeded schedule while passes run, the way the app's stores and another
// computer's sync client do, and journals every change as one JSON line
// {"root","op","path","old","new","ids"} ("old"/"new": sha256 hex, "" absent).
//
//   churn --journal FILE --seed N --ops N [--pause-ms N] ROOT...
//       rewrites meetings/m<k>.json, appends a record with a fresh id to
//       tasks.json, renames and deletes meetings, in random roots
//   churn --journal FILE --storm N ROOT
//       deletes N of the meetings in ROOT at once
//   --paced: each change first takes one byte from standard input, so a test
//       hands out changes between its passes however slowly they run
//
// Each change is whole (a staged file renamed into place), and a change of a
// file that is read first (the list append) runs its look-then-rename under
// the folder's flock, as the sync's commit does, so neither writer replaces
// a version the other wrote without reading it.
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QFile journal;

QString hashOf(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QByteArray> readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

void note(const QString &root, const QString &op, const QString &path, const QString &old, const QString &now,
          const QJsonArray &ids = {}) {
    const QJsonObject line{{"root", root}, {"op", op}, {"path", path}, {"old", old}, {"new", now}, {"ids", ids}};
    journal.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    journal.flush();
}

class FolderLock {
public:
    explicit FolderLock(const QString &folder) : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY)) {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd;
};

// Replaces `path` with `bytes` under the folder lock, journalling the version
// it replaced (read under the same lock).
void replace(const QString &root, const QString &path, const std::function<QByteArray(const std::optional<QByteArray> &)> &make,
             const QString &op, const std::function<QJsonArray(const QByteArray &)> &ids = {}) {
    const QString file = root + '/' + path;
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString stage = QFileInfo(file).absolutePath() + "/.churn." + QString::number(::getpid()) + ".part";
    FolderLock lock(QFileInfo(file).absolutePath());
    const std::optional<QByteArray> old = readAll(file);
    const QByteArray bytes = make(old);
    QFile f(stage);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(bytes);
    f.close();
    if (::rename(QFile::encodeName(stage).constData(), QFile::encodeName(file).constData()) != 0)
        return;
    note(root, op, path, old ? hashOf(*old) : QString(), hashOf(bytes), ids ? ids(bytes) : QJsonArray{});
}

void removeFile(const QString &root, const QString &path, const QString &op = QStringLiteral("delete")) {
    const QString file = root + '/' + path;
    FolderLock lock(QFileInfo(file).absolutePath());
    const std::optional<QByteArray> old = readAll(file);
    if (!old || !QFile::remove(file))
        return;
    note(root, op, path, hashOf(*old), QString());
}

QStringList meetingsIn(const QString &root) {
    QStringList out = QDir(root + "/meetings").entryList({"m*.json"}, QDir::Files);
    out.sort();
    return out;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString journalPath;
    quint32 seed = 1;
    int ops = 100, pauseMs = 2, storm = 0;
    bool paced = false;
    QStringList roots;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == "--journal")
            journalPath = args.value(++i);
        else if (a == "--seed")
            seed = args.value(++i).toUInt();
        else if (a == "--ops")
            ops = args.value(++i).toInt();
        else if (a == "--pause-ms")
            pauseMs = args.value(++i).toInt();
        else if (a == "--storm")
            storm = args.value(++i).toInt();
        else if (a == "--paced")
            paced = true;
        else
            roots.append(a);
    }
    journal.setFileName(journalPath);
    if (roots.isEmpty() || !journal.open(QIODevice::WriteOnly | QIODevice::Append)) {
        fputs("usage: churn --journal FILE (--seed N --ops N | --storm N) ROOT...\n", stderr);
        return 64;
    }
    if (storm > 0) {
        const QStringList meetings = meetingsIn(roots.first());
        for (int i = 0; i < storm && i < meetings.size(); ++i)
            removeFile(roots.first(), "meetings/" + meetings[i]);
        return 0;
    }
    QRandomGenerator random(seed);
    for (int n = 0; n < ops; ++n) {
        if (paced && std::fgetc(stdin) == EOF)
            break;
        const QString root = roots[int(random.bounded(quint32(roots.size())))];
        const QStringList meetings = meetingsIn(root);
        const quint32 pick = random.bounded(100u);
        const QString id = QStringLiteral("churn-%1-%2").arg(seed).arg(n);
        if (pick < 35 || meetings.isEmpty()) {
            const QString path = meetings.isEmpty() || pick % 3 == 0 ? QStringLiteral("meetings/m%1.json").arg(id)
                                                                    : "meetings/" + meetings[int(random.bounded(quint32(meetings.size())))];
            const QByteArray body = QJsonDocument(QJsonObject{{"id", id}, {"text", QString(int(random.bounded(400u)), 'x')}})
                                        .toJson(QJsonDocument::Compact);
            replace(root, path, [&](const auto &) { return body; }, "write");
        } else if (pick < 75) {
            replace(
                root, "tasks.json",
                [&](const std::optional<QByteArray> &old) {
                    QJsonArray list = old ? QJsonDocument::fromJson(*old).array() : QJsonArray();
                    list.append(QJsonObject{{"id", id}, {"title", "task " + id}});
                    return QJsonDocument(list).toJson(QJsonDocument::Indented);
                },
                "append", [&](const QByteArray &) { return QJsonArray{id}; });
        } else if (pick < 88) {
            const QString from = "meetings/" + meetings[int(random.bounded(quint32(meetings.size())))];
            const std::optional<QByteArray> bytes = readAll(root + '/' + from);
            if (bytes) {
                replace(root, QStringLiteral("meetings/m%1.json").arg(id), [&](const auto &) { return *bytes; }, "rename-to");
                removeFile(root, from, "rename-from");
            }
        } else {
            removeFile(root, "meetings/" + meetings[int(random.bounded(quint32(meetings.size())))]);
        }
        if (pauseMs > 0)
            QThread::msleep(ulong(pauseMs));
    }
    return 0;
}
