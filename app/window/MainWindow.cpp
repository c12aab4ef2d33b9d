#include "window/MainWindow.h"

#include "widgets/FrameAutosave.h"
#include "window/FirstFrameClock.h"
#include "window/MainView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
Q_LOGGING_CATEGORY(startLog, "doduvadiv.start", QtWarningMsg)

// With the start-up's log on: the main thread's CPU time once the process's
// first main window was drawn and flushed, all that a start made it do first.
void logFirstFrame(MainWindow *window) {
    static bool armed = false;
    if (armed || !startLog().isInfoEnabled())
        return;
    armed = true;
    new FirstFrameClock(window, [](double cpuMs) { qCInfo(startLog, "first frame: main thread CPU %.1f ms", cpuMs); });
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
    // Each save flushes the settings file to the disk: a window being dragged
    // moves many times, and one the window manager frames as it first shows
    // moves just before its first frame.
    m_frameSave.setSingleShot(true);
    m_frameSave.setInterval(frameSettles);
    connect(&m_frameSave, &QTimer::timeout, this, &MainWindow::saveFrame);
}

MainWindow::~MainWindow() {
    if (m_frameSave.isActive())
        saveFrame();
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
        m_frameSave.start();
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (isVisible())
        m_frameSave.start();
}

void MainWindow::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_frameSave.stop();
    saveFrame();
}

} // namespace doduvadiv::app
