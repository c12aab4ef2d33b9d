#include "richtext/TextActionSheets.h"

#include "richtext/FixWordSheet.h"
#include "richtext/TranslateSheet.h"

#include <utility>

namespace doduvadiv::app {

namespace {
template <typename Sheet>
void dismiss(QPointer<Sheet> &sheet) {
    if (!sheet)
        return;
    Sheet *old = sheet;
    sheet = nullptr;
    old->disconnect(); // closing a replaced sheet clears nothing
    old->close();
}
} // namespace

TextActionSheets::TextActionSheets(QWidget *window, TextActions::Origin origin)
    : QObject(window), m_window(window), m_origin(origin) {
    TextActions &actions = TextActions::shared();
    connect(&actions, &TextActions::fixChanged, this, &TextActionSheets::showFix);
    connect(&actions, &TextActions::translationChanged, this, &TextActionSheets::showTranslation);
    showFix();
    showTranslation();
}

// A sheet of the window: modal to it alone, so the other window stays usable.
void TextActionSheets::present(QDialog *sheet) {
    if (!m_fix != !m_translate) // the first sheet open: the window's own focus
        m_focus = m_window->focusWidget();
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

// The window may not be active when the sheet goes (the panel seldom is):
// typing goes on where it was, in this window, never in another one.
void TextActionSheets::returnFocus() {
    if (m_fix || m_translate || !m_window || !m_window->isVisible())
        return;
    QPointer<QWidget> focus = std::exchange(m_focus, nullptr);
    m_window->activateWindow();
    if (focus && focus->window() == m_window && focus->isVisible())
        focus->setFocus(Qt::OtherFocusReason);
}

FixWordSheet *TextActionSheets::fixSheet() const { return m_fix; }
TranslateSheet *TextActionSheets::translateSheet() const { return m_translate; }

void TextActionSheets::showFix() {
    const std::optional<TextActions::Fix> &fix = TextActions::shared().fix();
    const bool mine = fix && fix->origin == m_origin;
    if (m_fix && (!mine || m_fix->fix().id != fix->id))
        dismiss(m_fix);
    if (!mine || m_fix || !m_window)
        return;
    m_fix = new FixWordSheet(*fix, m_window);
    connect(m_fix, &QDialog::finished, this, [this, id = fix->id] {
        QMetaObject::invokeMethod(this, &TextActionSheets::returnFocus, Qt::QueuedConnection);
        TextActions &actions = TextActions::shared();
        if (actions.fix() && actions.fix()->id == id)
            actions.setFix(std::nullopt);
    });
    present(m_fix);
}

void TextActionSheets::showTranslation() {
    const std::optional<TextActions::Translation> &request = TextActions::shared().translation();
    const bool mine = request && request->origin == m_origin;
    if (m_translate && (!mine || m_translate->request().id != request->id))
        dismiss(m_translate);
    if (!mine || m_translate || !m_window)
        return;
    m_translate = new TranslateSheet(*request, m_window);
    connect(m_translate, &QDialog::finished, this, [this, id = request->id] {
        QMetaObject::invokeMethod(this, &TextActionSheets::returnFocus, Qt::QueuedConnection);
        TextActions &actions = TextActions::shared();
        if (actions.translation() && actions.translation()->id == id)
            actions.setTranslation(std::nullopt);
    });
    present(m_translate);
}

} // namespace doduvadiv::app
