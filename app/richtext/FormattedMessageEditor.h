#pragma once

#include "markup/MessageMarkup.h"
#include "richtext/MenuTextView.h"

namespace doduvadiv::app {

// Edits a prepared message (inline message markup) as formatted text and
// writes every edit back as markup, in the chat convention or the Markdown one
// used for e-mail. Colours, underline and sizes are not carried back. Main thread.
class FormattedMessageEditor : public MenuTextView {
    Q_OBJECT
public:
    explicit FormattedMessageEditor(QWidget *parent = nullptr);

    bool slack() const { return m_slack; }
    void setSlack(bool slack) { m_slack = slack; }
    qreal size() const { return m_size; }
    void setSize(qreal size) { m_size = size; }

    // Shows the message unless it is what the editor already shows (its own echo).
    void setMessage(const QString &markup);
    // The markup the view's content stands for.
    QString written() const { return m_written; }
    int renderCount() const { return m_renders; }
    // The runs of the current content.
    QList<TextRun> runs() const;

    // Public so tests can paste without a clipboard.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

Q_SIGNALS:
    void messageEdited(const QString &markup);

protected:

private:
    void contentEdited();

    bool m_slack = true;
    qreal m_size = 14;
    QString m_written;
    bool m_rendering = false;
    int m_renders = 0;
};

} // namespace doduvadiv::app
