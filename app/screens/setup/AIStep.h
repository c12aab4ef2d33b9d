#pragma once

#include "widgets/ScreenTable.h"

#include <QPointer>
#include <QWidget>

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class AIProviderPicker;

// Setup's second step: connecting a language-model back end through the
// provider picker. Coming into view with no back end chosen, it chooses the
// maker's server, so the picker starts there. Main thread.
class AIStep : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Connect an AI");
    static inline const QString subtitle = QStringLiteral("Use the AI service you already use, billed to your own account.");

    AIStep(AppModel &model, const ScreenTable &screens, QWidget *parent = nullptr);
    AIProviderPicker *picker() const { return m_picker; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The maker's server when no back end is chosen; a choice is left alone.
    void chooseDefault();

    QPointer<AppModel> m_model;
    AIProviderPicker *m_picker = nullptr;
};

} // namespace doduvadiv::app
