/*
 * Shows one task as a row and sends the user's choices to the model. The row keeps its own copy of
 * the task and doesn't edit it on a choice: the model's new copy arrives through setTask, which
 * stores it and calls refresh. That method derives icons, texts and visibility from the copy, the
 * current space and the time. The model and navigation are held by QPointer, so the row's handlers
 * test them before use.
 */
#include "widgets/HomeTaskRow.h"

#include "widgets/HomeLook.h"

#include "model/AppModel.h"
#include "model/home/HomeRules.h"
#include "model/navigation/MainNavigation.h"
#include "widgets/HoverButton.h"
#include "widgets/SpringFade.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/MenuButton.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

// Built on the first call and kept until the program ends. A new status is offered in the menus
// only once it is listed here.
const QList<WorkItem::Status> &taskStatuses() {
    static const QList<WorkItem::Status> statuses{WorkItem::Status::Todo, WorkItem::Status::InProgress,
                                                  WorkItem::Status::InReview, WorkItem::Status::Done};
    return statuses;
}

// The parent owns the button and the button owns the menu. The parent is also the context of the
// connections, so it must not be null, and the choices stop being delivered once it is gone.
QToolButton *taskStatusButton(int iconSize, QWidget *parent, std::function<void(WorkItem::Status)> chosen) {
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setIconSize(QSize(iconSize, iconSize));
    hideMenuArrow(button);
    button->setCursor(Qt::PointingHandCursor);
    auto *menu = new QMenu(button);
    for (WorkItem::Status status : taskStatuses()) {
        QAction *action = menu->addAction(WorkItem::label(status));
        // Lets HomeTaskRow::refresh tell which status an action stands for without relying on its
        // label or position.
        action->setData(int(status));
        QObject::connect(action, &QAction::triggered, parent, [chosen, status] { chosen(status); });
    }
    button->setMenu(menu);
    return button;
}

namespace {

HomeColor statusColor(WorkItem::Status status) {
    return status == WorkItem::Status::InProgress || status == WorkItem::Status::InReview ? HomeColor::Accent
                                                                                          : HomeColor::Muted;
}
} // namespace

// Done leaves the switch for the final return, which also answers a value outside the enumeration.
QString HomeTaskRow::symbol(WorkItem::Status status) {
    switch (status) {
    case WorkItem::Status::Todo:
        return QStringLiteral("circle");
    case WorkItem::Status::InProgress:
        return QStringLiteral("circle.lefthalf.filled");
    case WorkItem::Status::InReview:
        return QStringLiteral("eye.circle");
    case WorkItem::Status::Done:
        break;
    }
    return QStringLiteral("checkmark.circle.fill");
}

HomeTaskRow::HomeTaskRow(AppModel &model, MainNavigation &nav, const WorkItem &task, QWidget *parent)
    : HoverRow(parent), m_model(&model), m_nav(&nav), m_task(task) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 7, 0, 7);
    row->setSpacing(10);

    // The callback uses m_fade, which is created further down; it runs when a menu entry is
    // picked, after the constructor has finished.
    m_status = taskStatusButton(15, this, [this](WorkItem::Status status) {
        // The row changes when the model's new copy of the task comes back.
        m_fade->expect(int(status));
        // Comes after expect, so the fade already knows the chosen status if the model answers
        // within this call.
        if (m_model)
            m_model->workspaceItems()->setStatus(status, m_task.id);
    });
    m_statusMenu = m_status->menu();
    row->addWidget(m_status, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = HomeLook::text(TextStyles::callout(), 0);
    texts->addWidget(m_title);
    m_metaLine = new QWidget(this);
    auto *meta = new QHBoxLayout(m_metaLine);
    meta->setContentsMargins(0, 0, 0, 0);
    meta->setSpacing(0);
    m_overdue = HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(NamedColor::Orange), m_metaLine);
    m_separator = HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted), m_metaLine);
    m_separator->setText(HomeRules::metaSeparator);
    m_meta = HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted), m_metaLine);
    // These two keep the exact width refresh gives them, so in a narrow row it is the meta text
    // that gives way.
    for (ClampedText *t : {m_overdue, m_separator})
        t->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    meta->addWidget(m_overdue);
    meta->addWidget(m_separator);
    meta->addWidget(m_meta, 1);
    meta->addStretch(0);
    texts->addWidget(m_metaLine);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    m_start = new HoverButton(QStringLiteral("play.circle"),
                              tr("Start: Ask begins working on this task and asks what it needs"), this);
    connect(m_start, &HoverButton::clicked, this, &HomeTaskRow::startWork);
    row->addWidget(m_start, 0, Qt::AlignTop);

    m_fade = new SpringFade(this, Spring{.response = 0.5, .damping = 0.85});

    // Chat activity affects just the Start button, while a change of space can alter the caption
    // and needs a full refresh.
    connect(model.askChat(), &AskChat::chattingChanged, this, &HomeTaskRow::refreshStart);
    connect(&nav, &MainNavigation::spaceChanged, this, &HomeTaskRow::refresh);
    refresh();
}

void HomeTaskRow::setTask(const WorkItem &task) {
    // The second argument tells whether the row still shows the same task, as it may be handed
    // another one. The callback holds the task by reference, so it must run before setTask
    // returns.
    m_fade->arrive(int(task.status()), task.id == m_task.id, [this, &task] {
        m_task = task;
        refresh();
    });
}

QString HomeTaskRow::titleText() const { return m_title->text(); }

std::optional<QString> HomeTaskRow::overdueText() const {
    // isHidden reflects the label's own flag, so the answer holds even while the row is not on
    // screen.
    return m_overdue->isHidden() ? std::nullopt : std::optional(m_overdue->text());
}

QString HomeTaskRow::metaText() const { return m_meta->isHidden() ? QString() : m_meta->text(); }

void HomeTaskRow::startWork() {
    // Starting files and empties the Ask chat: never under an answer being written.
    if (m_model && !m_model->askChat()->chatting())
        m_model->askSources()->startWork(m_task);
}

QMenu *HomeTaskRow::contextMenu() {
    // A menu returned by an earlier call is destroyed here, so callers must not keep the pointer
    // across calls.
    delete m_context;
    m_context = new QMenu(this);
    QAction *start = m_context->addAction(tr("Start working on it"), this, &HomeTaskRow::startWork);
    // Fixed when the menu is built; startWork tests the chat again in case an answer began while
    // the menu was open.
    start->setEnabled(m_model && !m_model->askChat()->chatting());
    if (m_task.meetingID) {
        // Copied, so the entry opens the meeting it was built for even if setTask replaces the
        // task meanwhile.
        const QString meeting = *m_task.meetingID;
        m_context->addAction(tr("Open the meeting"), this, [this, meeting] {
            if (m_nav)
                m_nav->openMeeting(meeting);
        });
    }
    const bool high = m_task.priority == WorkItem::Priority::High;
    m_context->addAction(high ? tr("Normal priority") : tr("High priority"), this, [this, high] {
        if (!m_model)
            return;
        // The task is read when the entry is picked, keeping other edits that arrived while the
        // menu was open, but the priority follows the label the user saw: an entry reading High
        // priority sets High.
        WorkItem changed = m_task;
        changed.priority = high ? WorkItem::Priority::Normal : WorkItem::Priority::High;
        m_model->workspaceItems()->updateTask(changed);
    });
    return m_context;
}

void HomeTaskRow::contextMenuEvent(QContextMenuEvent *event) { contextMenu()->popup(event->globalPos()); }

void HomeTaskRow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        refresh();
    HoverRow::changeEvent(event);
}

void HomeTaskRow::refresh() {
    if (!m_model || !m_nav)
        return;
    const WorkItem::Status status = m_task.status();
    m_status->setIcon(Symbols::icon(symbol(status), HomeColors::color(statusColor(status), palette())));
    m_status->setToolTip(tr("%1. Click to change: to do, in progress, in review or done").arg(WorkItem::label(status)));
    m_status->setAccessibleName(WorkItem::label(status));
    for (QAction *action : m_statusMenu->actions()) {
        const auto s = WorkItem::Status(action->data().toInt());
        action->setIcon(Symbols::icon(symbol(s), HomeColors::color(statusColor(s), palette())));
        action->setEnabled(s != status);
    }
    m_title->setText(m_task.title);
    // The space is named only when navigation has no space selected; inside one, the name stays
    // unset.
    std::optional<QString> spaceName;
    if (!m_nav->space())
        if (const auto space = m_model->workspaceItems()->space(m_task.spaceID))
            spaceName = space->name;
    const HomeRules::TaskCaption caption = HomeRules::taskCaption(m_task, spaceName, m_model->now(), DueDate::Calendar());
    m_overdue->setText(caption.overdue.value_or(QString()));
    // Measured after the text is set, since the size hint follows the text.
    m_overdue->setFixedWidth(m_overdue->sizeHint().width());
    m_separator->setFixedWidth(m_separator->sizeHint().width());
    m_overdue->setVisible(caption.overdue.has_value());
    // The separator needs text on both sides: with an overdue text and empty meta, only the
    // overdue text shows. With neither, the whole line is hidden.
    m_separator->setVisible(caption.overdue && !caption.meta.isEmpty());
    m_meta->setText(caption.meta);
    m_meta->setVisible(!caption.meta.isEmpty());
    m_metaLine->setVisible(caption.overdue || !caption.meta.isEmpty());
    refreshStart();
}

void HomeTaskRow::refreshStart() { m_start->setEnabled(m_model && !m_model->askChat()->chatting()); }

} // namespace doduvadiv::app
