#pragma once

#include "richtext/RichText.h"

#include <QFrame>

class QLabel;
class QMimeData;
class QToolButton;

namespace doduvadiv::app {

class RichSelectableText;

// A fenced block of a reply as a card. A message fence ("message", "slack",
// "email", "draft", "text" or none) is a message to send: titled "Copy-ready",
// shown formatted and copied with its formatting. Any other fence is code, shown
// monospaced and copied as plain text. Main thread.
class CodeCard : public QFrame {
    Q_OBJECT
public:
    CodeCard(const QString &language, const QString &text, qreal scale, QWidget *parent = nullptr);

    static bool isMessage(const QString &language);
    static RichText::Content formatted(const QString &message, qreal size);
    // The three flavours copied for a message: plain text, HTML and RTF.
    static QMimeData *formattedMimeData(const QString &message);
    // Puts the message on the clipboard as plain text, HTML and RTF; true when stored.
    static bool copyFormatted(const QString &message);

    bool copied() const { return m_copied; }
    QString title() const;
    QToolButton *copyButton() const { return m_button; }
    RichSelectableText *textView() const { return m_text; }
    void copy();

    static constexpr int copiedMilliseconds = 1500;

private:
    void showCopied();

    QString m_language;
    QString m_body;
    bool m_message = false;
    bool m_copied = false;
    QLabel *m_title = nullptr;
    QToolButton *m_button = nullptr;
    RichSelectableText *m_text = nullptr;
};

} // namespace doduvadiv::app
