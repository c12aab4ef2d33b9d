/*
 * Extends a text edit with its own context menu, link clicks, plain copying and file pasting. A
 * right-click goes through buildMenu, which may first select the word under the pointer, then adds
 * its own entries and takes over what is left of Qt's standard menu. The translate, fix and ask
 * entries act on the selection as it stands when they are triggered, through TextActions or the
 * translate popover. Links need a press and a release that agree, so those two handlers share
 * m_pressedAnchor and m_pressedAt.
 */
#include "richtext/MenuTextView.h"

#include "richtext/TranslatePopover.h"

#include "base/Text.h"
#include "model/settings/AppSettings.h"
#include "widgets/LinkOpener.h"

#include <QAbstractTextDocumentLayout>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace doduvadiv::app {

namespace {
// Standard items our own menu replaces.
bool isReplaced(const QAction *action) {
    // Qt gives its standard actions these object names, so the match does not depend on the
    // language of the labels.
    static const QStringList names{QStringLiteral("edit-cut"), QStringLiteral("edit-copy"), QStringLiteral("edit-paste")};
    return names.contains(action->objectName());
}
} // namespace

// Without tracking, move events arrive only while a button is down, and the hand cursor over links
// would not appear on hover.
MenuTextView::MenuTextView(QWidget *parent) : QTextEdit(parent) {
    viewport()->setMouseTracking(true);
}

// The width is compared exactly, so callers should pass whole pixels. An empty result means the
// kept layout does not fit the question and the caller has to measure another way.
std::optional<qreal> MenuTextView::ownLayoutHeight(qreal width) const {
    if (document()->pageSize().width() != width || document()->documentMargin() != 0)
        return std::nullopt;
    return document()->documentLayout()->documentSize().height();
}

// Qt separates paragraphs in selectedText with U+2029, which becomes a newline here before
// trimming.
QString MenuTextView::selection() const { return Text::trimmed(textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n')); }

// Shortens from 29 characters on: 28 stay whole, while 29 become the first 26 plus an ellipsis, 27
// in all.
QString MenuTextView::menuLabel(const QString &selection) {
    return Text::characterCount(selection) >= 29 ? Text::prefix(selection, 26) + QStringLiteral("\u2026") : selection;
}

// Only builds the menu; the caller shows it. The word selection comes first because the enabled
// states and the labels below read the text cursor.
QMenu *MenuTextView::buildMenu(const QPoint &position) {
    if (isReadOnly() && !textCursor().hasSelection()) {
        QTextCursor at = cursorForPosition(position);
        const QRect caret = cursorRect(at);
        // characterCount includes the final paragraph separator, so this is the last cursor
        // position: "abc" counts 4 and gives 3. An empty document gives 0 and selects nothing.
        const int end = document()->characterCount() - 1;
        // Beyond the end of the text nothing is selected.
        const bool pastEnd = at.position() >= end && position.x() > caret.right();
        if (!pastEnd && end > 0) {
            // A click on the right half of the last character lands on the end position; one step
            // back puts the cursor inside the last word.
            if (at.position() >= end)
                at.movePosition(QTextCursor::PreviousCharacter);
            at.select(QTextCursor::WordUnderCursor);
            if (at.hasSelection())
                setTextCursor(at);
        }
    }
    QMenu *system = createStandardContextMenu(viewport()->mapToGlobal(position));
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The standard menu still owns the actions moved out of it below, so it has to live as long as
    // the new menu and is deleted with it. Passing the window flags keeps it a popup; setParent
    // without them would turn it into an embedded child.
    system->setParent(menu, system->windowFlags());
    if (!isReadOnly()) {
        QAction *cut = menu->addAction(tr("Cut"), QKeySequence(QKeySequence::Cut), this, &QTextEdit::cut);
        cut->setObjectName(QStringLiteral("edit-cut"));
        cut->setEnabled(textCursor().hasSelection());
    }
    QAction *copyAction = menu->addAction(tr("Copy"), QKeySequence(QKeySequence::Copy), this, &QTextEdit::copy);
    copyAction->setObjectName(QStringLiteral("edit-copy"));
    copyAction->setEnabled(textCursor().hasSelection());
    if (!isReadOnly()) {
        QAction *paste = menu->addAction(tr("Paste"), QKeySequence(QKeySequence::Paste), this, &QTextEdit::paste);
        paste->setObjectName(QStringLiteral("edit-paste"));
        paste->setEnabled(canPaste());
    }
    // Trimmed, unlike the check behind Cut and Copy: a selection of spaces alone can be copied but
    // gets no translate, fix or ask entry.
    const QString selected = selection();
    if (!selected.isEmpty()) {
        menu->addSeparator();
        QMenu *translate = menu->addMenu(tr("Translate"));
        const QString ticked = TranslateDefaults::language();
        for (const QString &language : TextActions::languages()) {
            QAction *item = translate->addAction(language, this, [this, language] { translateSelection(language); });
            item->setObjectName(QStringLiteral("translate:"));
            item->setCheckable(true);
            item->setChecked(language == ticked);
        }
        const QString label = menuLabel(selected);
        if (source.correctable)
            menu->addAction(tr("Fix \u201C") + label + tr("\u201D\u2026"), this, &MenuTextView::fixSelection)
                ->setObjectName(QStringLiteral("fixSelection:"));
        if (isReadOnly())
            menu->addAction(tr("Ask Doduvadiv about \u201C") + label + tr("\u201D"), this,
                            &MenuTextView::askAboutSelection)
                ->setObjectName(QStringLiteral("askAboutSelection:"));
    }
    if (!source.messageActions.isEmpty()) {
        menu->addSeparator();
        for (const MessageAction &action : source.messageActions) {
            // The action holds its own copy, so it does not refer to `source` after the loop. An
            // empty callback leaves a visible entry that does nothing.
            const auto run = action.run;
            menu->addAction(action.title, this, [run] {
                if (run)
                    run();
            })->setObjectName(QStringLiteral("runMessageAction:"));
        }
    }
    QList<QAction *> kept;
    for (QAction *action : system->actions()) {
        // Besides the replaced items, anything with "translat" in its lowercased name or label is
        // dropped, so Translate is not offered twice.
        if (isReplaced(action) || action->objectName().toLower().contains(QStringLiteral("translat")) ||
            action->text().toLower().contains(QStringLiteral("translat")))
            continue;
        kept.append(action);
    }
    // Separators alone do not justify a further group.
    const bool anyItem = std::any_of(kept.cbegin(), kept.cend(), [](QAction *a) { return !a->isSeparator(); });
    if (anyItem) {
        menu->addSeparator();
        for (QAction *action : kept) {
            const QList<QAction *> current = menu->actions();
            // Dropping items can leave separators side by side. If a separator and Select All
            // remain, the one added above already ends the menu, so the second is skipped.
            if (action->isSeparator() && !current.isEmpty() && current.last()->isSeparator())
                continue;
            system->removeAction(action);
            menu->addAction(action);
        }
    }
    while (!menu->actions().isEmpty() && menu->actions().last()->isSeparator())
        menu->removeAction(menu->actions().last());
    return menu;
}

// popup returns at once, so the menu outlives this call and deletes itself when closed.
void MenuTextView::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = buildMenu(event->pos());
    menu->popup(event->globalPos());
}

// The whole text of the view goes along as the sentence, while the selection is trimmed. A fresh
// id keeps two requests for the same words apart.
void MenuTextView::fixSelection() {
    TextActions::shared().setFix(TextActions::Fix{.id = QUuid::createUuid(),
                                                  .selection = selection(),
                                                  .sentence = toPlainText(),
                                                  .meetingID = source.meetingID,
                                                  .meetingTitle = source.meetingTitle,
                                                  .origin = source.origin});
}

// Does nothing without a model or an `ask` callback. The meeting id is passed in upper case
// without braces; without a meeting it stays empty and the question leaves the meeting out.
void MenuTextView::askAboutSelection() {
    const TextActions &actions = TextActions::shared();
    if (!actions.model() || !actions.access().ask)
        return;
    const QString selected = selection();
    const std::optional<QString> meeting =
        source.meetingID ? std::optional(source.meetingID->toString(QUuid::WithoutBraces).toUpper()) : std::nullopt;
    const QString question = meeting ? tr("What is \u201C%1\u201D in this meeting and why does it matter?").arg(selected)
                                     : tr("What is \u201C%1\u201D and why does it matter?").arg(selected);
    actions.access().ask(question, meeting);
}

// An empty language falls back to the default one. The cursor is a copy taken first, so a slot
// that changes the view's selection does not change the range given to the popover. Positions are
// untrimmed.
void MenuTextView::translateSelection(const QString &language) {
    const QString chosen = language.isEmpty() ? TranslateDefaults::language() : language;
    const QTextCursor cursor = textCursor();
    AppSettings::setTranslateLanguage(chosen);
    Q_EMIT translateRequested(chosen, cursor.selectionStart(), cursor.selectionEnd());
    TranslatePopover::show(this, cursor.selectionStart(), cursor.selectionEnd(), chosen);
}

// The modifiers are set only around the base handler, so code it calls synchronously can read them
// through keyModifiers.
void MenuTextView::keyPressEvent(QKeyEvent *event) {
    m_keyModifiers = event->modifiers();
    QTextEdit::keyPressEvent(event);
    m_keyModifiers = Qt::NoModifier;
}

void MenuTextView::focusInEvent(QFocusEvent *event) {
    QTextEdit::focusInEvent(event);
    if (focusChanged)
        focusChanged(true);
}

void MenuTextView::focusOutEvent(QFocusEvent *event) {
    QTextEdit::focusOutEvent(event);
    if (focusChanged)
        focusChanged(false);
}

// Any button but the left stores an empty link, which keeps the release from opening one.
void MenuTextView::mousePressEvent(QMouseEvent *event) {
    m_pressedAnchor = event->button() == Qt::LeftButton ? anchorAt(event->pos()) : QString();
    m_pressedAt = event->pos();
    QTextEdit::mousePressEvent(event);
}

void MenuTextView::mouseMoveEvent(QMouseEvent *event) {
    viewport()->setCursor(anchorAt(event->pos()).isEmpty() ? (isReadOnly() ? Qt::IBeamCursor : Qt::IBeamCursor)
                                                           : Qt::PointingHandCursor);
    QTextEdit::mouseMoveEvent(event);
}

void MenuTextView::mouseReleaseEvent(QMouseEvent *event) {
    QTextEdit::mouseReleaseEvent(event);
    // A click on a link follows it; a drag that selects text does not. (Qt marks
    // the clicked link as selected, so the distance tells the two apart.)
    const bool click = (event->pos() - m_pressedAt).manhattanLength() < QApplication::startDragDistance();
    // The release must be on the link that was pressed. With a drag distance of 10, moving 3
    // across and 4 down counts 7 and is a click; 6 and 5 count 11 and are a drag.
    if (event->button() == Qt::LeftButton && !m_pressedAnchor.isEmpty() && click &&
        anchorAt(event->pos()) == m_pressedAnchor)
        LinkOpener::open(QUrl(m_pressedAnchor));
    m_pressedAnchor.clear();
}

// Used for both copying and dragging. Read-only text gives plain text alone, with paragraph and
// line separators as newlines; editable text keeps Qt's formats. The caller takes ownership.
QMimeData *MenuTextView::createMimeDataFromSelection() const {
    if (!isReadOnly())
        return QTextEdit::createMimeDataFromSelection();
    auto *data = new QMimeData;
    data->setText(textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n'));
    return data;
}

// Also decides through canPaste whether Paste is enabled, so files and images have to be accepted
// here to reach insertFromMimeData.
bool MenuTextView::canInsertFromMimeData(const QMimeData *source) const {
    return QTextEdit::canInsertFromMimeData(source) || source->hasUrls() || source->hasImage();
}

void MenuTextView::insertFromMimeData(const QMimeData *source) {
    // True only for at least one URL with all of them local: two files and a web link are inserted
    // the ordinary way.
    bool filesOnly = source->hasUrls();
    for (const QUrl &url : source->urls())
        filesOnly = filesOnly && url.isLocalFile();
    const bool imageWithoutText = source->hasImage() && !source->hasText();
    // An image that comes with text is pasted as usual. When the owner has no handler or declines,
    // Qt's insertion takes over.
    if ((filesOnly || imageWithoutText) && pasteFiles && pasteFiles(source))
        return;
    QTextEdit::insertFromMimeData(source);
}

} // namespace doduvadiv::app
