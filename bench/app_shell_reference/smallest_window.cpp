// The reference beside the program's first window: the smallest Qt Widgets
// program (Qt Widgets alone, an empty window of the main window's first
// size), saying its main thread's CPU time at its first frame as the program
// does. Started by bench_app_shell.
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

// The next event after the first paint, and so after its flush (posted at a
// high priority, it comes before anything queued meanwhile).
class FirstFrame : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

protected:
    void customEvent(QEvent *) override {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        std::fprintf(stderr, "first frame: main thread CPU %.1f ms\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
        std::fflush(stderr);
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    FirstFrame watch;
    app.installEventFilter(&watch);
    QWidget window;
    window.resize(1040, 700);
    window.show();
    return app.exec();
}
