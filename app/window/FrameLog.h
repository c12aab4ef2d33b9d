#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class QWidget;

namespace doduvadiv::app {

// What a tool outside the program needs to time a key press to the frame
// that shows it, in the window a user types into. With DODUVADIV_FRAME_LOG
// naming a file, the main window's key presses and the frames it draws and
// flushes are written there, one line each:
//   key <monotonic ns> <main-thread CPU ns> <Qt key> <focus widget's class> <its x y w h>
//   frame <monotonic ns at its start> <at its flush> <main-thread CPU ns at its flush> <x y w h>
// where x y w h are in the window, and a frame's bound what it drew (a tool
// can tell a field's own cursor or button from the list the key changed).
// Times are CLOCK_MONOTONIC and CLOCK_THREAD_CPUTIME_ID of the main thread,
// so the tool can set them beside its own clock. Without the variable
// nothing is installed. The lines are written by a thread of the log's own.
// Main thread (the writer aside).
class FrameLog : public QObject {
    Q_OBJECT

public:
    // Logs `window` when the environment asks for it; the log lives as long as the window.
    static void watch(QWidget *window);
    ~FrameLog() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FrameLog(QWidget *window, const QByteArray &path);
    void write(QByteArray line);
    void writeOut(int fd);

    QPointer<QWidget> m_window;
    bool m_inFrame = false;
    QRect m_painted; // what the frame drew, in the window

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_lines;
    bool m_stop = false;
    std::thread m_writer;
};

} // namespace doduvadiv::app
