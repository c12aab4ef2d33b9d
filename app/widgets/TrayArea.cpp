/*
 * Keeps one replaceable callback and asks it anew on each call to current, so no position is
 * cached.
 */
#include "widgets/TrayArea.h"

namespace doduvadiv::app::TrayArea {

namespace {
std::function<QRect()> &source() {
    static std::function<QRect()> s;
    return s;
}
} // namespace

void setSource(std::function<QRect()> s) { source() = std::move(s); }

std::optional<QRect> current() {
    // Calling an empty std::function would throw.
    if (!source())
        return std::nullopt;
    const QRect area = source()();
    return area.isValid() && !area.isEmpty() ? std::optional(area) : std::nullopt;
}

} // namespace doduvadiv::app::TrayArea
