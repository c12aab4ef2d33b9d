#include "window/MainWindow.h"

#include "widgets/FrameAutosave.h"
#include "window/MainView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <ctime>

namespace doduvadiv::app {

namespace {
Q_LOGGING_CATEGORY(startLog, "doduvadiv.start", QtWarningMsg)

// With the start-up's log on: the main thread's CPU time once the process's
// first main window was drawn and flushed, all that a start made it do first.
// The flush ends the paint that began with the window's first paint event: an
// event posted then at a high priority is the next one delivered after it,
// where a queued call would come after every event queued meanwhile (the
// stored meetings' list among them) and count their work too.
class FirstFrameClock : public QObject {
public:
    explicit FirstFrameClock(QWidget *window) : QObject(qApp), m_window(window) {
        qApp->installEventFilter(this);
        // A window never drawn leaves nothing behind.
        QTimer::singleShot(std::chrono::minutes(1), this, [this] { deleteLater(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

protected:
    void customEvent(QEvent *) override {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        qCInfo(startLog, "first frame: main thread CPU %.1f ms", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
        deleteLater();
    }

private:
    QPointer<QWidget> m_window;
};

void logFirstFrame(MainWindow *window) {
    static bool armed = false;
    if (armed || !startLog().isInfoEnabled())
        return;
    armed = true;
    new FirstFrameClock(window);
}
} // namespace

MainWindow::MainWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    logFirstFrame(this);
    setWindowTitle(QStringLiteral("Doduvadiv"));
    setObjectName(QStringLiteral("mainWindow"));
    setMinimumSize(smallestSize);
    resize(firstSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void MainWindow::setView(MainView *view) {
    if (m_view) {
        layout()->removeWidget(m_view);
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
    if (view) {
        view->setParent(this);
        layout()->addWidget(view);
        view->show();
    }
}

void MainWindow::placeOnScreen() {
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FrameAutosave::restore(this, frameName);
    bool onScreen = false;
    for (QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(geometry());
    if (!onScreen)
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), size().boundedTo(screen->availableGeometry().size()));
            frame.moveCenter(screen->availableGeometry().center());
            setGeometry(frame);
        }
    m_placed = true;
}

void MainWindow::saveFrame() {
    if (m_placed)
        FrameAutosave::save(this, frameName);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // Only ordered out: the window and its state live as long as its controller.
    event->ignore();
    hide();
}

void MainWindow::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    if (isVisible())
        saveFrame();
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (isVisible())
        saveFrame();
}

void MainWindow::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    saveFrame();
}

} // namespace doduvadiv::app
