/*
 * Shows the people of the selected space as a searchable list beside one person's page. PeopleList
 * holds the space's people and PeopleFilterModel narrows them to the search; the rows and the page
 * both read from the filter. A click, or a focus request from elsewhere, sets m_selection, and
 * refresh() then works out what to show: the empty state, the no-matches state or a page. Search,
 * model and space changes end in that same refresh(), so it must be fit to run at any time and
 * repeatedly. Importing an org chart runs as a coroutine that the view may not outlive.
 */
#include "screens/people/PeopleView.h"

#include "model/AppModel.h"
#include "model/people/PeopleNotes.h"
#include "model/kit/Counted.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/navigation/MainNavigation.h"
#include "model/people/PeopleList.h"
#include "model/people/PeopleRules.h"
#include "model/workspace/WorkspaceItems.h"
#include "widgets/GlossaryParts.h"
#include "screens/people/PersonDetail.h"
#include "screens/people/PersonRow.h"
#include "widgets/CardParts.h"
#include "widgets/LazyRows.h"
#include "widgets/ScrollBarGroove.h"
#include "widgets/TextStyles.h"
#include "widgets/paint/RasterBands.h"

#include "base/TaskHandle.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The list gives up some of its width in a narrow window, so the page beside it keeps room for its texts.
int listWidth(int viewWidth) { return viewWidth < 700 ? 220 : 270; }

// One chooser shared by all the views, made on first use and handed out by reference so that
// setFileChooser() can replace it in place. It gives the path, or an empty string when the user
// cancels.
PeopleView::FileChooser &chooser() {
    static PeopleView::FileChooser c = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, PeopleView::tr("Choose an org chart exported from your HR tool (JSON or CSV)"),
                                            QString(), PeopleView::fileFilter);
    };
    return c;
}

// The line between the list and the page, as tall as the window.
class ListDivider : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // A plain line: one span a row, so bands as tall as that allows.
        RasterBands::paint(p, rect(), [&] { drawFrame(&p); }, RasterBands::plainSpansPerRow);
    }
};
} // namespace

void PeopleView::setFileChooser(FileChooser c) { chooser() = std::move(c); }

// The order matters: the filter needs the list, the rows need the filter, and the signals are
// connected before the first focus() and refresh(), which use the widgets built here.
PeopleView::PeopleView(AppModel &model, MainNavigation &nav, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(nav) {
    setObjectName(QStringLiteral("peopleView"));
    m_people = new PeopleList({model.meetings(), model.data(), model.workspaceItems(), model.people()}, nav.space(), this);
    m_filter = new PeopleFilterModel(m_people, model.memory(), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(20, 14, 20, 10);
    m_title = new QLabel(this);
    // The title carries a space's name; as plain text, a name that looks like markup is shown as
    // typed.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TextStyles::title3(QFont::Bold));
    top->addWidget(m_title);
    top->addStretch(1);
    m_import = GlossaryParts::smallButton(tr("Import org chart"), QStringLiteral("person.3.sequence"), this);
    m_import->setToolTip(tr("Add an org chart exported from Rippling, Gusto, BambooHR or your HR tool (JSON or CSV), "
                            "for titles, teams and who reports to whom"));
    connect(m_import, &QPushButton::clicked, this, &PeopleView::importOrgChart);
    top->addWidget(m_import);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search people"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(240);
    top->addWidget(m_search);
    column->addLayout(top);
    // What the last import took in, until the next one.
    m_imported = new QLabel(this);
    m_imported->setObjectName(QStringLiteral("importedNotice"));
    m_imported->setTextFormat(Qt::PlainText);
    m_imported->setWordWrap(true);
    m_imported->setFont(TextStyles::caption());
    m_imported->setForegroundRole(QPalette::PlaceholderText);
    m_imported->setContentsMargins(20, 0, 20, 8);
    m_imported->hide();
    column->addWidget(m_imported);

    // Two stacks, one inside the other: this one swaps the empty state with the split,
    // m_detailStack swaps the page with the no-matches state. A search without matches thus leaves
    // the list's side in place.
    m_stack = new QStackedWidget(this);
    const GlossaryParts::EmptyState noPeople = GlossaryParts::emptyState(QStringLiteral("person.2"), m_stack);
    noPeople.title->setText(tr("No people yet"));
    noPeople.description->setText(tr("People from your calendar invites collect here after your meetings, with their "
                                     "role and what you share."));
    m_noPeople = noPeople.widget;
    m_stack->addWidget(m_noPeople);

    m_split = new QWidget(m_stack);
    auto *split = new QHBoxLayout(m_split);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    LazyRows::Delegate delegate;
    delegate.create = [this](int, QWidget *parent) -> QWidget * {
        auto *row = new PersonRow(*m_model, parent);
        // Connected where the row is made, not in bind, so that binding the row to another person
        // adds no second connection.
        connect(row, &PersonRow::clicked, this, &PeopleView::select);
        return row;
    };
    delegate.bind = [this](QWidget *w, const QModelIndex &index) {
        const Person &p = m_filter->person(index.row());
        // m_selection is optional: while nothing has been selected it equals no id, and no row is
        // marked.
        static_cast<PersonRow *>(w)->show(p, m_selection == p.id);
    };
    delegate.rowHeight = [](int) { return 30 + 6; };
    m_list = new LazyRows(std::move(delegate), m_split);
    m_list->setIdRole(KeyedRows<Person>::RecordRole);
    m_list->setRowSpacing(2);
    m_list->setMargins({8, 4, 8, 8});
    m_list->setFixedWidth(listWidth(width()));
    m_list->setModel(m_filter);
    split->addWidget(m_list);
    auto *line = new ListDivider(m_split);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette lp = line->palette();
    // A plain frame line is drawn in the palette's WindowText, so thinning that colour to 12% in
    // the line's own palette makes the hairline.
    QColor hair = lp.color(QPalette::WindowText);
    hair.setAlphaF(0.12f);
    lp.setColor(QPalette::WindowText, hair);
    line->setPalette(lp);
    split->addWidget(line);
    m_detailStack = new QStackedWidget(m_split);
    m_detailScroll = new QScrollArea(m_detailStack);
    m_detailScroll->setWidgetResizable(true);
    m_detailScroll->setFrameShape(QFrame::NoFrame);
    // A bar that came and went with the page's height would change the width left for its texts
    // and wrap them anew from person to person.
    m_detailScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The person shown changes as the search does: its groove is copied, not drawn again.
    ScrollBarGroove::apply(m_detailScroll->verticalScrollBar());
    m_detailStack->addWidget(m_detailScroll);
    const GlossaryParts::EmptyState noMatches = GlossaryParts::emptyState(QStringLiteral("magnifyingglass"), m_detailStack);
    noMatches.title->setText(tr("No matches"));
    noMatches.description->hide();
    m_noMatches = noMatches.widget;
    m_detailStack->addWidget(m_noMatches);
    split->addWidget(m_detailStack, 1);
    m_stack->addWidget(m_split);
    column->addWidget(m_stack, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        {
            // The filter removes and inserts rows block by block: the page follows once.
            const QScopedValueRollback hold(m_holdRefresh, true);
            m_filter->setSearch(text);
        }
        // Outside the braces on purpose: by now m_holdRefresh is back to its old value, while
        // inside them this call would return at once.
        refresh();
    });
    // Both signals have the same signature, which lets one loop connect them; refresh() takes none
    // of their arguments.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_filter, signal, this, &PeopleView::refresh);
    connect(m_filter, &QAbstractItemModel::modelReset, this, &PeopleView::refresh);
    connect(m_filter, &QAbstractItemModel::dataChanged, this, &PeopleView::refresh);
    connect(&nav, &MainNavigation::spaceChanged, this, [this] {
        m_people->setSpace(m_nav.space());
        // The title names the space, so it has to follow even when the switch changes no row.
        refresh();
    });
    // Subtitles follow notes and the chart.
    connect(model.memory(), &WorkspaceMemory::personNotesChanged, m_list, &LazyRows::refresh);
    connect(model.people(), &PeopleNotes::orgChartChanged, m_list, &LazyRows::refresh);
    connect(model.people(), &PeopleNotes::personFocusChanged, this, &PeopleView::focus);
    // Picks up a request made before this view was there to hear personFocusChanged. With none
    // pending focus() returns early, hence the refresh() after it.
    focus();
    refresh();
}

QString PeopleView::titleText() const { return m_title->text(); }

bool PeopleView::showsNoPeople() const { return m_stack->currentWidget() == m_noPeople; }
bool PeopleView::showsNoMatches() const {
    // The inner stack keeps its last page while the outer one shows the empty state. After a
    // search without matches, a switch to a space without people leaves m_noMatches current but
    // hidden, so both stacks are asked.
    return m_stack->currentWidget() == m_split && m_detailStack->currentWidget() == m_noMatches;
}

// The list is refreshed to move the mark between rows, the view to bring up the page.
void PeopleView::select(const QString &personID) {
    m_selection = personID;
    m_list->refresh();
    refresh();
}

// Takes up a pending request to show a person, if there is one, and uses it up.
void PeopleView::focus() {
    if (!m_model)
        return;
    const std::optional<QString> id = m_model->people()->personFocus();
    if (!id)
        return;
    // Set before the search is cleared: clearing a filled field runs refresh() at once, which
    // should already look for this person.
    m_selection = id;
    // The search could be hiding the person asked for. An empty field sends no textChanged, so the
    // refresh() at the end is needed as well.
    m_search->clear();
    // The request counts once. Should this set off personFocusChanged, the nested call finds no id
    // and returns.
    m_model->people()->setPersonFocus(std::nullopt);
    m_list->refresh();
    refresh();
}

// Brings the title, both stacks and the page in line with the models, reading everything afresh
// and keeping no state between calls but the page itself. Does nothing while a search is being
// applied or once the model is gone.
void PeopleView::refresh() {
    if (!m_model || m_holdRefresh)
        return;
    const std::optional<Space> space = m_model->workspaceItems()->space(m_nav.space());
    m_title->setText(space ? tr("People · %1").arg(space->name) : tr("People"));
    // Asks the unfiltered list, so that a search that hides everyone counts as no matches and not
    // as a space without people.
    if (m_people->everyone().empty()) {
        m_stack->setCurrentWidget(m_noPeople);
        return;
    }
    m_stack->setCurrentWidget(m_split);
    // The rule gets the filter's row count, a way to read the id at a row, and the selection; it
    // answers with a row of the filter, or a negative number when there is no one to show.
    const int row = PeopleRules::detailRow(
        m_filter->rowCount(), [this](qsizetype r) { return m_filter->person(int(r)).id; }, m_selection);
    if (row < 0) {
        m_detailStack->setCurrentWidget(m_noMatches);
        return;
    }
    const Person person = m_filter->person(row);
    // The page is built for the first person shown and then reused. When the same person comes
    // again, as after a change to their data, the scroll position stays.
    if (m_detail) {
        // Another person's page starts at its top.
        if (m_detail->person().id != person.id)
            m_detailScroll->verticalScrollBar()->setValue(0);
        m_detail->setPerson(person);
    } else {
        // In the scroll area first, so the page is built in this page's palette.
        auto *holder = new QWidget;
        auto *pad = new QVBoxLayout(holder);
        pad->setContentsMargins(24, 24, 24, 24);
        m_detailScroll->setWidget(holder);
        m_detail = new PersonDetail(*m_model, m_nav, person, holder);
        pad->addWidget(m_detail);
        pad->addStretch(1);
        // A child made after its parent was shown starts hidden until it is shown itself.
        m_detail->show();
    }
    m_detailStack->setCurrentWidget(m_detailScroll);
}

void PeopleView::resizeEvent(QResizeEvent *event) {
    // The width steps at 700 pixels: at 699 the list gets 220, at 700 it gets 270.
    m_list->setFixedWidth(listWidth(width()));
    QWidget::resizeEvent(event);
}

void PeopleView::importOrgChart() {
    if (!m_model)
        return;
    const QString path = chooser()(this);
    if (path.isEmpty())
        return;
    // The import can finish after the view or the model has gone. These pointers turn null then,
    // where a captured this would dangle.
    QPointer<PeopleView> self(this);
    QPointer<AppModel> model = m_model;
    TaskHandle::start([self, model, path](CancelToken) -> QCoro::Task<void> {
        if (!model)
            co_return;
        auto importing = model->people()->importOrgChart(path);
        const std::optional<OrgChart> chart = co_await std::move(importing);
        // Checked again after the wait, before anything of the view is touched. The import itself
        // has run by then; what is dropped is the report of it.
        if (!self)
            co_return;
        if (chart) {
            self->m_imported->setText(importedText(*chart));
            self->m_imported->show();
            co_return;
        }
        // No chart came back. The notice from an earlier import is left as it was.
        QApplication::beep();
        auto *alert = new QMessageBox(QMessageBox::Warning, QString(), tr("That file doesn't look like an org chart"),
                                      QMessageBox::Ok, self);
        alert->setInformativeText(tr("It needs a list of people with their names and titles or managers, as JSON or CSV."));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        self->m_alert = alert;
        // open() returns at once, so the coroutine ends here while the alert stays up;
        // WA_DeleteOnClose frees it when the user closes it.
        alert->open();
    });
}

QString PeopleView::importedText(const OrgChart &chart) {
    // Both values go into a single arg() call, which fills the places in one pass: a source whose
    // name contains "%2" is shown as it is. Chained calls would replace it.
    return tr("Imported %1 from %2, for titles, teams and who reports to whom.")
        .arg(counted(qint64(chart.members.size()), u"person", u"people"), chart.source);
}

void PeopleView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange) {
        // Needs the old palette and the new one, so m_shownPalette is updated after the call;
        // updated before, the two would be the same and the old colours unknown.
        GlossaryParts::recolour(this, m_shownPalette, palette());
        m_shownPalette = palette();
    }
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
