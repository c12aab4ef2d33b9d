// The folder sync over the 1,500-meeting corpus plus the list files, each pass
// beside a reference measured in the same run:
// (a) a cold pass (no state, equal sides) beside SHA-256 of both trees;
//     goal <= 2 x the reference;
// (b) a warm pass over unchanged files beside a recursive stat listing of
//     both trees; goal <= 3 x the reference;
// (c) 3 meetings changed here: the pass beside (b) + 3 copies, and its commit
//     (what the app runs on the main thread); goal: commit <= 16 ms. The state
//     file's write, on the pool in the app, is printed beside it. The app's
//     reload after a commit is not part of this program (no app model here).
// (d) a 2 GB attachment (sparse) pushed: the pass's peak memory growth; goal
//     <= 64 MB (files are streamed, never held whole).
// Also the state file's size. First runs are the headline; medians beside them.
#include "corpus.h"
#include "timing.h"

#include "sync/CloudSync.h"
#include "sync/SyncState.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::bench;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void hashTree(const QString &root) {
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&f);
        (void)hash.result();
    }
}

qint64 statTree(const QString &root) {
    qint64 total = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        total += info.size() + info.lastModified().toMSecsSinceEpoch() % 2;
    }
    return total;
}

void copyTree(const QString &from, const QString &to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(path, target);
    }
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("couldn't write %s", qPrintable(path));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("data"));
    const QString folder = dir.filePath(QStringLiteral("sync"));
    const QString cloud = folder + QStringLiteral("/Doduvadiv");
    bench::CorpusOptions options;
    const bench::CorpusStats corpus = bench::writeCorpus(local + QStringLiteral("/meetings"), options);
    // The list files beside the meetings.
    for (const char *name : {"tasks.json", "memory.json", "spaces.json", "people.json", "archive.json", "told.json"})
        writeFile(local + u'/' + QLatin1String(name), QByteArray(200 * 1024, 'x'));
    copyTree(local, cloud);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    std::printf("cloud_sync: %d meetings, %.1f MB of meeting files, both sides equal\n", corpus.meetings,
                double(corpus.bytes) / 1e6);

    // (a) cold passes: no state file.
    const double hashFirst = timed([&] {
        hashTree(local);
        hashTree(cloud);
    });
    std::vector<double> hashes, colds;
    for (int i = 0; i < 3; ++i)
        hashes.push_back(timed([&] {
            hashTree(local);
            hashTree(cloud);
        }));
    const QString state = local + u'/' + SyncState::fileName;
    double coldFirst = 0;
    for (int i = 0; i < 4; ++i) {
        QFile::remove(state);
        CloudSync sync(local, cloud, folder);
        const double t = timed([&] {
            const CloudSync::Report report = sync.run(now);
            if (report.changedHere() || !report.pushed.isEmpty())
                qFatal("a cold pass over equal sides changed something");
        });
        if (i == 0)
            coldFirst = t;
        else
            colds.push_back(t);
    }
    const double hashRef = median(hashes);
    std::printf("(a) cold pass                      first %8.1f ms, median %8.1f ms\n", coldFirst, median(colds));
    std::printf("    SHA-256 of both trees          first %8.1f ms, median %8.1f ms\n", hashFirst, hashRef);
    std::printf("    ratio first %.2f, median %.2f (goal <= 2): %s\n", coldFirst / hashRef, median(colds) / hashRef,
                bench::met(coldFirst <= 2 * hashRef));

    // (b) warm passes over unchanged files.
    std::vector<double> stats, warms;
    for (int i = 0; i < 5; ++i)
        stats.push_back(timed([&] {
            statTree(local);
            statTree(cloud);
        }));
    double warmFirst = 0;
    for (int i = 0; i < 6; ++i) {
        CloudSync sync(local, cloud, folder);
        const double t = timed([&] { (void)sync.run(now); });
        if (i == 0)
            warmFirst = t;
        else
            warms.push_back(t);
    }
    const double statRef = median(stats);
    std::printf("(b) warm pass                      first %8.1f ms, median %8.1f ms\n", warmFirst, median(warms));
    std::printf("    stat listing of both trees     median %8.1f ms\n", statRef);
    std::printf("    ratio first %.2f, median %.2f (goal <= 3): %s\n", warmFirst / statRef, median(warms) / statRef,
                bench::met(warmFirst <= 3 * statRef));

    // (c) three meetings changed here.
    std::vector<double> copies;
    const QStringList changed = corpus.files.mid(0, 3);
    for (int i = 0; i < 3; ++i)
        copies.push_back(timed([&] {
            for (const QString &path : changed) {
                QFile::remove(path + QStringLiteral(".copy"));
                QFile::copy(path, path + QStringLiteral(".copy"));
            }
        }));
    for (const QString &path : changed)
        QFile::remove(path + QStringLiteral(".copy"));
    for (const QString &path : changed) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QByteArray bytes = f.readAll();
        f.close();
        bytes.replace("\"title\"", "\"title\" ");
        writeFile(path, bytes);
    }
    CloudSync sync(local, cloud, folder);
    std::shared_ptr<CloudSync::Pass> pass;
    const double prepare = timed([&] { pass = sync.prepare(now); });
    CloudSync::Report report;
    const double commit = timed([&] { report = CloudSync::commitFiles(*pass); });
    const double save = timed([&] { CloudSync::saveState(*pass); });
    const double expected = median(warms) + median(copies);
    std::printf("(c) 3 changed meetings: prepare %8.1f ms beside (b) + 3 copies = %.1f ms; pushed %lld\n", prepare,
                expected, qlonglong(report.pushed.size()));
    std::printf("    commit (main thread)           %8.2f ms (goal <= 16 ms): %s\n", commit, bench::met(commit <= 16));
    std::printf("    state file written (pool)      %8.2f ms\n", save);
    std::printf("state file: %.1f KB for %lld files\n", double(QFileInfo(state).size()) / 1024.0,
                qlonglong(corpus.meetings + 6));

    // (d) one big attachment.
    QDir().mkpath(local + QStringLiteral("/attachments"));
    {
        QFile big(local + QStringLiteral("/attachments/recording.bin"));
        if (!big.open(QIODevice::WriteOnly) || !big.resize(qint64(2) << 30))
            qFatal("couldn't make the big file");
    }
    rusage before {}, after {};
    ::getrusage(RUSAGE_SELF, &before);
    CloudSync::Report bigReport;
    const double bigPass = timed([&] { bigReport = CloudSync(local, cloud, folder).run(now); });
    ::getrusage(RUSAGE_SELF, &after);
    const double grewMB = double(after.ru_maxrss - before.ru_maxrss) / 1024.0;
    std::printf("(d) 2 GB attachment pushed in %.0f ms (%lld pushed); peak memory grew %.1f MB (goal <= 64 MB): %s\n",
                bigPass, qlonglong(bigReport.pushed.size()), grewMB, bench::met(grewMB <= 64));
    return 0;
}
