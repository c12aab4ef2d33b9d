#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace doduvadiv::app {

class MenuTextView;

// The content of the translate popover: consent once, then the translation of
// the selected text, with copy and, for editable text, replace. Main thread.
class TranslatePopoverView : public QWidget {
    Q_OBJECT
public:
    TranslatePopoverView(QString text, QString language, std::function<void(const QString &)> replace,
                         std::function<void()> close, QWidget *parent = nullptr);

    // Starts a translation of the text into the chosen language.
    void run();

    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    QString result() const { return m_result; }
    std::optional<QString> error() const { return m_error; }
    bool working() const { return m_working; }
    bool copied() const { return m_copied; }
    bool canReplace() const { return bool(m_replace); }

    // The user agreed that selections may be sent to the connected AI ("translateConsent").
    static bool consent();
    // The consent text's name for the connected AI.
    static QString providerName();

    // Presses of the view's buttons, for the popover and for tests.
    void giveConsent();
    void copy();
    void replace();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QString m_text;
    QString m_language;
    std::function<void(const QString &)> m_replace;
    std::function<void()> m_close;
    QString m_result;
    std::optional<QString> m_error;
    bool m_working = false;
    bool m_copied = false;
    bool m_shown = false;
    quint64 m_generation = 0; // of the newest run; older answers are dropped

    QComboBox *m_picker = nullptr;
    QStackedWidget *m_content = nullptr;
    QLabel *m_consentText = nullptr;
    QLabel *m_errorText = nullptr;
    QTextBrowser *m_resultText = nullptr;
    QWidget *m_buttons = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_replaceButton = nullptr;
};

// The popover next to a text view's selection. At most one is open; it closes
// on a click elsewhere, on Escape, after Replace or when the next one opens,
// and gives the keyboard back to its text view.
class TranslatePopover : public QFrame {
    Q_OBJECT
public:
    // Opens for the document range [start, end) of the view; nothing for an empty range.
    static void show(MenuTextView *view, int start, int end, const QString &language);
    static TranslatePopover *current();
    // Puts `replacement` over [start, end) only while the view is editable and
    // that range still holds `expected`, then selects it; false when refused.
    // Ranges count UTF-16 units.
    static bool replaceIfUnchanged(MenuTextView *view, int start, int end, const QString &expected,
                                   const QString &replacement);

    TranslatePopoverView *content() const { return m_content; }
    // Where the popover points, in the view's viewport coordinates.
    QRect anchor() const { return m_anchor; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TranslatePopover(MenuTextView *view, int start, int end, const QString &language);
    void replaceSelection(const QString &translation);

    QPointer<MenuTextView> m_view;
    int m_start = 0;
    int m_end = 0;
    QString m_selected;
    QRect m_anchor;
    TranslatePopoverView *m_content = nullptr;
};

} // namespace doduvadiv::app
