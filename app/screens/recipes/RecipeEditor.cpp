/*
 * Turns a form of three texts into a saved recipe through RecipeActions. The recipe passed in
 * stays as opened in m_recipe, and the typed texts are laid over a copy of it only when asked for.
 * Changes of the name or prompt run refresh(), which sets the Save button from canSave(). save()
 * raises m_saving and starts the saving; its end either shows the problem and allows another try,
 * or accepts the dialog.
 */
#include "screens/recipes/RecipeEditor.h"
#include "widgets/RecipeLook.h"

#include "model/AppModel.h"
#include "model/recipes/RecipeActions.h"
#include "model/team/TeamState.h"

#include "base/Text.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
QLabel *editorCaption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(TextStyles::caption());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
    label->setPalette(pal);
    return label;
}
} // namespace

RecipeEditor::RecipeEditor(AppModel &model, Recipe recipe, QWidget *parent)
    : QDialog(parent), m_model(&model), m_recipe(std::move(recipe)) {
    setFixedWidth(520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("editorTitle"));
    m_title->setFont(Fonts::system(17, QFont::DemiBold));
    // Blankness is tested first, so a recipe without name and prompt reads "New recipe" whatever
    // its origin.
    m_title->setText(isNew() ? tr("New recipe")
                     : m_recipe.origin == Recipe::Origin::Team ? tr("Edit team recipe")
                                                               : tr("Edit recipe"));
    setWindowTitle(m_title->text());
    column->addWidget(m_title);

    auto *fields = new QFormLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setVerticalSpacing(14);
    m_name = new QLineEdit(m_recipe.name, this);
    m_name->setAccessibleName(tr("Name"));
    m_name->setPlaceholderText(tr("Weekly revenue review"));
    fields->addRow(tr("Name"), m_name);
    m_detail = new QLineEdit(m_recipe.description, this);
    m_detail->setAccessibleName(tr("Description"));
    m_detail->setPlaceholderText(tr("What it's for, in a line"));
    fields->addRow(tr("Description"), m_detail);
    column->addLayout(fields);

    auto *promptBlock = new QVBoxLayout;
    promptBlock->setSpacing(4);
    auto *promptLabel = new QLabel(tr("Prompt"), this);
    promptLabel->setFont(TextStyles::callout(QFont::Medium));
    promptBlock->addWidget(promptLabel);
    m_prompt = new QPlainTextEdit(this);
    m_prompt->setAccessibleName(tr("Prompt"));
    m_prompt->setFont(TextStyles::body());
    m_prompt->setMinimumHeight(160);
    // Tab moves on to the next field instead of typing a tab, so the keyboard can leave the
    // prompt.
    m_prompt->setTabChangesFocus(true);
    m_prompt->setPlainText(m_recipe.prompt);
    promptBlock->addWidget(m_prompt);
    promptBlock->addWidget(editorCaption(tr("Write it like a question to Ask. Use {company} where a company's name goes, and "
                                      "it can run for one company from Accounts."),
                                   this));
    column->addLayout(promptBlock);

    // The team is read once, as the sheet opens. Without one, or for a team recipe, m_share stays
    // null, and save() takes that as not sharing.
    const std::optional<QString> team = model.teams()->activeTeamID();
    if (m_recipe.origin != Recipe::Origin::Team && team) {
        m_share = new QCheckBox(tr("Share with %1").arg(model.teams()->activeTeamName()), this);
        m_share->setObjectName(QStringLiteral("shareToggle"));
        column->addWidget(m_share);
        column->addWidget(editorCaption(tr("Teammates get the prompt only. It runs on each person's own meetings."), this));
    }

    m_problem = RecipeLook::problemLabel(this);
    column->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    // An auto-default button becomes the default when it takes focus; with this off, Enter keeps
    // pressing Save.
    m_cancel->setAutoDefault(false);
    // Escape rejects the sheet; a save already under way still finishes.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &RecipeEditor::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Connected last because refresh() uses m_save. The description has no part in canSave(), so
    // it isn't watched.
    connect(m_name, &QLineEdit::textChanged, this, &RecipeEditor::refresh);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, &RecipeEditor::refresh);
    refresh();
}

// Starting from the opened recipe carries over what the form doesn't show, such as its id, symbol
// and category.
Recipe RecipeEditor::edited() const {
    Recipe out = m_recipe;
    out.name = Text::trimmedBlanks(m_name->text());
    out.description = Text::trimmedBlanks(m_detail->text());
    out.prompt = m_prompt->toPlainText().trimmed();
    return out;
}

// Tests the trimmed texts, so a name of blanks alone doesn't count; the description may be empty.
// It is false while a save runs, which keeps a second one from starting.
bool RecipeEditor::canSave() const {
    return !m_saving && !Text::trimmedBlanks(m_name->text()).isEmpty() && !m_prompt->toPlainText().trimmed().isEmpty();
}

void RecipeEditor::refresh() {
    m_save->setText(m_saving ? tr("Saving…") : tr("Save"));
    m_save->setEnabled(canSave());
}

void RecipeEditor::save() {
    if (!canSave() || !m_model)
        return;
    // Read before the save starts, so what is typed meanwhile isn't part of it.
    const Recipe recipe = edited();
    m_saving = true;
    refresh();
    // With the dialog as context, the lambda isn't called once the dialog is gone.
    QCoro::connect(m_model->recipes()->saveFromEditor(recipe, m_share && m_share->isChecked()), this,
                   [this](const std::optional<QString> &problem) {
                       // Lowered before refresh(), which would otherwise leave the button off and
                       // reading "Saving…".
                       m_saving = false;
                       if (problem) {
                           m_problem->setText(*problem);
                           m_problem->show();
                           refresh();
                           return;
                       }
                       accept();
                   });
}

} // namespace doduvadiv::app
