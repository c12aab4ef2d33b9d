/*
 * Edits a task on a copy taken at construction and hands that copy to the model when saved. The
 * fields write into the copy as the user types or toggles, so saving collects nothing from the
 * widgets. A title change also re-runs the check that enables the save button. That enabled state
 * gates both ways of saving, the button's click and Return caught by the event filter on the
 * title. Rejecting the dialog leaves the model untouched.
 */
#include "widgets/TaskEditor.h"

#include "model/AppModel.h"
#include "model/tasks/TaskRules.h"
#include "model/workspace/WorkspaceItems.h"
#include "widgets/TextStyles.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

TaskEditor::TaskEditor(AppModel &model, const WorkItem &task, QWidget *parent)
    : QDialog(parent), m_model(&model), m_task(task) {
    setFixedWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *heading = new QLabel(tr("Edit task"), this);
    heading->setFont(TextStyles::title3(QFont::DemiBold));
    column->addWidget(heading);

    m_title = new QPlainTextEdit(m_task.title, this);
    m_title->setPlaceholderText(tr("Task"));
    m_title->setTabChangesFocus(true);
    // One to three lines of text plus 14 pixels of room: a line spacing of 16 gives heights from
    // 30 to 62.
    const int line = m_title->fontMetrics().lineSpacing();
    m_title->setMinimumHeight(line + 14);
    m_title->setMaximumHeight(3 * line + 14);
    connect(m_title, &QPlainTextEdit::textChanged, this, [this] {
        m_task.title = m_title->toPlainText();
        refresh();
    });
    m_title->installEventFilter(this);
    column->addWidget(m_title);

    m_due = new QLineEdit(m_task.due.value_or(QString()), this);
    m_due->setPlaceholderText(tr("Due (optional), e.g. Friday"));
    connect(m_due, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_task.due = text.isEmpty() ? std::nullopt : std::optional(text);
    });
    column->addWidget(m_due);

    auto *priority = new QHBoxLayout;
    priority->setSpacing(0);
    auto *label = new QLabel(tr("Priority"), this);
    priority->addWidget(label);
    priority->addSpacing(10);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    m_normal = new QToolButton(this);
    m_normal->setText(tr("Normal"));
    m_high = new QToolButton(this);
    m_high->setText(tr("High"));
    for (QToolButton *b : {m_normal, m_high}) {
        b->setCheckable(true);
        group->addButton(b);
        priority->addWidget(b);
    }
    (m_task.priority == WorkItem::Priority::High ? m_high : m_normal)->setChecked(true);
    // Connected after the starting choice is checked, so opening the dialog writes nothing. The
    // button losing its check fires too, hence the test of `on`.
    connect(m_normal, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            m_task.priority = WorkItem::Priority::Normal;
    });
    connect(m_high, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            m_task.priority = WorkItem::Priority::High;
    });
    priority->addStretch(1);
    column->addLayout(priority);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &TaskEditor::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    // Has to wait until m_save exists, since refresh() dereferences it.
    refresh();
    m_title->setFocus();
}

bool TaskEditor::eventFilter(QObject *watched, QEvent *event) {
    // Return saves from the title too, as from every other field; Shift-Return breaks the line.
    if (watched == m_title && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            save();
            // Keeps the key from the text field even when save() refuses a blank title, so plain
            // Return adds no line break.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TaskEditor::refresh() { m_save->setEnabled(!TaskRules::trimBlanks(m_task.title).isEmpty()); }

void TaskEditor::save() {
    // Return in the title reaches this without the button, so the blank-title rule is tested again
    // here. If the model is gone the dialog stays open.
    if (!m_model || !m_save->isEnabled())
        return;
    m_model->workspaceItems()->updateTask(m_task);
    accept();
}

} // namespace doduvadiv::app
