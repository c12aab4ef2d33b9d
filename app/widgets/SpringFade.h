#pragma once

#include "widgets/Spring.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

namespace doduvadiv::app {

// Eases a change of a widget's look the user asked for: a picture of the old
// look lies over the widget and fades out on a spring while the new look shows
// through. Off screen the change simply happens. Lives as a child of the
// widget it covers and never takes its clicks. Main thread.
class SpringFade : public QWidget {
    Q_OBJECT
public:
    SpringFade(QWidget *target, Spring spring);

    // Runs `apply` (which restyles the target) under the fade.
    void change(const std::function<void()> &apply);
    // A change the user asked for that comes back later (from a model): the
    // next arrival of `state` (a value of the caller's own) is eased.
    void expect(int state) { m_expected = state; }
    void forget() { m_expected.reset(); }
    // Runs `apply` for a change to `state`, eased when it is the one expected;
    // the widget turning to another subject forgets it.
    void arrive(int state, bool sameSubject, const std::function<void()> &apply);
    bool isRunning() const;
    // How much of the old look still shows: 1 as a change starts, 0 at rest.
    double opacity() const;

Q_SIGNALS:
    void started();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rest();

    SpringAnimation *m_spring;
    QPixmap m_before;
    double m_progress = 1;
    std::optional<int> m_expected;
};

} // namespace doduvadiv::app
