#pragma once

#include "records/WorkItem.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The sheet that edits a task's title, due words and priority on a private
// copy, handed whole to the model by "Save"; "Cancel" drops it. An emptied
// due field removes the due words; anything else is kept as typed. 420
// points wide. Main thread.
class TaskEditor : public QDialog {
    Q_OBJECT
public:
    TaskEditor(AppModel &model, const WorkItem &task, QWidget *parent = nullptr);

    const WorkItem &task() const { return m_task; }
    QPlainTextEdit *titleField() const { return m_title; }
    QLineEdit *dueField() const { return m_due; }
    QToolButton *normalButton() const { return m_normal; }
    QToolButton *highButton() const { return m_high; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save();
    void refresh();

    QPointer<AppModel> m_model;
    WorkItem m_task;
    QPlainTextEdit *m_title = nullptr;
    QLineEdit *m_due = nullptr;
    QToolButton *m_normal = nullptr;
    QToolButton *m_high = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace doduvadiv::app
