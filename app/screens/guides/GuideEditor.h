#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class MarkdownView;
class TeamProblemRow;

// The one editor of onboarding guides: a title, the Markdown text with its
// rendered preview beside it, the last failure, Cancel and a save button.
// Saving goes through the app model (a new guide without an id, else that
// guide replaced); the host decides what follows `onSaved` and `onCancel`.
// The save button has no key: Return belongs to the text. Main thread.
class GuideEditor : public QWidget {
    Q_OBJECT
public:
    GuideEditor(AppModel &model, std::optional<QString> id, const QString &title, const QString &text,
                const QString &saveLabel, std::function<void()> onSaved, std::function<void()> onCancel,
                QWidget *parent = nullptr);

    QString title() const;
    QString text() const;
    bool saving() const { return m_saving; }
    const std::optional<QString> &problem() const { return m_problem; }
    bool canSave() const;
    void save();

    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *textField() const { return m_text; }
    QCheckBox *previewToggle() const { return m_previewToggle; }
    QScrollArea *previewPane() const { return m_previewPane; }
    MarkdownView *preview() const { return m_preview; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }
    // Whether an edit waits for the preview; renders it now (benchmarks).
    bool previewPending() const { return m_previewTimer.isActive(); }
    void renderPreview();
    int previewRenders() const { return m_renders; }

Q_SIGNALS:
    void previewRendered();

private:
    void textEdited();
    void refresh();

    QPointer<AppModel> m_model;
    std::optional<QString> m_id;
    QString m_saveLabel;
    std::function<void()> m_onSaved;
    std::function<void()> m_onCancel;
    bool m_saving = false;
    std::optional<QString> m_problem;
    QLineEdit *m_title;
    QPlainTextEdit *m_text;
    QScrollArea *m_previewPane;
    MarkdownView *m_preview;
    TeamProblemRow *m_problemRow;
    QCheckBox *m_previewToggle;
    QPushButton *m_cancel;
    QPushButton *m_save;
    QTimer m_previewTimer;
    int m_renders = 0;
};

} // namespace doduvadiv::app
