#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The settings control that turns suggested answers in calls on and off,
// bound both ways to the model's answer mode. Main thread.
class AnswerModeToggle : public QWidget {
    Q_OBJECT
public:
    explicit AnswerModeToggle(AppModel *model, QWidget *parent = nullptr);
    QCheckBox *toggle() const { return m_toggle; }

private:
    QPointer<AppModel> m_model;
    QCheckBox *m_toggle;
};

} // namespace doduvadiv::app
