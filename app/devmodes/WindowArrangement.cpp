#include "devmodes/WindowArrangement.h"

#include "base/Settings.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace doduvadiv::app::WindowArrangement {

namespace {
const QSize fallbackSize{1120, 720};
constexpr int panelInset = 24;
constexpr int screenMargin = 80;
constexpr int narrowest = 300; // this wide or narrower: left alone
} // namespace

QSize windowSize(const QString &setting) {
    std::vector<double> numbers;
    for (const QString &piece : setting.split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double n = piece.toDouble(&ok);
        // A size is finite and positive; anything else is not one of the two.
        if (ok && std::isfinite(n) && n > 0)
            numbers.push_back(n);
    }
    if (numbers.size() != 2)
        return fallbackSize;
    // Rounded after clamping to what an int holds: "1e9x5" is a wide window, not an overflow.
    auto whole = [](double n) { return int(std::lround(std::min(n, 1e6))); };
    return {std::max(1, whole(numbers[0])), std::max(1, whole(numbers[1]))};
}

std::vector<std::optional<QRect>> arrange(const std::vector<Screen> &screens, const std::vector<Window> &windows,
                                          const QString &setting) {
    std::vector<std::optional<QRect>> frames(windows.size());
    if (screens.empty())
        return frames;
    const auto best = std::max_element(screens.begin(), screens.end(), [](const Screen &a, const Screen &b) {
        return a.devicePixelRatio < b.devicePixelRatio; // max_element keeps the first of equals
    });
    const QRect vf = best->available;
    const QSize wanted = windowSize(setting);
    const QSize size(std::max(1, std::min(vf.width() - screenMargin, wanted.width())),
                     std::max(1, std::min(vf.height() - screenMargin, wanted.height())));
    for (size_t i = 0; i < windows.size(); ++i) {
        const Window &w = windows[i];
        if (!w.visible || w.frame.width() <= narrowest)
            continue;
        if (w.panel) {
            frames[i] = QRect(QPoint(vf.x() + vf.width() - w.frame.width() - panelInset, vf.y() + panelInset),
                              w.frame.size());
        } else {
            // Centred on the exact middle, as the frame's origin is in whole pixels.
            const double midX = vf.x() + vf.width() / 2.0, midY = vf.y() + vf.height() / 2.0;
            frames[i] = QRect(QPoint(int(std::floor(midX - size.width() / 2.0)), int(std::floor(midY - size.height() / 2.0))),
                              size);
        }
    }
    return frames;
}

void apply() {
    std::vector<Screen> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.push_back({screen->availableGeometry(), screen->devicePixelRatio()});
    std::vector<QWidget *> widgets;
    std::vector<Window> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        // Menus, tooltips and the like are no windows of ours to place.
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
            continue;
        widgets.push_back(widget);
        windows.push_back({widget->frameGeometry(), widget->isVisible(), type == Qt::Tool});
    }
    const std::vector<std::optional<QRect>> frames = arrange(screens, windows, Settings::string(QStringLiteral("demoWindowSize")));
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (!frames[i])
            continue;
        QWidget *widget = widgets[i];
        // The frame includes the window manager's decoration; the widget's size does not.
        const QSize decoration = widget->frameGeometry().size() - widget->geometry().size();
        widget->resize(frames[i]->size() - decoration);
        widget->move(frames[i]->topLeft());
        widget->update();
    }
}

} // namespace doduvadiv::app::WindowArrangement
