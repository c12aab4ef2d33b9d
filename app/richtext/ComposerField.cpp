/*
 * Keeps a plain-text input as tall as its wrapped text, between one line and the line limit, and
 * turns key presses into text or a send request. Edits, resizes and a changed limit end in
 * fitHeight, which asks sizeFor for the height at the current width. User edits leave through
 * textEdited, while m_settingText holds that signal back when the owner writes text in.
 */
#include "richtext/ComposerField.h"

#include "widgets/NamedColors.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <cmath>
#include <memory>

namespace doduvadiv::app {

ComposerField::ComposerField(QWidget *parent) : MenuTextView(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QTextEdit::textChanged, this, [this] {
        fitHeight();
        // Text written by setText still resizes the field but is not echoed to its owner as an
        // edit.
        if (!m_settingText)
            Q_EMIT textEdited(toPlainText());
    });
    fitHeight();
}

void ComposerField::setMaxLines(int lines) {
    m_maxLines = qMax(1, lines);
    fitHeight();
}

void ComposerField::setText(const QString &text) {
    // setPlainText would reset the caret and the undo history, so equal text must not reach it.
    if (text == toPlainText())
        return;
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
}

void ComposerField::requestFocus() {
    m_focusRequested = true;
    if (hasFocus())
        return;
    QPointer<ComposerField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->window())
            self->setFocus(Qt::OtherFocusReason);
        self->m_focusRequested = false;
    });
}

int ComposerField::lineHeight() const { return int(std::ceil(QFontMetricsF(font()).lineSpacing())); }

QSize ComposerField::sizeFor(int proposedWidth) const {
    int width = proposedWidth < 0 ? 300 : proposedWidth;
    if (width <= 40)
        width = 40;
    const int line = lineHeight();
    const int most = line * m_maxLines;
    // At the width the field lays its own document out, that layout answers;
    // a copy laid out whole on every key is for other widths only.
    const QTextDocument *measured = document();
    std::unique_ptr<QTextDocument> copy;
    // Measuring at another width or font on the live document would lay out the visible text
    // again, so a clone takes those changes.
    if (qRound(document()->pageSize().width()) != width || document()->defaultFont() != font()) {
        copy.reset(document()->clone());
        copy->setDefaultFont(font());
        copy->setDocumentMargin(0);
        copy->setTextWidth(width);
        measured = copy.get();
    }
    // With a 17-pixel line and a limit of five, a height of 40 stays 40, 10 becomes 17 and 200 is
    // cut to 85.
    const int used = int(std::ceil(measured->documentLayout()->documentSize().height()));
    return {width, qMin(most, qMax(line, used))};
}

void ComposerField::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) {
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
        } else {
            Q_EMIT sendRequested();
        }
        event->accept();
        return;
    }
    MenuTextView::keyPressEvent(event);
}

void ComposerField::resizeEvent(QResizeEvent *event) {
    MenuTextView::resizeEvent(event);
    fitHeight();
}

void ComposerField::fitHeight() {
    const int wanted = sizeFor(width() > 0 ? width() : -1).height();
    // setFixedHeight can bring another resizeEvent and so another call; stopping at an equal
    // height ends that loop.
    if (wanted != height())
        setFixedHeight(wanted);
}

} // namespace doduvadiv::app
