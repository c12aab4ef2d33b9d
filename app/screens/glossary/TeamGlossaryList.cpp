/*
 * Shows a team's glossary terms as cards below a form that adds or edits one term. TeamTermsFilter
 * sits between the model's shared term rows and the cards, and the outer page passes its search
 * text down through setSearch(). A card's menu calls edit() or remove() on the list; edit() loads
 * the form, and save() sends it. Saving and deleting run as tasks that report back through
 * setProblem(), where no value means success. Form, buttons and messages are redrawn by refresh()
 * from m_editing, m_working, m_problem and the filter, so code that changes one of these has to
 * end there.
 */
#include "screens/glossary/TeamGlossaryList.h"

#include "model/AppModel.h"
#include "model/glossary/GlossaryRules.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamState.h"
#include "richtext/SelectableText.h"
#include "widgets/GlossaryParts.h"
#include "widgets/LazyRows.h"
#include "widgets/CardParts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include "base/TaskHandle.h"
#include "widgets/MenuButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

namespace doduvadiv::app {

// An unchanged search returns early and spares a new pass over all rows; otherwise
// filterAcceptsRow() is asked again for each of them.
void TeamTermsFilter::setSearch(const QString &search) {
    if (search == m_search)
        return;
    m_search = search;
    invalidateFilter();
}

// Takes a row of the filtered list and maps it to the source. With a search that keeps source rows
// 2 and 5, row 1 gives the term at 5. The row must be below rowCount(), as nothing checks it here,
// and the source model must be a KeyedRows of terms for the cast to hold.
const TeamTools::Term &TeamTermsFilter::term(int row) const {
    auto *rows = static_cast<KeyedRows<TeamTools::Term> *>(sourceModel());
    return rows->rows()[size_t(mapToSource(index(row, 0)).row())];
}

bool TeamTermsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    if (m_search.isEmpty())
        return true;
    // sourceRow already counts in the source model, so unlike in term() no mapping is needed.
    auto *rows = static_cast<KeyedRows<TeamTools::Term> *>(sourceModel());
    const TeamTools::Term &t = rows->rows()[size_t(sourceRow)];
    // A match in either text is enough, so a search can find a term by a word of its meaning.
    return GlossaryRules::containsText(t.term, m_search) || GlossaryRules::containsText(t.meaning, m_search);
}

namespace {

// One team term: the name and its menu, the meaning, who added and edited it.
class TeamTermCard : public GlossaryCard {
public:
    TeamTermCard(TeamGlossaryList *list, QWidget *parent) : GlossaryCard(true, parent), m_list(list) {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(14, 14, 14, 14);
        col->setSpacing(6);
        auto *header = new QHBoxLayout;
        m_term = CardParts::text(QString(), TextStyles::title3(QFont::DemiBold),
                                 NamedColors::color(NamedColor::Label, palette()), true, this);
        header->addWidget(m_term, 1, Qt::AlignBaseline);
        m_menuButton = new QToolButton(this);
        m_menuButton->setAutoRaise(true);
        m_menuButton->setPopupMode(QToolButton::InstantPopup);
        hideMenuArrow(m_menuButton);
        m_menuButton->setIcon(Symbols::icon(QStringLiteral("ellipsis"), NamedColors::color(NamedColor::SecondaryLabel, palette())));
        m_menuButton->setObjectName(QStringLiteral("termMenu"));
        m_menuButton->setText(QStringLiteral("\u22EF"));
        m_menu = new QMenu(m_menuButton);
        m_menuButton->setMenu(m_menu);
        header->addWidget(m_menuButton, 0, Qt::AlignTop);
        col->addLayout(header);
        m_meaning = new SelectableText(TextStyles::body(), this);
        col->addWidget(m_meaning);
        m_by = CardParts::text(QString(), TextStyles::caption(), NamedColors::color(NamedColor::SecondaryLabel, palette()),
                               true, this);
        col->addWidget(m_by);
    }
    // Fills the card for a term, both when it is new and when the list binds it to another row, so
    // everything that depends on the term has to be set here.
    void show(const TeamTools::Term &term) {
        m_term->setText(term.term);
        m_meaning->setText(term.meaning);
        m_by->setText(GlossaryRules::addedByLine(term));
        // The old actions hold the previous term; without clearing, the menu would grow with each
        // call and act on terms the card no longer shows.
        m_menu->clear();
        // The actions test this pointer before use and carry their own copy of the term, so they
        // do not depend on the row staying where it is.
        QPointer<TeamGlossaryList> list = m_list;
        m_menu->addAction(TeamGlossaryList::tr("Edit"), m_menu, [list, term] {
            if (list)
                list->edit(term);
        });
        if (term.canDelete)
            m_menu->addAction(TeamGlossaryList::tr("Delete"), m_menu, [list, term] {
                if (list)
                    list->remove(term);
            });
    }

private:
    // Guarded rather than a plain pointer, since the list may be destroyed before a menu action
    // runs.
    QPointer<TeamGlossaryList> m_list;
    QLabel *m_term;
    QToolButton *m_menuButton;
    QMenu *m_menu;
    SelectableText *m_meaning;
    QLabel *m_by;
};

} // namespace

TeamGlossaryList::TeamGlossaryList(AppModel &model, const QString &search, QWidget *parent)
    : QWidget(parent), m_model(&model), m_search(search) {
    m_filter = new TeamTermsFilter(this);
    // The rows belong to the model and are shared, so terms loaded or changed elsewhere reach the
    // cards without a copy being kept here.
    m_filter->setSourceModel(model.glossary()->termRows());
    m_filter->setSearch(search);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *columnHost = new QWidget(page);
    // Same limit as the term list of the glossary page, so the column keeps its width when the
    // filter changes.
    columnHost->setMaximumWidth(860);
    centre->addWidget(columnHost);
    auto *col = new QVBoxLayout(columnHost);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    col->addWidget(CardParts::text(tr("Your team's own words. Hints explain them the same way for everyone, and "
                                      "transcription spells them right."),
                                   TextStyles::callout(), secondary, true, columnHost));

    auto *editor = new GlossaryCard(false, columnHost);
    auto *e = new QVBoxLayout(editor);
    e->setContentsMargins(14, 14, 14, 14);
    e->setSpacing(8);
    m_editorTitle = CardParts::text(QString(), TextStyles::headline(), NamedColors::color(NamedColor::Label, palette()),
                                    false, editor);
    e->addWidget(m_editorTitle);
    m_term = new QLineEdit(editor);
    m_term->setPlaceholderText(tr("Term, e.g. NRR"));
    m_term->setAccessibleName(tr("Term"));
    e->addWidget(m_term);
    m_meaning = new QPlainTextEdit(editor);
    m_meaning->setPlaceholderText(tr("What it means at your company"));
    m_meaning->setAccessibleName(tr("Meaning"));
    // Tab leaves the field for the next control instead of being typed into the meaning.
    m_meaning->setTabChangesFocus(true);
    // The field may be between two and five text lines high, plus 12 pixels. With a line spacing
    // of 16, that is 44 to 92 pixels.
    const int line = m_meaning->fontMetrics().lineSpacing();
    m_meaning->setMinimumHeight(2 * line + 12);
    m_meaning->setMaximumHeight(5 * line + 12);
    e->addWidget(m_meaning);
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("Cancel"), editor);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_save = new QPushButton(editor);
    m_save->setDefault(true);
    buttons->addWidget(m_save);
    e->addLayout(buttons);
    m_problemRow = new QWidget(editor);
    auto *problem = new QHBoxLayout(m_problemRow);
    problem->setContentsMargins(0, 0, 0, 0);
    problem->setSpacing(6);
    const QColor orange = NamedColors::color(NamedColor::Orange, palette());
    problem->addWidget(CardParts::symbol(QStringLiteral("exclamationmark.triangle.fill"), 12, orange, m_problemRow));
    m_problemText = CardParts::text(QString(), TextStyles::callout(), orange, true, m_problemRow);
    problem->addWidget(m_problemText, 1);
    e->addWidget(m_problemRow);
    col->addWidget(editor);

    m_empty = CardParts::text(QString(), TextStyles::callout(), secondary, true, columnHost);
    m_empty->setContentsMargins(0, 8, 0, 0);
    col->addWidget(m_empty);
    // The first function makes a card and fills it, the second fills an existing one. Both look
    // the term up through the filter, as their row numbers count filtered rows.
    m_cards = LazyRows::column(
        m_filter, KeyedRows<TeamTools::Term>::RecordRole, std::numeric_limits<int>::max(),
        [this](int row, QWidget *parent) -> QWidget * {
            auto *card = new TeamTermCard(this, parent);
            card->show(m_filter->term(row));
            return card;
        },
        [this](QWidget *w, int row) { static_cast<TeamTermCard *>(w)->show(m_filter->term(row)); }, columnHost);
    m_cards->setRowSpacing(12);
    col->addWidget(m_cards);
    col->addStretch(1);
    scroll->setWidget(page);

    connect(m_cancel, &QPushButton::clicked, this, &TeamGlossaryList::cancel);
    connect(m_save, &QPushButton::clicked, this, &TeamGlossaryList::save);
    // Each keystroke runs refresh(), which decides anew whether the form can be saved.
    connect(m_term, &QLineEdit::textChanged, this, &TeamGlossaryList::refresh);
    connect(m_meaning, &QPlainTextEdit::textChanged, this, &TeamGlossaryList::refresh);
    // The empty message depends on the filter's row count, so it has to be looked at again when
    // the shown rows change.
    connect(m_cards, &LazyRows::rowsShown, this, &TeamGlossaryList::refresh);
    // Sets the editor title and save label, which were created without text, and hides the parts
    // that do not apply yet.
    refresh();
}

// The text is kept here as well as in the filter, because refresh() needs it to choose between the
// two empty messages.
void TeamGlossaryList::setSearch(const QString &search) {
    m_search = search;
    m_filter->setSearch(search);
    refresh();
}

QString TeamGlossaryList::editorTitle() const { return m_editorTitle->text(); }

// Asks whether the label itself was hidden, not whether it is visible on screen, so the answer
// also holds while a parent is not shown.
QString TeamGlossaryList::emptyText() const { return m_empty->isHidden() ? QString() : m_empty->text(); }

QStringList TeamGlossaryList::shownTerms() const {
    QStringList out;
    for (int r = 0; r < m_filter->rowCount(); ++r)
        out << m_filter->term(r).term;
    return out;
}

// m_editing is set first because filling the fields already triggers refresh() through their
// change signals. The last call is still needed: fields that held the same text send no signal.
void TeamGlossaryList::edit(const TeamTools::Term &term) {
    m_editing = term.id;
    m_term->setText(term.term);
    m_meaning->setPlainText(term.meaning);
    refresh();
}

// Returns the form to adding a term. A problem on display stays, as it is replaced when a save or
// delete finishes.
void TeamGlossaryList::cancel() {
    m_editing.reset();
    m_term->clear();
    m_meaning->clear();
    refresh();
}

void TeamGlossaryList::setProblem(std::optional<QString> problem) {
    m_problem = std::move(problem);
    refresh();
}

// Repeats the check behind the save button, since the method is public and can be called without
// it. m_working lets one save run at a time.
void TeamGlossaryList::save() {
    if (!m_model || m_working || !GlossaryRules::canSaveTeamTerm(m_term->text(), m_meaning->toPlainText()))
        return;
    // The team is fixed when the save starts, so switching teams while it runs does not redirect
    // the term.
    const std::optional<QString> team = m_model->teams()->activeTeamID();
    if (!team)
        return;
    m_working = true;
    refresh();
    QPointer<TeamGlossaryList> self(this);
    QPointer<AppModel> model = m_model;
    // Trimmed copies are taken now, so typing during the save does not change what is sent. "  NRR
    // " goes out as "NRR".
    const QString term = m_term->text().trimmed(), meaning = m_meaning->toPlainText().trimmed(), teamID = *team;
    TaskHandle::start([self, model, term, meaning, teamID](CancelToken) -> QCoro::Task<void> {
        if (!model)
            co_return;
        auto saving = model->glossary()->saveTeamTerm(term, meaning, teamID);
        const std::optional<QString> problem = co_await std::move(saving);
        // The list can be gone by now, for instance after another filter was picked; the result is
        // then dropped.
        if (!self)
            co_return;
        self->m_working = false;
        // The form is emptied on success alone; after a problem the text stays for another try.
        if (!problem) {
            self->m_editing.reset();
            self->m_term->clear();
            self->m_meaning->clear();
        }
        // Runs after m_working is cleared, so the refresh() inside it can enable the save button
        // again.
        self->setProblem(problem);
    });
}

// Leaves the form and m_working alone, so it can run beside a save. The task takes its own copy of
// the term, as the reference belongs to the caller. The active team is read when the task starts.
void TeamGlossaryList::remove(const TeamTools::Term &term) {
    if (!m_model)
        return;
    QPointer<TeamGlossaryList> self(this);
    QPointer<AppModel> model = m_model;
    TaskHandle::start([self, model, term](CancelToken) -> QCoro::Task<void> {
        if (!model)
            co_return;
        const std::optional<QString> team = model->teams()->activeTeamID();
        if (!team)
            co_return;
        auto deleting = model->glossary()->deleteTeamTerm(term, *team);
        const std::optional<QString> problem = co_await std::move(deleting);
        if (self)
            self->setProblem(problem);
    });
}

// Writes widgets from the state and never the text of the two input fields, whose change signals
// lead back here.
void TeamGlossaryList::refresh() {
    const bool editing = m_editing.has_value();
    m_editorTitle->setText(editing ? tr("Edit term") : tr("Add a term"));
    // The term is locked during an edit because save() sends its text and not the id in m_editing;
    // the text is what ties the new meaning to the existing term.
    m_term->setEnabled(!editing);
    CardParts::setShown(m_cancel, editing);
    m_save->setText(editing ? tr("Save") : tr("Add"));
    m_save->setEnabled(!m_working && GlossaryRules::canSaveTeamTerm(m_term->text(), m_meaning->toPlainText()));
    CardParts::setShown(m_problemRow, m_problem.has_value());
    m_problemText->setText(m_problem.value_or(QString()));
    const bool none = m_filter->rowCount() == 0;
    CardParts::setShown(m_empty, none);
    m_empty->setText(m_search.isEmpty() ? tr("No team terms yet. Add the acronyms, project names and jargon a new "
                                             "teammate would ask about.")
                                        : tr("No matches"));
}

} // namespace doduvadiv::app
