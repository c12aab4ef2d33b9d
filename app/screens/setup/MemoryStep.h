#pragma once

#include <QWidget>

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class MirnToggle;

// Setup's fourth step: offers the external memory tool. Main thread.
class MemoryStep : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Even better with mirn");
    static inline const QString subtitle =
        QStringLiteral("Doduvadiv already keeps its own memory of your meetings, terms and people on this computer. "
                       "Add mirn for more memory and faster answers.");
    static const QList<QPair<QString, QString>> &lines();

    explicit MemoryStep(AppModel &model, QWidget *parent = nullptr);
    MirnToggle *toggle() const { return m_toggle; }

private:
    MirnToggle *m_toggle;
};

} // namespace doduvadiv::app
