#pragma once

#include <QAbstractAnimation>

namespace doduvadiv::app {

// A damped spring released from rest, described the way designers give it:
// `response` is the period in seconds of the undamped oscillation and
// `damping` the damping fraction (1: critically damped, below 1: a small
// overshoot). Pure maths.
struct Spring {
    double response = 0.5;
    double damping = 0.85;

    // Progress from 0 at time 0 towards 1; may pass 1 a little when under-damped.
    double value(double seconds) const;
    // The time after which the spring stays within 0.1 % of 1.
    double settleSeconds() const;
};

// Runs a spring on the animation timer: `progressed` carries the spring's value
// at each frame and exactly 1 at the end. Main thread.
class SpringAnimation : public QAbstractAnimation {
    Q_OBJECT
public:
    explicit SpringAnimation(Spring spring, QObject *parent = nullptr);
    int duration() const override { return m_duration; }
    double progress() const { return m_progress; }

Q_SIGNALS:
    void progressed(double value);

protected:
    void updateCurrentTime(int ms) override;

private:
    Spring m_spring;
    int m_duration;
    double m_progress = 0;
};

} // namespace doduvadiv::app
