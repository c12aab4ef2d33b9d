#pragma once

#include "richtext/TextActions.h"

#include <QDialog>
#include <QPointer>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace doduvadiv::app {

// The sheet that fixes a misheard word or phrase: it asks the AI what was
// most likely said, offers that with alternatives and a reason, and applies
// the correction to the meeting, remembered for later meetings unless the
// user says not to. Reaches the model only through TextActions. Main thread.
class FixWordSheet : public QDialog {
    Q_OBJECT
public:
    explicit FixWordSheet(const TextActions::Fix &fix, QWidget *parent = nullptr);

    const TextActions::Fix &fix() const { return m_fix; }
    bool thinking() const { return m_thinking; }
    const std::optional<TextActions::Suggestion> &suggestion() const { return m_suggestion; }
    // Something to apply: not blank and, trimmed, not the heard text.
    static bool canFix(const QString &correct, const QString &heard);
    // The caption under the remember switch.
    static QString rememberNote(bool remember, const QString &correct, const QString &heard);

    QLineEdit *correctField() const { return m_correct; }
    QCheckBox *rememberBox() const { return m_remember; }
    QPushButton *fixButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *noteLabel() const { return m_note; }
    QLabel *whyLabel() const { return m_why; }
    QList<QPushButton *> alternativeButtons() const;

private:
    void ask();
    void take(std::optional<TextActions::Suggestion> suggestion);
    void refresh();
    void apply();

    TextActions::Fix m_fix;
    std::optional<TextActions::Suggestion> m_suggestion;
    bool m_thinking = true;
    QLineEdit *m_correct = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_alternatives = nullptr;
    QHBoxLayout *m_alternativeRow = nullptr;
    QLabel *m_why = nullptr;
    QCheckBox *m_remember = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
};

} // namespace doduvadiv::app
