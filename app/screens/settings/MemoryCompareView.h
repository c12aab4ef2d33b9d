#pragma once

#include "model/memory/MemoryNotes.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// Measures the memories answers draw on (mirn when installed, the built-in
// one always) on the user's own questions and shows one card per memory.
// Results live as long as the view. Main thread.
class MemoryCompareView : public QWidget {
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Compare on your data");
    static inline const QString explanation = QStringLiteral(
        "Looks the same questions up in each memory: how fast, and how much it finds. Leave the question empty to "
        "use your open tasks and recent meetings.");
    static inline const QString placeholder = QStringLiteral("Optional: a question to try");
    static inline const QString noMirnNote =
        QStringLiteral("mirn isn't installed, so only the built-in memory was measured.");

    explicit MemoryCompareView(AppModel &model, QWidget *parent = nullptr);

    const std::vector<MemoryComparison> &results() const { return m_results; }
    bool running() const { return m_running; }
    // "12 ms · 2.7 notes · found something for 2 of 3".
    static QString statistics(const MemoryComparison &row);
    // The question with spaces and tabs (not line breaks) cut from both ends.
    static QString trimmed(const QString &question);

    // Starts a run (the button's action); a second one while running is ignored.
    void compare();

Q_SIGNALS:
    void finished();

private:
    void showResults();
    QWidget *card(const MemoryComparison &row);

    QPointer<AppModel> m_model;
    std::vector<MemoryComparison> m_results;
    bool m_running = false;
    QLineEdit *m_question = nullptr;
    QPushButton *m_compare = nullptr;
    QLabel *m_note = nullptr;
    QVBoxLayout *m_cards = nullptr;
};

} // namespace doduvadiv::app
