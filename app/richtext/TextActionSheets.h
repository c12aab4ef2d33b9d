#pragma once

#include "richtext/TextActions.h"

#include <QObject>
#include <QPointer>

class QDialog;

namespace doduvadiv::app {

class FixWordSheet;
class TranslateSheet;

// Shows the pending fix and translation requests raised in one window as
// sheets on that window: each window (the main window, the in-call panel)
// has one, with its own origin, and ignores the other's requests. A new
// request replaces the open sheet; closing a sheet clears its request and
// gives the keyboard back to the window's field that had it. Main thread.
class TextActionSheets : public QObject {
    Q_OBJECT
public:
    TextActionSheets(QWidget *window, TextActions::Origin origin);

    FixWordSheet *fixSheet() const;
    TranslateSheet *translateSheet() const;

private:
    void showFix();
    void showTranslation();
    void present(QDialog *sheet);
    void returnFocus();

    QPointer<QWidget> m_window;
    TextActions::Origin m_origin;
    QPointer<FixWordSheet> m_fix;
    QPointer<TranslateSheet> m_translate;
    // The window's focus widget when a sheet opened.
    QPointer<QWidget> m_focus;
};

} // namespace doduvadiv::app
