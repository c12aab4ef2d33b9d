#pragma once

#include "richtext/TextActions.h"

#include <QTextEdit>

#include <functional>
#include <optional>

class QMenu;
class QMimeData;

namespace doduvadiv::app {

// The application's one text view, for selectable read-only text and for the
// composer: one context menu (cut, copy, paste, translate, fix a misheard word,
// the owner's message actions, then the standard items that are left), plain
// copy from read-only text, pasted files handed to the owner, links opened
// through LinkOpener. Main thread.
class MenuTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit MenuTextView(QWidget *parent = nullptr);

    TextSource source;
    // Takes pasted files, or an image without text; true when it took them.
    std::function<bool(const QMimeData *)> pasteFiles;
    std::function<void(bool)> focusChanged;

    QString placeholder() const { return placeholderText(); }
    void setPlaceholder(const QString &text) { setPlaceholderText(text); }
    // Modifiers of the key being handled; none at other times.
    Qt::KeyboardModifiers keyModifiers() const { return m_keyModifiers; }

    // The context menu for a right-click at `position` (viewport coordinates);
    // selects the word there first in read-only text without a selection.
    QMenu *buildMenu(const QPoint &position);
    // The selection, trimmed.
    QString selection() const;
    static QString menuLabel(const QString &selection);

    // Public so tests can paste without a clipboard.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

Q_SIGNALS:
    // The user picked a language under Translate; the range is the raw selection.
    void translateRequested(const QString &language, int start, int end);

protected:
    // The document's height from the layout the view keeps, when it is laid out
    // at `width` without a margin: it was built on as the text changed, where a
    // copy would be laid out whole.
    std::optional<qreal> ownLayoutHeight(qreal width) const;

    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void fixSelection();
    void askAboutSelection();
    void translateSelection(const QString &language);

    Qt::KeyboardModifiers m_keyModifiers = Qt::NoModifier;
    QString m_pressedAnchor;
    QPoint m_pressedAt;
};

} // namespace doduvadiv::app
