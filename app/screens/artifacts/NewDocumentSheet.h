#pragma once

#include "records/ArchiveItem.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The sheet in which the user says what a new document or presentation
// should cover; the app model writes it from the meetings (of the space, when
// one is given). The new artifact goes to `onDone`, also after the sheet was
// closed: closing never stops the writing. Window-modal. Main thread.
class NewDocumentSheet : public QDialog {
    Q_OBJECT
public:
    using Done = std::function<void(const ArchiveItem &)>;

    NewDocumentSheet(AppModel &model, ArchiveItem::Kind kind, std::optional<QString> space, Done onDone,
                     QWidget *parent = nullptr);

    QString heading() const;
    QPlainTextEdit *requestField() const { return m_request; }
    QList<QPushButton *> exampleButtons() const { return m_examples; }
    QString explanation() const;
    bool failed() const { return m_failed; }
    bool busy() const;
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }

    void create();

private:
    void updateState();
    void growField();

    QPointer<AppModel> m_model;
    ArchiveItem::Kind m_kind;
    std::optional<QString> m_space;
    Done m_onDone;
    bool m_failed = false;
    QLabel *m_heading;
    QPlainTextEdit *m_request;
    QList<QPushButton *> m_examples;
    QLabel *m_explanation;
    QLabel *m_failure;
    QWidget *m_busy;
    QPushButton *m_cancel;
    QPushButton *m_create;
};

} // namespace doduvadiv::app
