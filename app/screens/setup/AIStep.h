#pragma once

#include <QPointer>
#include <QWidget>

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// Setup's second step: connecting a language-model back end through the
// provider picker. Coming into view with no back end chosen, it chooses the
// maker's server, so the picker starts there. Main thread.
class AIStep : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Connect an AI");
    static inline const QString subtitle = QStringLiteral("Use the AI service you already use, billed to your own account.");

    explicit AIStep(AppModel &model, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<AppModel> m_model;
};

} // namespace doduvadiv::app
