/*
 * Shows a task as a row of widgets that are refilled from a stored copy of it. A user action goes
 * to the model, and the row changes when setTask() delivers the new copy, which runs refresh() and
 * with it the chip line. Changes of palette, selected space or list of spaces also lead to a full
 * refresh, while the chat's busy state touches just the work button. The status menu and "Reopen"
 * announce the coming status to the fade first, so that its arrival can be eased; the context menu
 * cancels that expectation instead.
 */
#include "widgets/TaskRow.h"

#include "widgets/ClampedText.h"
#include "widgets/HomeTaskRow.h"
#include "widgets/MeetingParts.h"
#include "widgets/TaskEditor.h"

#include "model/AppModel.h"
#include "model/ask/AskChat.h"
#include "model/ask/AskSources.h"
#include "model/meetings/BackgroundIndex.h"
#include "model/meetings/WorkspaceData.h"
#include "model/navigation/MainNavigation.h"
#include "model/tasks/TaskRules.h"
#include "model/workspace/WorkspaceItems.h"
#include "widgets/Chip.h"
#include "widgets/NamedColors.h"
#include "widgets/SpaceTag.h"
#include "widgets/SpringFade.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include "base/DateStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// A chip that acts as a plain button.
class ChipButton : public QAbstractButton {
public:
    // Takes over the chip as its child, which also ties their lifetimes. The chip ignores the
    // mouse so that clicks land on the button beneath it, and its text serves as the accessible
    // name because the button's own text is never set.
    ChipButton(Chip *chip, QWidget *parent) : QAbstractButton(parent), m_chip(chip) {
        chip->setParent(this);
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(chip->text());
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return m_chip->sizeHint(); }
    QSize minimumSizeHint() const override { return m_chip->minimumSizeHint(); }
    QString text() const { return m_chip->text(); }

protected:
    // There is no layout inside, so the chip is stretched over the button by hand whenever the
    // size changes.
    void resizeEvent(QResizeEvent *) override { m_chip->setGeometry(rect()); }
    // QAbstractButton leaves painting to its subclasses; here the child chip draws itself, so
    // nothing is left to do.
    void paintEvent(QPaintEvent *) override {}

private:
    Chip *m_chip;
};

// The colour is fixed when the label is made. It follows a palette change because refresh() then
// builds the chips anew.
QLabel *captionLabel(const QString &text, const QColor &color, QWidget *parent) {
    QLabel *l = MeetingParts::plain(text, TextStyles::caption(), parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

} // namespace

QString TaskRow::symbol(WorkItem::Status status) { return HomeTaskRow::symbol(status); }

// Priority matters for a to-do alone: a high one is orange, a normal one grey as secondary text,
// while a high task in progress stays blue. Done leaves the switch and gets the green below.
QColor TaskRow::statusColor(WorkItem::Status status, bool high, const QPalette &palette) {
    switch (status) {
    case WorkItem::Status::Todo:
        return NamedColors::color(high ? NamedColor::Orange : NamedColor::SecondaryLabel, palette);
    case WorkItem::Status::InProgress: return NamedColors::color(NamedColor::Blue, palette);
    case WorkItem::Status::InReview: return NamedColors::color(NamedColor::Purple, palette);
    case WorkItem::Status::Done: break;
    }
    return NamedColors::color(NamedColor::Green, palette);
}

TaskRow::TaskRow(AppModel &model, MainNavigation &nav, const WorkItem &task, bool showMeeting, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav), m_task(task), m_showMeeting(showMeeting) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);

    // The button comes with its menu attached; refresh() later reads a status out of the data of
    // each action in it.
    m_status = taskStatusButton(17, this, [this](WorkItem::Status status) { setStatus(status, true); });
    m_statusMenu = m_status->menu();
    row->addWidget(m_status, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(TextStyles::body());
    texts->addWidget(m_title);
    m_context = new ClampedText(QString(), this);
    m_context->setFont(TextStyles::caption());
    m_context->setMaxLines(2);
    m_context->setInk([](const QPalette &p) { return NamedColors::color(NamedColor::SecondaryLabel, p); });
    texts->addWidget(m_context);
    m_chips = new QWidget(this);
    m_chipLayout = new QHBoxLayout(m_chips);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(6);
    texts->addWidget(m_chips);
    row->addLayout(texts, 1);

    m_reopen = new QPushButton(tr("Reopen"), this);
    m_reopen->setFont(TextStyles::caption());
    m_reopen->setToolTip(tr("Move it back to In progress to rework it"));
    connect(m_reopen, &QPushButton::clicked, this, [this] { setStatus(WorkItem::Status::InProgress, true); });
    row->addWidget(m_reopen, 0, Qt::AlignTop);

    m_work = new QToolButton(this);
    m_work->setAutoRaise(true);
    m_work->setIconSize(QSize(17, 17));
    m_work->setCursor(Qt::PointingHandCursor);
    connect(m_work, &QToolButton::clicked, this, &TaskRow::startWork);
    row->addWidget(m_work, 0, Qt::AlignTop);

    m_fade = new SpringFade(this, Spring{.response = 0.5, .damping = 0.85});

    // A chat starting or ending affects the work button alone, so the chips are not rebuilt for
    // it. The two space signals need the full refresh because the space tag depends on both the
    // selected space and the list.
    connect(model.askChat(), &AskChat::chattingChanged, this, &TaskRow::refreshWork);
    connect(&nav, &MainNavigation::spaceChanged, this, &TaskRow::refresh);
    connect(model.data(), &WorkspaceData::spacesChanged, this, &TaskRow::refresh);
    refresh();
}

// The fade is told the new status and whether this is still the same task, since a row may be
// given a different one. The callback does the actual swap; it holds `task` by reference, so it
// relies on running before this call returns.
void TaskRow::setTask(const WorkItem &task) {
    m_fade->arrive(int(task.status()), task.id == m_task.id, [this, &task] {
        m_task = task;
        refresh();
    });
}

// Leaves m_task alone, so until the model answers the row still shows the old status. The fade is
// told before the model is called, so a copy that comes back during the call already finds the
// expectation set.
void TaskRow::setStatus(WorkItem::Status status, bool eased) {
    // The row changes when the model's new copy of the task comes back.
    if (eased)
        m_fade->expect(int(status));
    else
        m_fade->forget();
    if (m_model)
        m_model->workspaceItems()->setStatus(status, m_task.id);
}

void TaskRow::startWork() {
    if (m_model)
        m_model->askSources()->startWork(m_task);
}

// The icons and text colours are computed from the palette once and stored, so they have to be
// made again when it changes. refresh() sets palettes on child widgets and not on the row, so this
// does not call itself in a loop.
void TaskRow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

// Can be run at any time after construction and sets each widget from m_task alone, without
// relying on what it showed before. Once the model or the navigation is gone the row keeps its
// last look.
void TaskRow::refresh() {
    if (!m_model || !m_nav)
        return;
    const QPalette &pal = palette();
    const WorkItem::Status status = m_task.status();
    const bool high = m_task.priority == WorkItem::Priority::High;
    m_status->setIcon(Symbols::icon(symbol(status), statusColor(status, high, pal)));
    m_status->setToolTip(tr("%1. Click to change: to do, in progress, in review or done").arg(WorkItem::label(status)));
    m_status->setAccessibleName(WorkItem::label(status));
    // The menu mirrors the task: a high-priority one shows its to-do entry in orange, and the
    // status it already has cannot be chosen again.
    for (QAction *action : m_statusMenu->actions()) {
        const auto s = WorkItem::Status(action->data().toInt());
        action->setIcon(Symbols::icon(symbol(s), statusColor(s, high, pal)));
        action->setEnabled(s != status);
    }

    m_title->setText(m_task.title);
    // Starts from the plain body font, so a reopened task loses its strike-through.
    QFont font = TextStyles::body();
    font.setStrikeOut(m_task.done);
    m_title->setFont(font);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText,
                          NamedColors::color(m_task.done ? NamedColor::SecondaryLabel : NamedColor::Label, pal));
    m_title->setPalette(titlePalette);
    m_context->setText(m_task.context);
    m_context->setVisible(!m_task.done && !m_task.context.isEmpty());

    m_reopen->setVisible(m_task.done);
    m_work->setIcon(Symbols::icon(QStringLiteral("play.circle"), NamedColors::color(NamedColor::Accent, pal)));
    m_work->setToolTip(m_task.done ? tr("Rework: reopen it and have Ask work on it again")
                                   : tr("Start: Ask begins working on this task and asks what it needs"));
    rebuildChips();
    refreshWork();
}

// Starting work is blocked while a chat is running, and also once the model is gone.
void TaskRow::refreshWork() { m_work->setEnabled(m_model && !m_model->askChat()->chatting()); }

// Empties the line and fills it again in display order. Called from refresh() alone, whose check
// lets this use m_model and m_nav without testing them.
void TaskRow::rebuildChips() {
    // The trailing stretch has no widget, and deleting its null pointer does nothing. Widgets are
    // deleted at once, so chip() cannot find an outdated one under the same name.
    while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QPalette &pal = palette();
    const QDateTime now = m_model->now();
    const WorkItem::Status status = m_task.status();
    // The object name is the key by which chip() looks a widget up later.
    auto add = [this](QWidget *w, const QString &name) {
        w->setObjectName(name);
        m_chipLayout->addWidget(w);
    };
    // To do and done get no chip and show in the status icon alone. Priority is passed as false
    // because it has no effect on these two colours.
    if (!m_task.done && (status == WorkItem::Status::InProgress || status == WorkItem::Status::InReview))
        add(new Chip(WorkItem::label(status), statusColor(status, false, pal), symbol(status), m_chips),
            QStringLiteral("statusChip"));
    if (m_task.done && m_task.doneAt)
        add(captionLabel(tr("Completed %1").arg(DateStyle::relativeNamed(*m_task.doneAt, now)),
                         NamedColors::color(NamedColor::SecondaryLabel, pal), m_chips),
            QStringLiteral("finished"));
    if (!m_task.done && m_task.priority == WorkItem::Priority::High)
        add(new Chip(tr("High"), NamedColors::color(NamedColor::Orange, pal), QStringLiteral("flag.fill"), m_chips),
            QStringLiteral("priorityChip"));
    // Reading the system time zone is slow: only a task with a due text needs the calendar.
    if (const auto due = !m_task.done && m_task.due ? TaskRules::dueChip(m_task, now, DueDate::Calendar::current())
                                                    : std::nullopt) {
        auto *chip = new Chip(due->label, NamedColors::color(due->overdue ? NamedColor::Red : NamedColor::Orange, pal),
                              due->overdue ? QStringLiteral("exclamationmark.circle") : QStringLiteral("calendar"),
                              m_chips);
        chip->setToolTip(due->help);
        add(chip, QStringLiteral("dueChip"));
    }
    // Needs both the id to open and the title to show; a task with just one of them gets no chip.
    if (m_showMeeting && m_task.meetingID && m_task.meetingTitle) {
        auto *button = new ChipButton(new Chip(*m_task.meetingTitle, NamedColors::color(NamedColor::SecondaryLabel, pal),
                                               QStringLiteral("rectangle.stack")),
                                      m_chips);
        button->setToolTip(tr("Open the meeting this came from"));
        // The id is copied into the handler, so the click opens the meeting the chip was built
        // for.
        connect(button, &QAbstractButton::clicked, this, [this, id = *m_task.meetingID] {
            if (m_nav)
                m_nav->openMeeting(id);
        });
        add(button, QStringLiteral("meetingChip"));
    }
    // While a space is selected the tag is left out. With none selected, a task whose space the
    // model does not find gets no tag either.
    if (m_showMeeting && !m_nav->space())
        if (const auto space = m_model->workspaceItems()->space(m_task.spaceID))
            add(new SpaceTag(*space, m_chips), QStringLiteral("spaceTag"));
    if (!m_task.done)
        if (const auto brief = m_model->index()->brief(m_task.id)) {
            auto *mark = new QLabel(m_chips);
            // A pixmap has a fixed resolution, so the screen's pixel ratio is passed in to keep
            // the mark sharp.
            mark->setPixmap(Symbols::pixmap(QStringLiteral("bolt.fill"), 10, NamedColors::color(NamedColor::Accent, pal),
                                            devicePixelRatioF()));
            mark->setToolTip(tr("Context ready, gathered %1. Start answers from it right away.")
                                 .arg(DateStyle::relativeNamed(brief->gatheredAt, now)));
            add(mark, QStringLiteral("contextMark"));
        }
    m_chipLayout->addStretch(1);
    // The stretch counts as an item too: a plain to-do without extras has a count of 1 and hides
    // the line, and a single chip makes it 2 and shows it.
    m_chips->setVisible(m_chipLayout->count() > 1);
}

// The stretch is skipped for having no widget. The context mark is a label holding a picture, so
// it contributes an empty string to the list.
QStringList TaskRow::chipTexts() const {
    QStringList out;
    for (int i = 0; i < m_chipLayout->count(); ++i) {
        QWidget *w = m_chipLayout->itemAt(i)->widget();
        if (!w)
            continue;
        if (auto *chip = qobject_cast<Chip *>(w))
            out << chip->text();
        else if (auto *tag = qobject_cast<SpaceTag *>(w))
            out << tag->space().name;
        else if (auto *label = qobject_cast<QLabel *>(w))
            out << label->text();
        else if (auto *button = dynamic_cast<ChipButton *>(w))
            out << button->text();
    }
    return out;
}

// Null when that chip is not on the line now. The pointer goes stale at the next refresh, which
// deletes the chips.
QWidget *TaskRow::chip(const QString &objectName) const { return m_chips->findChild<QWidget *>(objectName); }

// Built from the task as it is now and replacing the menu of the previous call, whose pointer
// becomes invalid. The row owns the result.
QMenu *TaskRow::contextMenu() {
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->addAction(m_task.done ? tr("Rework with Ask") : tr("Start working on it"), this, &TaskRow::startWork);
    QMenu *statuses = m_menu->addMenu(tr("Status"));
    const WorkItem::Status current = m_task.status();
    for (WorkItem::Status status : taskStatuses())
        statuses->addAction(WorkItem::label(status), this, [this, status] { setStatus(status, false); })
            ->setEnabled(status != current);
    const bool high = m_task.priority == WorkItem::Priority::High;
    // The direction of the switch is fixed when the menu is built, to match the label the user
    // saw. The rest is copied from m_task on the click, so a title that changed while the menu was
    // open is kept.
    m_menu->addAction(high ? tr("Normal priority") : tr("High priority"), this, [this, high] {
        WorkItem changed = m_task;
        changed.priority = high ? WorkItem::Priority::Normal : WorkItem::Priority::High;
        if (m_model)
            m_model->workspaceItems()->updateTask(changed);
    });
    m_menu->addAction(tr("Edit\u2026"), this, &TaskRow::edit);
    QMenu *spaces = m_menu->addMenu(tr("Move to space"));
    // Sends a changed copy through the model; an empty optional takes the task out of its space.
    auto fileIn = [this](std::optional<QString> space) {
        WorkItem changed = m_task;
        changed.spaceID = std::move(space);
        if (m_model)
            m_model->workspaceItems()->updateTask(changed);
    };
    for (const Space &s : m_model->data()->spaces())
        spaces->addAction(MeetingParts::menuText(s.name), this, [fileIn, id = s.id] { fileIn(id); });
    if (m_task.spaceID)
        spaces->addAction(tr("No space"), this, [fileIn] { fileIn(std::nullopt); });
    m_menu->addAction(tr("Copy"), this, [title = m_task.title] { QApplication::clipboard()->setText(title); });
    m_menu->addSeparator();
    m_menu->addAction(tr("Delete"), this, [this] {
        if (m_model)
            m_model->workspaceItems()->deleteTask(m_task.id);
    });
    return m_menu;
}

// popup() returns right away, so the menu has to outlive this call, which is why the row keeps it
// in m_menu.
void TaskRow::contextMenuEvent(QContextMenuEvent *event) { contextMenu()->popup(event->globalPos()); }

// A sheet still open from an earlier call is dropped with its unsaved edits. The new one belongs
// to the window and not to the row, so it survives the row being deleted. It deletes itself on
// closing, after which the guarded pointer makes editor() return null.
void TaskRow::edit() {
    if (!m_model)
        return;
    delete m_editor;
    m_editor = new TaskEditor(*m_model, m_task, window());
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
}

TaskEditor *TaskRow::editor() const { return m_editor; }

} // namespace doduvadiv::app
