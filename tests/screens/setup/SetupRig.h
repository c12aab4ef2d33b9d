#pragma once
// A real app model for the setup screens: a private data root, the real
// sound server's system-audio capture, and the panel's answer-mode switch
// registered as the application registers it.

#include "AppDelegate.h"
#include "panel/AnswerModeToggle.h"
#include "widgets/MirnInstallCard.h"
#include "screens/setup/ProfileStep.h"
#include "screens/setup/SetupView.h"

#include "PulseCapture.h"
#include "base/Settings.h"
#include "support/AppModelRig.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QPalette>
#include <QPushButton>

namespace doduvadiv {

namespace app {
class MirnInstallCardTestSeam {
public:
    static void findNpm(std::function<std::optional<QString>()> find) { MirnInstallCard::s_findNpm = std::move(find); }
};
} // namespace app
using app::MirnInstallCardTestSeam;

namespace test {

struct SetupRig : AppModelRig {
    SetupRig() {
        // The application's icon, as the program sets it at start.
        QApplication::setWindowIcon(app::AppDelegate::applicationIcon());
    }
    ~SetupRig() { MirnInstallCardTestSeam::findNpm({}); }

    std::unique_ptr<AppModel> buildWithSound() const {
        AppServices s = services();
        s.capture = [](CaptureKind kind, AudioFormat target) -> std::unique_ptr<AudioSource> {
            return std::make_unique<PulseCapture>(
                kind == CaptureKind::Microphone ? PulseCapture::Kind::Microphone : PulseCapture::Kind::SystemAudio, target);
        };
        auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(s));
        test::started(*model);
        return model;
    }

    static void configure(AppModel &model) {
        ProviderSettings *p = model.providers();
        p->setProvider(AIProvider(AIProvider::OpenAICompatible));
        p->setCompatibleBaseURL(QStringLiteral("http://127.0.0.1:9/v1"));
        p->setFastModel(QStringLiteral("scripted"));
        p->bumpModelRevision();
    }

    // The step names of the "setup_step_completed" events, in order.
    QStringList stepsCompleted() const {
        QStringList out;
        for (const auto &[name, properties] : recorder->events)
            if (name == QStringLiteral("setup_step_completed")) {
                if (properties.size() != 1)
                    out << QStringLiteral("(extra properties)");
                out << properties.value(QStringLiteral("step")).toString();
            }
        return out;
    }
};

using doduvadiv::test::darkPalette;

// Saves the widget in the light palette, then in the dark one.
inline void shootBoth(QWidget *widget, const QString &name) {
    const QPalette light = QApplication::palette();
    QApplication::setPalette(light);
    widget->setPalette(light);
    saveShot(widget, name + QStringLiteral("-light"));
    widget->setPalette(darkPalette());
    saveShot(widget, name + QStringLiteral("-dark"));
    widget->setPalette(light);
}

} // namespace test
} // namespace doduvadiv
