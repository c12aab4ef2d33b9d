#pragma once

#include "richtext/TextActions.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace doduvadiv::app {

class SelectableText;

// The sheet that translates a picked text with the AI into a chosen
// language: the source, the translation (or the failure's text) to select
// and copy. Each change of the language runs again; only the newest run
// shows. Nothing is saved. Reaches the model only through TextActions.
// Main thread.
class TranslateSheet : public QDialog {
    Q_OBJECT
public:
    explicit TranslateSheet(const TextActions::Translation &request, QWidget *parent = nullptr);

    const TextActions::Translation &request() const { return m_request; }
    QString language() const { return m_language; }
    // Picks a language as the picker does; the one already chosen runs nothing.
    void setLanguage(const QString &language);
    const QString &result() const { return m_result; }
    bool working() const { return m_working; }
    void copy();

    QComboBox *picker() const { return m_picker; }
    QLabel *sourceLabel() const { return m_source; }
    SelectableText *resultText() const { return m_text; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *doneButton() const { return m_done; }

private:
    void run();
    void refresh();

    TextActions::Translation m_request;
    QString m_language;
    QString m_result;
    bool m_working = false;
    quint64 m_generation = 0;
    QComboBox *m_picker = nullptr;
    QLabel *m_source = nullptr;
    QStackedWidget *m_area = nullptr;
    SelectableText *m_text = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_done = nullptr;
};

} // namespace doduvadiv::app
