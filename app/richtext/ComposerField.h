#pragma once

#include "richtext/MenuTextView.h"

namespace doduvadiv::app {

// The growing input of Ask and the in-call chat: Return sends, Shift-Return or
// Alt-Return starts a new line; it grows with its text up to `maxLines` lines
// and then scrolls. The owner keeps the text (textEdited out, setText in).
// Main thread.
class ComposerField : public MenuTextView {
    Q_OBJECT
public:
    explicit ComposerField(QWidget *parent = nullptr);

    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);
    // Replaces the text when it differs, caret at the end; an equal text is left alone.
    void setText(const QString &text);
    QString text() const { return toPlainText(); }

    // A request for keyboard focus; answered later on the event loop, and cleared
    // (focusRequested() false) once the field took focus. Already focused: stays requested.
    void requestFocus();
    bool focusRequested() const { return m_focusRequested; }

    int lineHeight() const;
    // Width (300 when none, at least 40) and height for a proposed width.
    QSize sizeFor(int proposedWidth) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return sizeFor(width).height(); }
    QSize sizeHint() const override { return sizeFor(width() > 0 ? width() : -1); }

Q_SIGNALS:
    void textEdited(const QString &text);
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    int m_maxLines = 5;
    bool m_focusRequested = false;
    bool m_settingText = false;
};

} // namespace doduvadiv::app
