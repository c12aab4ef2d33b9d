#pragma once

#include "records/Space.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The sheet that creates a space or changes one: name, what belongs in it and
// its colour, on a working copy that is stored only by "Create" or "Save".
// A copy whose id no stored space has is new: it is appended with its name
// trimmed; an existing one is saved as typed. 420 points wide. Main thread.
class SpaceEditor : public QDialog {
    Q_OBJECT
public:
    using OnSave = std::function<void(const Space &)>;

    SpaceEditor(AppModel &model, const Space &space, OnSave onSave, QWidget *parent = nullptr);

    const Space &space() const { return m_space; }
    bool isNew() const;
    // Sets the working copy's colour, as a click on its swatch does.
    void chooseColor(const QString &color);

    QLabel *titleLabel() const { return m_title; }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *aboutField() const { return m_about; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The swatches in colour order.
    const QList<QWidget *> &swatches() const { return m_swatches; }

private:
    void refresh();
    void confirm();

    QPointer<AppModel> m_model;
    Space m_space;
    OnSave m_onSave;
    QLabel *m_title = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_about = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    QList<QWidget *> m_swatches;
};

} // namespace doduvadiv::app
