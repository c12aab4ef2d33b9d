/*
 * Builds the glossary page and keeps it in step with the model. Terms flow from GlossaryEntries,
 * which follows the selected space, through GlossaryFilterModel, which applies filter and search,
 * into a LazyRows list that makes and binds cards through a delegate. Changes of search, filter,
 * space and account end in refresh(), which picks one of three stack pages: the term list, the
 * team glossary or the empty message. m_holdRefresh silences it while rows move in many steps, so
 * whoever sets the hold must call refresh() once it ends. Which cards are open is kept in
 * m_expanded by term key, not in the row widgets.
 */
#include "screens/glossary/GlossaryView.h"

#include "model/AppModel.h"
#include "model/recap/FollowUps.h"
#include "model/glossary/GlossaryEntries.h"
#include "model/live/TermResearch.h"
#include "model/meetings/WorkspaceData.h"
#include "model/navigation/MainNavigation.h"
#include "model/workspace/AccountSession.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamState.h"
#include "model/workspace/WorkspaceItems.h"
#include "widgets/GlossaryParts.h"
#include "screens/glossary/GlossaryRow.h"
#include "screens/glossary/TeamGlossaryList.h"
#include "widgets/LazyRows.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include "base/Settings.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace doduvadiv::app {

GlossaryView::GlossaryView(AppModel &model, MainNavigation &nav, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(nav),
      m_filter(GlossaryRules::fromRawValue(Settings::string(GlossaryRules::filterKey))) {
    setObjectName(QStringLiteral("glossaryView"));
    m_entries = new GlossaryEntries({model.meetings(), model.data(), model.workspaceItems()}, nav.space(), this);
    m_terms = new GlossaryFilterModel(m_entries, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(20, 14, 20, 0);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TextStyles::title3(QFont::Bold));
    top->addWidget(m_title);
    top->addStretch(1);
    m_guide = GlossaryParts::smallButton(tr("Share as guide"), QStringLiteral("square.and.arrow.up"), this);
    m_guide->setToolTip(tr("Make a new joiner's guide to these terms in Artifacts, to export as HTML or Markdown and share"));
    connect(m_guide, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->followUps()->makeGlossaryGuide(m_nav.space());
    });
    top->addWidget(m_guide);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search terms"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(240);
    top->addWidget(m_search);
    column->addLayout(top);

    auto *segmentRow = new QHBoxLayout;
    segmentRow->setContentsMargins(20, 14, 20, 0);
    m_segments = new QWidget(this);
    auto *segments = new QHBoxLayout(m_segments);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_segmentGroup = new QButtonGroup(this);
    m_segmentGroup->setExclusive(true);
    segmentRow->addStretch(1);
    segmentRow->addWidget(m_segments, 4);
    segmentRow->addStretch(1);
    column->addLayout(segmentRow);
    // Button ids are indexes into m_shownSegments, as rebuildSegments() assigns them, so a click
    // maps straight back to its filter.
    connect(m_segmentGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (id >= 0 && id < m_shownSegments.size())
            setFilter(m_shownSegments[id]);
    });

    m_stack = new QStackedWidget(this);
    LazyRows::Delegate delegate;
    delegate.create = [this](int, QWidget *parent) -> QWidget * {
        auto *row = new GlossaryRow(*m_model, m_nav, parent);
        // The open state is recorded here so that bind can restore it when a term is shown by
        // another widget.
        connect(row, &GlossaryRow::expandedChanged, this, [this](const QString &key, bool expanded) {
            // The list follows the card's height as it opens (its layout requests).
            if (expanded)
                m_expanded.insert(key);
            else
                m_expanded.remove(key);
        });
        connect(row, &GlossaryRow::heightStepped, this, [this, row] { m_list->rowResized(row); });
        return row;
    };
    // The index belongs to m_terms, so its row is a position among the filtered terms and not
    // among all entries.
    delegate.bind = [this](QWidget *w, const QModelIndex &index) {
        const TermEntry &e = m_terms->entry(index.row());
        static_cast<GlossaryRow *>(w)->show(e, m_expanded.contains(e.key));
    };
    m_list = new LazyRows(std::move(delegate), m_stack);
    m_list->setIdRole(KeyedRows<TermEntry>::RecordRole);
    m_list->setRowSpacing(10);
    m_list->setMargins({20, 20, 20, 20});
    m_list->setMaxContentWidth(860);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setModel(m_terms);
    m_stack->addWidget(m_list);
    const GlossaryParts::EmptyState empty = GlossaryParts::emptyState(QStringLiteral("character.book.closed"), m_stack);
    m_empty = empty.widget;
    m_emptyTitle = empty.title;
    m_emptyDescription = empty.description;
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);

    // The stored filter is applied before the row signals below are connected, so it causes no
    // refresh of a half-built page.
    m_terms->setFilter(m_filter);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        {
            // The filter removes and inserts rows block by block: the page follows once.
            const QScopedValueRollback hold(m_holdRefresh, true);
            m_terms->setSearch(text);
            if (m_team)
                m_team->setSearch(text);
        }
        // Must stay outside the block above: while the hold lasts, refresh() returns at once and
        // the page would keep its old state.
        refresh();
    });
    connect(m_terms, &QAbstractItemModel::rowsInserted, this, &GlossaryView::refresh);
    connect(m_terms, &QAbstractItemModel::rowsRemoved, this, &GlossaryView::refresh);
    connect(m_terms, &QAbstractItemModel::modelReset, this, &GlossaryView::refresh);
    // A rebuild can matter even when no filtered row comes or goes, since the guide button depends
    // on the unfiltered entries.
    connect(m_entries, &GlossaryEntries::rebuilt, this, &GlossaryView::refresh);
    connect(&nav, &MainNavigation::spaceChanged, this, [this] {
        m_entries->setSpace(m_nav.space());
        refresh();
    });
    connect(model.data(), &WorkspaceData::spacesChanged, this, &GlossaryView::refresh);
    // Research that starts or ends shows in the open cards, and only there.
    connect(model.termResearch(), &TermResearch::researchingChanged, this, [this] {
        // Cards are shown again with the entry they already hold; closed ones are skipped.
        for (QWidget *w : m_list->liveWidgets())
            if (auto *row = static_cast<GlossaryRow *>(w); row->expanded())
                row->show(row->entry(), true);
        // Passes the keys of all open terms, including those without a live widget, as their
        // heights may have changed too.
        m_list->forgetHeights(m_expanded);
    });
    connect(model.teams(), &TeamState::teamsChanged, this, &GlossaryView::refresh);
    connect(model.account(), &AccountSession::accountRevisionChanged, this, [this] {
        loadTeamGlossary();
        refresh();
    });
    // The first call fills in what was built empty above: the segment buttons, the title and the
    // page to show.
    refresh();
}

// Ends a running load with the page, so it does not go on for a view that is gone.
GlossaryView::~GlossaryView() { m_load.cancel(); }

bool GlossaryView::teamActive() const { return m_model && m_model->teams()->activeTeamID().has_value(); }

// Stores the choice at once, so the next view starts with it. The rows change under the hold, and
// a single refresh() follows when it is released.
void GlossaryView::setFilter(Filter filter) {
    m_filter = filter;
    Settings::setValue(GlossaryRules::filterKey, GlossaryRules::rawValue(filter));
    {
        const QScopedValueRollback hold(m_holdRefresh, true);
        m_terms->setFilter(filter);
    }
    // A row that left and came back within one turn keeps its widget: draw it anew.
    m_list->refresh();
    refresh();
}

QString GlossaryView::titleText() const { return m_title->text(); }

// Returns the raw values, not the translated labels that the buttons carry.
QStringList GlossaryView::segmentTitles() const {
    QStringList out;
    for (Filter f : m_shownSegments)
        out << GlossaryRules::rawValue(f);
    return out;
}

int GlossaryView::filterMaximumWidth() const { return m_segments->maximumWidth(); }

// Which page is current decides the answer, since the label keeps its last text after another page
// takes over.
QString GlossaryView::emptyTitle() const { return m_stack->currentWidget() == m_empty ? m_emptyTitle->text() : QString(); }

QString GlossaryView::emptyDescription() const {
    return m_stack->currentWidget() == m_empty ? m_emptyDescription->text() : QString();
}

// Searches the live widgets one by one and returns nullptr for a term that has none at the moment,
// even if the filtered list contains it.
GlossaryRow *GlossaryView::rowFor(const QString &key) const {
    for (QWidget *w : m_list->liveWidgets())
        if (auto *row = static_cast<GlossaryRow *>(w); row->entry().key == key)
            return row;
    return nullptr;
}

// Creates new buttons when the set of filters on offer changes, for example when a team becomes
// active. Otherwise it just moves the check mark. A filter that is not on offer has index -1,
// which matches no button, so nothing is checked for it.
void GlossaryView::rebuildSegments() {
    const QList<Filter> wanted = GlossaryRules::segments(teamActive());
    if (wanted == m_shownSegments) {
        if (QAbstractButton *b = m_segmentGroup->button(int(m_shownSegments.indexOf(m_filter))))
            b->setChecked(true);
        return;
    }
    for (QAbstractButton *b : m_segmentGroup->buttons()) {
        m_segmentGroup->removeButton(b);
        // Deletion waits for the event loop because this can run inside a click of one of these
        // buttons, through setFilter() and refresh().
        b->deleteLater();
    }
    m_shownSegments = wanted;
    auto *layout = static_cast<QHBoxLayout *>(m_segments->layout());
    for (int i = 0; i < wanted.size(); ++i) {
        // The raw value doubles as the translation key, looked up at run time.
        auto *b = new QPushButton(tr(qPrintable(GlossaryRules::rawValue(wanted[i]))), m_segments);
        b->setCheckable(true);
        b->setFont(TextStyles::callout());
        b->setChecked(wanted[i] == m_filter);
        m_segmentGroup->addButton(b, i);
        layout->addWidget(b, 1);
    }
    m_segments->setMaximumWidth(GlossaryRules::filterWidth(teamActive()));
}

// Brings the whole page in line with the current state and can be called at any time; it does
// nothing while a hold is set or once the model is gone.
void GlossaryView::refresh() {
    if (!m_model || m_holdRefresh)
        return;
    rebuildSegments();
    m_title->setText(GlossaryRules::title(m_model->workspaceItems()->space(m_nav.space())));
    // Asks all entries of the space, so a search without matches does not disable the guide.
    m_guide->setEnabled(!m_entries->all().empty());
    // Both conditions are needed: the Team filter can be restored from the settings while no team
    // is active.
    const bool team = m_filter == Filter::Team && teamActive();
    if (team) {
        if (!m_team) {
            // Made on first need and given the current search text, because the search handler
            // reaches just a list that already exists.
            m_team = new TeamGlossaryList(*m_model, m_search->text(), m_stack);
            m_stack->addWidget(m_team);
        }
        m_stack->setCurrentWidget(m_team);
        return;
    }
    if (m_team) {
        // Another filter drops what was half typed.
        m_stack->removeWidget(m_team);
        m_team->deleteLater();
        // Cleared now, although the widget lives until the event loop runs, so that teamList() and
        // the search handler no longer reach it.
        m_team = nullptr;
    }
    if (m_terms->rowCount() > 0) {
        m_stack->setCurrentWidget(m_list);
        return;
    }
    // Takes the text as typed, so a search of one space already counts as searching.
    const bool searching = !m_search->text().isEmpty();
    m_emptyTitle->setText(searching ? tr("No matches") : tr("No terms yet"));
    m_emptyDescription->setText(searching ? QString()
                                          : tr("Terms explained during your meetings collect here, with their meaning "
                                               "from your sources."));
    m_emptyDescription->setVisible(!searching);
    m_stack->setCurrentWidget(m_empty);
}

// Loads the team's terms on each show, so returning to the page asks for them again.
void GlossaryView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    loadTeamGlossary();
}

// Cancels the previous load first, so a new show or account change replaces it. When signed out,
// the cancel still happens but no new load starts.
void GlossaryView::loadTeamGlossary() {
    m_load.cancel();
    if (!m_model || !m_model->account()->signedIn())
        return;
    // Guarded pointers, because the model or the view may be destroyed while the task waits; each
    // is tested before it is used.
    QPointer<AppModel> model = m_model;
    QPointer<GlossaryView> self(this);
    m_load = TaskHandle::start([model, self](CancelToken) -> QCoro::Task<void> {
        if (!model)
            co_return;
        co_await model->glossary()->loadTeamGlossary();
        if (self)
            self->refresh();
    });
}

void GlossaryView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange) {
        // The widget's palette is already the new one when this event arrives, so the colours to
        // replace have to come from the remembered palette. Updating m_shownPalette afterwards
        // prepares the next change.
        GlossaryParts::recolour(this, m_shownPalette, palette());
        m_shownPalette = palette();
        m_list->refresh(); // chips and symbols are drawn in the colours they were made with
    }
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
