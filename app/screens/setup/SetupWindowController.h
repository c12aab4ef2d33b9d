#pragma once

#include "model/Presenters.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

#include "model/AppModel.h"

namespace doduvadiv::app {

// The first-run setup window, in its least form until the setup screens
// come: choose the model back end, give its key (or check the command-line
// tool), then "Done" finishes setup. One window per model. Main thread.
class SetupWindowController : public SetupWindowPresenter {
public:
    SetupWindowController() = default;
    ~SetupWindowController() override;

    void setModel(AppModel *model) { m_model = model; }
    void show(bool fromStart) override;
    void showWithoutActivating() override;
    void close() override;

    QWidget *window() const { return m_window; }
    QComboBox *providerChoice() const { return m_provider; }
    QLineEdit *keyField() const { return m_key; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *doneButton() const { return m_done; }
    QLabel *resultLabel() const { return m_result; }

private:
    void build();
    void providerPicked();
    void check();

    QPointer<AppModel> m_model;
    QPointer<QWidget> m_window;
    QComboBox *m_provider = nullptr;
    QLineEdit *m_key = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_done = nullptr;
    QLabel *m_result = nullptr;
};

} // namespace doduvadiv::app
