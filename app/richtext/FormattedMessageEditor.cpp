/*
 * Shows markup as formatted text and turns edits of that text back into markup. setMessage builds
 * the document from CodeCard::formatted, while contentEdited reads it through runs and emits what
 * MessageMarkup::markup makes of them. m_written holds the latest markup of either direction, and
 * m_rendering keeps a build from being reported as an edit. A new size or slack setting changes
 * nothing on screen by itself; it counts from the next build or edit.
 */
#include "richtext/FormattedMessageEditor.h"

#include "richtext/CodeCard.h"
#include "richtext/RichText.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace doduvadiv::app {

FormattedMessageEditor::FormattedMessageEditor(QWidget *parent) : MenuTextView(parent) {
    setAcceptRichText(true);
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    QTextCharFormat typing;
    typing.setFont(Fonts::system(m_size));
    typing.setForeground(NamedColors::color(NamedColor::Label));
    setCurrentCharFormat(typing);
    connect(document(), &QTextDocument::contentsChanged, this, &FormattedMessageEditor::contentEdited);
}

void FormattedMessageEditor::setMessage(const QString &markup) {
    // A rebuild on the editor's own echo would disturb the caret while typing. The render count
    // lets the first message be built even if it equals the initial m_written.
    if (markup == m_written && m_renders > 0)
        return;
    m_written = markup;
    m_rendering = true;
    RichText::build(*document(), CodeCard::formatted(markup, m_size));
    m_rendering = false;
    ++m_renders;
}

QList<TextRun> FormattedMessageEditor::runs() const {
    QList<TextRun> runs;
    // Blocks "a" and "b" give the runs "a", a line break and "b"; the break stands before a block,
    // so none trails the last one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            runs.append(TextRun{.text = QStringLiteral("\n")});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            TextRun run;
            // A soft break inside a block is stored as U+2028 and becomes an ordinary line break
            // here.
            run.text = fragment.text().replace(QChar::LineSeparator, u'\n');
            run.bold = format.fontWeight() >= QFont::DemiBold;
            run.italic = format.fontItalic();
            run.strike = format.fontStrikeOut();
            run.code = format.fontFixedPitch();
            if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                // An address that fails strict parsing or has no scheme is dropped, and its text
                // stays as a run without a link.
                const QUrl url(format.anchorHref(), QUrl::StrictMode);
                if (url.isValid() && !url.scheme().isEmpty())
                    run.link = url.toString();
            }
            runs.append(run);
        }
    }
    return runs;
}

void FormattedMessageEditor::contentEdited() {
    if (m_rendering)
        return;
    const QString markup = MessageMarkup::markup(runs(), m_slack);
    m_written = markup;
    Q_EMIT messageEdited(markup);
}

bool FormattedMessageEditor::canInsertFromMimeData(const QMimeData *source) const {
    return source->hasText() || source->hasHtml();
}

void FormattedMessageEditor::insertFromMimeData(const QMimeData *source) {
    // Pictures are never taken in; pasted text keeps no outside formatting but ours.
    if (source->hasText())
        textCursor().insertText(source->text());
}

} // namespace doduvadiv::app
