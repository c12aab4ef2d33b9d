#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;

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
    QLabel *caption() const { return m_caption; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void tintCaption();

    QPointer<AppModel> m_model;
    QCheckBox *m_toggle;
    QLabel *m_caption;
};

} // namespace doduvadiv::app
