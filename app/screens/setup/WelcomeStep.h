#pragma once

#include <QWidget>

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// Setup's first step: what the system does and what setup asks for.
// Main thread.
class WelcomeStep : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Welcome to Doduvadiv");
    static inline const QString subtitle =
        QStringLiteral("During calls, Doduvadiv explains the terms you probably don't know, using your own team's "
                       "tools. Setup takes about a minute.");
    // Symbol and text of each line, in order.
    static const QList<QPair<QString, QString>> &lines();

    explicit WelcomeStep(AppModel &model, QWidget *parent = nullptr);
};

} // namespace doduvadiv::app
