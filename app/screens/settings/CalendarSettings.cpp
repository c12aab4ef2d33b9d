/*
 * Lists the desktop's calendars by account, with a check box that shows or hides a calendar and a
 * Work/Personal pair for its kind. Showing the widget starts reload(), which asks for access,
 * takes over the service's accounts and has rebuild() make the rows anew. The hidden IDs are held
 * here and stored as a whole set on a change, while kinds are read from the settings whenever they
 * are needed. The button groups and count labels kept in members belong to the current rows, so
 * they have to be dropped together with them.
 */
#include "screens/settings/CalendarSettings.h"

#include "model/AppModel.h"
#include "widgets/NamedColors.h"

#include "calendar/MeetingKind.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

QLabel *caption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    // Scaled from the label's own font, so a 10 pt default gives 8.5 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NamedColors::color(NamedColor::SecondaryLabel, palette));
    label->setPalette(palette);
    return label;
}

// A filled circle of 8 × 8 in the calendar's colour.
QIcon dot(const QString &colour) {
    // A new pixmap's pixels are undefined; without the transparent fill the corners around the
    // circle could show anything.
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor c(colour);
    // A text that QColor can't read gives a grey dot.
    painter.setBrush(c.isValid() ? c : QColor(Qt::gray));
    painter.drawEllipse(0, 0, 8, 8);
    return QIcon(pixmap);
}

} // namespace

// The first rebuild() runs with no accounts yet, so at most the access hint appears until reload()
// has finished. It needs m_groups and m_accessHint, which is why it comes last.
CalendarSettings::CalendarSettings(AppModel *model, QWidget *parent) : QWidget(parent), m_model(model) {
    m_hidden = CalendarService::hidden();
    auto *layout = new QVBoxLayout(this);
    m_groups = new QVBoxLayout();
    layout->addLayout(m_groups);
    m_accessHint = caption(accessHint, this);
    m_accessHint->setObjectName(QStringLiteral("accessHint"));
    layout->addWidget(m_accessHint);
    layout->addWidget(caption(kindCaption, this));
    layout->addWidget(caption(sourceCaption, this));
    layout->addStretch(1);
    rebuild();
}

void CalendarSettings::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Handed to the coroutine as a parameter, not a capture: parameters are copied into the
    // coroutine's frame, while captures would go with the temporary lambda at the first
    // suspension.
    QPointer<CalendarSettings> self(this);
    // Fire and forget: the task stops when the view is gone.
    [](QPointer<CalendarSettings> view) -> QCoro::Task<void> {
        if (!view)
            co_return;
        auto task = view->reload();
        co_await std::move(task);
    }(self);
}

// Ends early, without reloaded(), when the model is missing or when widget or model go away during
// the wait. After the wait self is tested before m_model, since m_model is itself a member of the
// widget that may be gone.
QCoro::Task<void> CalendarSettings::reload() {
    QPointer<CalendarSettings> self(this);
    if (!m_model)
        co_return;
    CalendarService &service = m_model->calendar()->calendarService();
    // No prompt here: the desktop's service either answers or it does not.
    auto access = service.requestAccess();
    co_await std::move(access);
    if (!self || !m_model)
        co_return;
    // Reached through m_model again rather than through the reference taken before the wait.
    m_accounts = m_model->calendar()->calendarService().accounts();
    rebuild();
    // Comes after rebuild(), so a listener finds the new rows in place.
    Q_EMIT reloaded();
}

// Only hidden IDs are kept, so a calendar seen for the first time counts as shown.
bool CalendarSettings::binding(const QString &calendarID) const { return !m_hidden.contains(calendarID); }

// Updates the set, stores it, then rewrites the counts and refreshes the upcoming meetings. Hiding
// one of three shown calendars turns "3 of 3" into "2 of 3".
void CalendarSettings::setBinding(const QString &calendarID, bool shown) {
    if (shown)
        m_hidden.remove(calendarID);
    else
        m_hidden.insert(calendarID);
    CalendarService::setHidden(m_hidden);
    // The ID doesn't tell its account, so the texts of all accounts are worked out again; an
    // account without a label is passed over.
    for (const CalendarService::Account &a : m_accounts)
        if (QLabel *count = m_counts.value(a.account))
            count->setText(countText(a));
    if (m_model)
        m_model->calendar()->refreshUpcoming(true);
}

// The user's choice wins over the guess made from the account. Looking up the entry itself, not
// just its value, keeps a stored false (personal) apart from no choice at all.
bool CalendarSettings::kind(const Calendar &calendar, const QString &account) const {
    const QHash<QString, bool> kinds = m_model ? m_model->settings()->calendarKinds() : QHash<QString, bool>();
    if (auto it = kinds.constFind(calendar.id); it != kinds.constEnd())
        return *it;
    return MeetingKind::isWorkAccount(account, {});
}

// The whole table is read, changed and written back, which keeps the choices for other calendars.
// The controls are then refreshed because one calendar can tip its account's pair.
void CalendarSettings::setKind(const Calendar &calendar, bool work) {
    if (!m_model)
        return;
    QHash<QString, bool> kinds = m_model->settings()->calendarKinds();
    kinds.insert(calendar.id, work);
    m_model->settings()->setCalendarKinds(kinds);
    refreshControls();
}

bool CalendarSettings::accountKind(const QString &account, const std::vector<Calendar> &calendars) const {
    const auto work = std::count_if(calendars.begin(), calendars.end(),
                                    [&](const Calendar &c) { return kind(c, account); });
    // Doubling avoids a division that would round: one of two gives 2 >= 2, so work; one of three
    // gives 2 >= 3, so personal. An account without calendars gives 0 >= 0 and counts as work.
    return 2 * qsizetype(work) >= qsizetype(calendars.size());
}

// Stores an explicit choice for each calendar given, so none of them follows the account's guess
// afterwards.
void CalendarSettings::setAccountKind(const std::vector<Calendar> &calendars, bool work) {
    for (const Calendar &c : calendars)
        setKind(c, work);
}

QString CalendarSettings::countText(const CalendarService::Account &account) const {
    const auto shown = std::count_if(account.calendars.begin(), account.calendars.end(),
                                     [&](const Calendar &c) { return binding(c.id); });
    return QStringLiteral("%1 of %2").arg(shown).arg(account.calendars.size());
}

// Serves both an account and a single calendar: read tells which half to check, write receives the
// clicked one. The box has no parent yet; the layout it is added to takes it over.
QWidget *CalendarSettings::kindControl(const QString &help, std::function<bool()> read, std::function<void(bool)> write) {
    auto *box = new QWidget();
    box->setAccessibleName(QStringLiteral("Kind"));
    box->setToolTip(help);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The chosen half is filled with the accent colour, so the choice reads at a glance.
    const QPalette palette = box->palette();
    box->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 10px; border: 1px solid %1; background: %2; color: %3; }"
                                      "QPushButton:checked { background: %4; border-color: %4; color: %5; }")
                           .arg(palette.color(QPalette::Mid).name(), palette.color(QPalette::Button).name(),
                                palette.color(QPalette::ButtonText).name(), palette.color(QPalette::Highlight).name(),
                                palette.color(QPalette::HighlightedText).name()));
    auto *group = new QButtonGroup(box);
    group->setExclusive(true);
    for (const auto &[text, value] : {std::pair{QStringLiteral("Work"), true}, std::pair{QStringLiteral("Personal"), false}}) {
        auto *button = new QPushButton(text, box);
        button->setCheckable(true);
        button->setToolTip(help);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(button);
        // The IDs 1 for Work and 0 for Personal are what the click handler and refreshControls()
        // go by.
        group->addButton(button, value ? 1 : 0);
    }
    // idClicked comes from clicks, not from setChecked(), so refreshControls() can move the choice
    // without writing it back.
    connect(group, &QButtonGroup::idClicked, this, [write](int id) { write(id == 1); });
    m_kinds.push_back({group, read});
    group->button(read() ? 1 : 0)->setChecked(true);
    return box;
}

// Checking one button is enough, as the exclusive group unchecks the other.
void CalendarSettings::refreshControls() {
    for (const KindControl &k : m_kinds)
        if (QAbstractButton *b = k.group->button(k.read() ? 1 : 0))
            b->setChecked(true);
}

void CalendarSettings::rebuild() {
    // takeAt() hands over the layout item but not its widget, so both are disposed of.
    // deleteLater() keeps a widget alive until control is back in the event loop.
    while (QLayoutItem *item = m_groups->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These hold plain pointers into the rows just discarded; left in place, refreshControls() and
    // setBinding() would follow them after the deletion.
    m_kinds.clear();
    m_counts.clear();
    const bool access = m_model && m_model->calendar()->calendarService().hasAccess();
    m_accessHint->setVisible(!access);
    if (!access)
        return;
    for (const CalendarService::Account &account : m_accounts) {
        auto *group = new QWidget();
        group->setObjectName(QStringLiteral("account:") + account.account);
        auto *column = new QVBoxLayout(group);
        column->setContentsMargins(0, 0, 0, 0);
        auto *header = new QHBoxLayout();
        auto *disclosure = new QToolButton(group);
        disclosure->setObjectName(QStringLiteral("disclosure"));
        disclosure->setArrowType(Qt::RightArrow);
        disclosure->setCheckable(true);
        disclosure->setAutoRaise(true);
        header->addWidget(disclosure);
        header->addWidget(new QLabel(account.account, group));
        header->addStretch(1);
        QLabel *count = caption(countText(account), group);
        count->setObjectName(QStringLiteral("count"));
        m_counts.insert(account.account, count);
        header->addWidget(count);
        // Copies for the lambdas below, which live as long as the row, while m_accounts is
        // replaced on a reload.
        const std::vector<Calendar> calendars = account.calendars;
        const QString name = account.account;
        header->addWidget(kindControl(
            accountHelp, [this, name, calendars] { return accountKind(name, calendars); },
            [this, calendars](bool work) { setAccountKind(calendars, work); }));
        column->addLayout(header);

        auto *content = new QWidget(group);
        auto *rows = new QVBoxLayout(content);
        rows->setContentsMargins(24, 0, 0, 0);
        for (const Calendar &calendar : account.calendars) {
            auto *line = new QHBoxLayout();
            auto *toggle = new QCheckBox(calendar.title, content);
            toggle->setObjectName(QStringLiteral("show:") + calendar.id);
            toggle->setIcon(dot(calendar.colour));
            toggle->setIconSize(QSize(8, 8));
            // Set before the connection is made, so filling in the box doesn't store anything or
            // force a refresh.
            toggle->setChecked(binding(calendar.id));
            const QString id = calendar.id;
            connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { setBinding(id, on); });
            line->addWidget(toggle);
            line->addStretch(1);
            line->addWidget(kindControl(
                calendarHelp, [this, calendar, name] { return kind(calendar, name); },
                [this, calendar](bool work) { setKind(calendar, work); }));
            rows->addLayout(line);
        }
        // Collapsed at first.
        connect(disclosure, &QToolButton::toggled, content, [content, disclosure](bool open) {
            content->setVisible(open);
            disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
        column->addWidget(content);
        m_groups->addWidget(group);
        group->setVisible(true); // added after the view was shown
        // The rows are new after a reload, so an account opened earlier is collapsed again.
        content->setVisible(false);
    }
}

} // namespace doduvadiv::app
