#include "screens/tasks/TasksView.h"

#include "widgets/MeetingParts.h"
#include "widgets/SetupParts.h"
#include "widgets/TaskRow.h"
#include "widgets/GettingStartedCard.h"

#include "model/AppModel.h"
#include "model/meetings/TaskListModel.h"
#include "model/meetings/WorkspaceData.h"
#include "model/navigation/MainNavigation.h"
#include "model/tasks/TaskFilter.h"
#include "model/workspace/WorkspaceItems.h"
#include "widgets/LazyRows.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/TintedBox.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// A task row, with its section's title above it when it starts one.
class ListRow : public QWidget {
public:
    ListRow(AppModel &model, MainNavigation &nav, QWidget *parent) : QWidget(parent) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        m_header = new ToneLabel(QString(), TextStyles::caption(QFont::DemiBold), NamedColor::SecondaryLabel, this);
        m_header->setContentsMargins(0, 10, 0, 2);
        column->addWidget(m_header);
        m_row = new TaskRow(model, nav, WorkItem{}, true, this);
        column->addWidget(m_row);
    }
    void show(const WorkItem &task, const QString &header) {
        m_header->setText(header);
        m_header->setVisible(!header.isEmpty());
        m_row->setTask(task);
    }
    TaskRow *row() const { return m_row; }

private:
    QLabel *m_header = nullptr;
    TaskRow *m_row;
};

} // namespace

TasksView::TasksView(AppModel &model, MainNavigation &nav, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav), m_source(new TaskListModel(model.data(), this)),
      m_tasks(new TaskFilter(m_source, Filter::Open, this)) {
    setObjectName(QStringLiteral("tasksView"));
    m_tasks->setScope(nav.space());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title = MeetingParts::plain(QString(), TextStyles::title3(QFont::Bold), this);
    m_title->setContentsMargins(20, 14, 20, 0);
    column->addWidget(m_title);

    auto *bar = new TintedBox(NamedColor::Label, 0.04, 10, this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 12, 12, 12);
    barRow->setSpacing(10);
    auto *plus = new QLabel(bar);
    plus->setPixmap(Symbols::pixmap(QStringLiteral("plus.circle"), 16,
                                    NamedColors::color(NamedColor::SecondaryLabel, palette()), devicePixelRatioF()));
    barRow->addWidget(plus);
    m_field = new QLineEdit(bar);
    m_field->setFrame(false);
    m_field->setPlaceholderText(tr("Add a task"));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Plain: the bar is the field's ground.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    barRow->addWidget(m_field, 1);
    m_flag = new QToolButton(bar);
    m_flag->setCheckable(true);
    m_flag->setAutoRaise(true);
    m_flag->setToolTip(tr("High priority"));
    m_flag->setAccessibleName(tr("High priority"));
    barRow->addWidget(m_flag);
    m_add = new QPushButton(tr("Add"), bar);
    barRow->addWidget(m_add);
    auto *barOuter = new QHBoxLayout;
    barOuter->setContentsMargins(20, 20, 20, 0);
    barOuter->addWidget(bar);
    column->addLayout(barOuter);

    auto *filters = new QHBoxLayout;
    filters->setContentsMargins(20, 14, 20, 6);
    filters->setSpacing(0);
    filters->addStretch(1);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    auto *segmentBox = new QWidget(this);
    segmentBox->setMaximumWidth(440);
    auto *segmentRow = new QHBoxLayout(segmentBox);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    for (Filter f : TaskRules::filters()) {
        auto *b = new QToolButton(segmentBox);
        b->setText(TaskRules::label(f));
        b->setCheckable(true);
        b->setChecked(f == Filter::Open);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_segments->addButton(b, int(f));
        segmentRow->addWidget(b);
    }
    filters->addWidget(segmentBox, 4);
    filters->addStretch(1);
    column->addLayout(filters);

    // The checklist and the empty state scroll with the list: at a small window
    // they take the room they need, never squeezed over each other.
    auto *above = new QWidget(this);
    auto *aboveColumn = new QVBoxLayout(above);
    aboveColumn->setContentsMargins(20, 6, 20, 6);
    aboveColumn->setSpacing(0);
    m_checklist = new GettingStartedCard(model, nav, false, above);
    aboveColumn->addWidget(m_checklist);

    LazyRows::Delegate delegate;
    AppModel *m = &model;
    MainNavigation *n = &nav;
    delegate.create = [m, n](int, QWidget *parent) -> QWidget * { return new ListRow(*m, *n, parent); };
    delegate.bind = [this](QWidget *w, const QModelIndex &index) {
        static_cast<ListRow *>(w)->show(m_tasks->task(index.row()), sectionHeader(index.row()));
    };
    m_list = new LazyRows(delegate, this);
    m_list->setIdRole(TaskFilter::RowKeyRole);
    m_list->setRowSpacing(2);
    m_list->setMargins(QMargins(20, 0, 20, 20));
    m_list->setModel(m_tasks);

    m_empty = new QWidget(above);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(20, 60, 20, 20);
    empty->setSpacing(8);
    m_emptyIcon = new QLabel(m_empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    m_emptyTitle = MeetingParts::plain(QString(), TextStyles::title3(QFont::Bold), m_empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyText = new ToneLabel(QString(), TextStyles::body(), NamedColor::SecondaryLabel, m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setMaximumWidth(440);
    empty->addWidget(m_emptyIcon);
    empty->addWidget(m_emptyTitle);
    // Centred by stretches, not by alignment: an aligned label gets no height for its wrapped lines.
    auto *textRow = new QHBoxLayout;
    textRow->addStretch(1);
    textRow->addWidget(m_emptyText, 1000);
    textRow->addStretch(1);
    empty->addLayout(textRow);
    aboveColumn->addWidget(m_empty);
    m_list->setHeader(above);
    column->addWidget(m_list, 1);

    connect(m_field, &QLineEdit::returnPressed, this, &TasksView::add);
    connect(m_add, &QPushButton::clicked, this, &TasksView::add);
    connect(m_field, &QLineEdit::textChanged, this, &TasksView::refresh);
    connect(m_flag, &QToolButton::toggled, this, &TasksView::refresh);
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { setFilter(Filter(id)); });
    connect(&nav, &MainNavigation::spaceChanged, this, [this] {
        if (m_nav)
            m_tasks->setScope(m_nav->space());
        refresh();
    });
    connect(model.data(), &WorkspaceData::spacesChanged, this, &TasksView::refresh);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_tasks, signal, this, &TasksView::refreshEmpty);
    connect(m_tasks, &QAbstractItemModel::layoutChanged, this, &TasksView::refreshEmpty);
    connect(m_tasks, &QAbstractItemModel::modelReset, this, &TasksView::refreshEmpty);
    refresh();
}

TasksView::Filter TasksView::filter() const { return m_tasks->filter(); }

void TasksView::setFilter(Filter filter) {
    m_tasks->setFilter(filter);
    if (QAbstractButton *b = m_segments->button(int(filter)))
        b->setChecked(true);
    refresh();
}

void TasksView::add() {
    if (m_model && m_nav)
        if (const auto task = TaskRules::newTask(m_field->text(), m_flag->isChecked(), m_nav->space(), m_model->now()))
            m_model->workspaceItems()->addTask(*task);
    m_field->clear();
    m_flag->setChecked(false);
}

bool TasksView::showsChecklist() const {
    return m_model && m_nav &&
           TaskRules::showsChecklist(filter(), m_nav->space(), m_model->settings()->gettingStartedHidden(),
                                     m_model->firstRun()->gettingStarted());
}

QString TasksView::emptyTitle() const { return TaskRules::emptyTitle(filter()); }

QString TasksView::title() const {
    return TaskRules::pageTitle(m_model && m_nav ? m_model->workspaceItems()->space(m_nav->space()) : std::nullopt);
}

QString TasksView::sectionHeader(int row) const { return m_tasks->sectionTitle(row); }

void TasksView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void TasksView::refresh() {
    // Hidden and complete are the card's own rules.
    m_checklist->setPresent(filter() == Filter::Open && m_nav && !m_nav->space());
    m_title->setText(title());
    m_add->setEnabled(TaskRules::canAdd(m_field->text()));
    m_flag->setIcon(Symbols::icon(m_flag->isChecked() ? QStringLiteral("flag.fill") : QStringLiteral("flag"),
                                  NamedColors::color(m_flag->isChecked() ? NamedColor::Orange : NamedColor::SecondaryLabel,
                                                     palette())));
    refreshEmpty();
}

void TasksView::refreshEmpty() {
    const Filter f = filter();
    m_emptyIcon->setPixmap(Symbols::pixmap(TaskRules::emptySymbol(f), 40,
                                           NamedColors::color(NamedColor::SecondaryLabel, palette()),
                                           devicePixelRatioF()));
    m_emptyTitle->setText(TaskRules::emptyTitle(f));
    m_emptyText->setText(TaskRules::emptyDescription(f));
    m_empty->setVisible(m_tasks->rowCount() == 0);
}

} // namespace doduvadiv::app
