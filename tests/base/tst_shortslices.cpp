// A thread that asks for short slices keeps its policy and nice value (a
// niced program is not made less nice), gets the slice where the kernel
// takes one (6.12 and later), and passes it to the threads it starts.
#include "support/TestMain.h"
#include "base/ShortSlices.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <thread>

using namespace doduvadiv;

namespace {
// The calling thread's slice, as the scheduler shows it; -1 where it shows none.
qint64 sliceNs() {
    QFile sched(QStringLiteral("/proc/thread-self/sched"));
    if (!sched.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : sched.readAll().split('\n'))
        if (line.startsWith("se.slice"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return -1;
}

bool kernelTakesSlices() {
    utsname name{};
    if (uname(&name) != 0)
        return false;
    const QList<QByteArray> version = QByteArray(name.release).split('.');
    const int major = version.value(0).toInt(), minor = version.value(1).toInt();
    return major > 6 || (major == 6 && minor >= 12);
}
} // namespace

class TestShortSlices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepsPolicyAndNiceAndPassesTheSliceOn() {
        bool set = false;
        int policy = -1, nice = -100;
        qint64 slice = -2, childSlice = -2;
        std::thread([&] {
            const sched_param none{};
            set = sched_setscheduler(0, SCHED_BATCH, &none) == 0 && setpriority(PRIO_PROCESS, 0, 3) == 0;
            ShortSlices::askFor();
            policy = sched_getscheduler(0);
            errno = 0;
            nice = getpriority(PRIO_PROCESS, 0);
            slice = sliceNs();
            std::thread([&] { childSlice = sliceNs(); }).join();
        }).join();
        QVERIFY(set);
        QCOMPARE(policy, SCHED_BATCH);
        QCOMPARE(nice, 3);
        if (!kernelTakesSlices() || slice < 0)
            QSKIP("this kernel keeps one slice for every normal thread");
        QCOMPARE(slice, qint64(500000));
        QCOMPARE(childSlice, slice);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestShortSlices)
#include "tst_shortslices.moc"
