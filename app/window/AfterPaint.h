#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QWidget;

namespace doduvadiv::app {

// Calls `then` once, `delay` after the first paint of a widget that `counts`
// accepts, or after `bound` when none was painted by then: what waits for it
// is still to be done when nothing draws.
class AfterPaint : public QObject {
public:
    static void start(std::function<bool(QWidget *painted)> counts, std::chrono::milliseconds delay,
                      std::chrono::milliseconds bound, std::function<void()> then);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AfterPaint(std::function<bool(QWidget *)> counts, std::chrono::milliseconds delay, std::function<void()> then);
    void fire();

    std::function<bool(QWidget *)> m_counts;
    std::chrono::milliseconds m_delay;
    std::function<void()> m_then;
};

} // namespace doduvadiv::app
