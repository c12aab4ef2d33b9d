#pragma once

#include "learning/Recipe.h"

#include <QDialog>
#include <functional>

class QLabel;
class QTextEdit;
class QPushButton;

namespace doduvadiv::app {

// A recipe shown before it runs, read only: its icon, title and byline, its
// description, the prompt as stored with a copy button, where it runs, and
// Close and Run Recipe, plus Edit… and Save a Copy… when the opener gives
// them. Buttons that hand over close the sheet first, then call the opener.
// Main thread.
class RecipePreview : public QDialog {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    RecipePreview(Recipe recipe, Action run, Action edit, Action copy, QWidget *parent = nullptr);

    // "Comes with Doduvadiv", "Yours", "Shared by <author>" or "Team".
    static QString byline(const Recipe &recipe);
    static QString runNote(const Recipe &recipe);

    const Recipe &recipe() const { return m_recipe; }
    QPushButton *button(const QString &text) const;
    QTextEdit *promptBox() const { return m_prompt; }

private:
    // Closes the sheet, then hands over.
    void handOver(const Action &action);

    Recipe m_recipe;
    QTextEdit *m_prompt = nullptr;
};

} // namespace doduvadiv::app
