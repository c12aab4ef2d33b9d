#pragma once
// The clock of every Qt animation, moved only by the test while it lives: a
// test that looks at each frame of an animation sees the same frames however
// busy the machine is, and can pick the frame rate it wants to look at.

#include <QAnimationDriver>

namespace doduvadiv::test {

class ManualAnimationClock : public QAnimationDriver {
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    ManualAnimationClock(const ManualAnimationClock &) = delete;
    ManualAnimationClock &operator=(const ManualAnimationClock &) = delete;

    // The running animations move on by `ms` (those started but not yet
    // running wait for the event loop's next turn, as with the real clock).
    void advanceBy(int ms) {
        m_elapsed += ms;
        advance();
    }
    qint64 elapsed() const override { return m_elapsed; }

protected:
    void start() override {
        // Each run of the animations counts from where it starts.
        m_elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_elapsed = 0;
};

} // namespace doduvadiv::test
