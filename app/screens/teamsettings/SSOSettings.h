#pragma once

#include "model/team/TeamToolsState.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
} // namespace doduvadiv

namespace doduvadiv::app {

class FormSection;
class TeamProblemRow;

// The "Single sign-on" section of one team's settings: the form for an
// identity provider, or the saved provider with its domain check, its status
// and the switch that requires it. Built for one team; its state lives in
// SSOState, which the requests hold. The switch shows only what the server
// said. Main thread.
class SSOSettings : public QWidget {
    Q_OBJECT
public:
    SSOSettings(AppModel &model, const QString &workspace, QWidget *parent = nullptr);

    SSOState *state() const { return m_state.get(); }
    TeamSheetRules::SSOFace face() const { return m_face; }
    void save(bool required);
    void verifyDomain();
    void remove();

    // The controls of the face shown (null when it has none).
    QLineEdit *issuerField() const { return m_issuer; }
    QLineEdit *clientField() const { return m_client; }
    QLineEdit *secretField() const { return m_secret; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *checkButton() const { return m_check; }
    QCheckBox *requireSwitch() const { return m_require; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *copyButton() const { return m_copy; }
    QString statusText() const;
    QString problemText() const; // empty while none

private:
    void follow();
    void build();
    void sync();

    QPointer<AppModel> m_model;
    std::shared_ptr<SSOState> m_state;
    TeamSheetRules::SSOFace m_face = TeamSheetRules::SSOFace::Loading;
    QVBoxLayout *m_column;
    FormSection *m_section = nullptr;
    QLineEdit *m_issuer = nullptr;
    QLineEdit *m_client = nullptr;
    QLineEdit *m_secret = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_check = nullptr;
    QCheckBox *m_require = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_copy = nullptr;
    QLabel *m_status = nullptr;
    TeamProblemRow *m_problem = nullptr;
};

} // namespace doduvadiv::app
