#include "widgets/Spring.h"

#include <cmath>
#include <numbers>

namespace doduvadiv::app {

namespace {
double omega(const Spring &s) { return 2 * std::numbers::pi / std::max(s.response, 1e-3); }
} // namespace

double Spring::value(double seconds) const {
    if (seconds <= 0)
        return 0;
    const double w0 = omega(*this);
    const double zeta = std::max(damping, 0.01);
    if (zeta >= 1) // critically (or over-) damped: treated as critical, it never overshoots
        return 1 - std::exp(-w0 * seconds) * (1 + w0 * seconds);
    const double wd = w0 * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * w0 * seconds);
    return 1 - decay * (std::cos(wd * seconds) + zeta * w0 / wd * std::sin(wd * seconds));
}

double Spring::settleSeconds() const {
    const double w0 = omega(*this);
    const double zeta = std::max(damping, 0.01);
    if (zeta >= 1) { // e^-wt (1 + wt) < 0.001: solved by stepping, it is monotonic
        double t = 0;
        while (std::exp(-w0 * t) * (1 + w0 * t) >= 1e-3)
            t += 0.001;
        return t;
    }
    // The envelope of the oscillation bounds the distance from 1.
    const double wd = w0 * std::sqrt(1 - zeta * zeta);
    const double amplitude = std::hypot(1.0, zeta * w0 / wd);
    return std::log(amplitude / 1e-3) / (zeta * w0);
}

SpringAnimation::SpringAnimation(Spring spring, QObject *parent)
    : QAbstractAnimation(parent), m_spring(spring), m_duration(int(std::ceil(spring.settleSeconds() * 1000))) {}

void SpringAnimation::updateCurrentTime(int ms) {
    m_progress = ms >= m_duration ? 1.0 : m_spring.value(ms / 1000.0);
    Q_EMIT progressed(m_progress);
}

} // namespace doduvadiv::app
