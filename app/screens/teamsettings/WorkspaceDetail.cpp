/*
 * Builds the settings page of one team and turns its controls into server requests. The
 * constructor lays out the sections once, with renaming, inviting and company email joining only
 * for roles that can manage. Each control hands runTeamChange() a callable that takes a token and
 * starts one of the coroutines below; the handlers themselves leave m_space alone. New state comes
 * in through update(), which swaps the record and refreshes just what depends on it, or returns
 * false when this page can't show it.
 */
#include "screens/teamsettings/WorkspaceDetail.h"

#include "widgets/SettingsForm.h"
#include "screens/teamsettings/InvitePeopleRows.h"
#include "screens/teamsettings/TeamChanges.h"

#include "model/AppModel.h"
#include "model/team/TeamPageRules.h"
#include "widgets/Initials.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace doduvadiv::app {

namespace {
// These coroutines take their arguments by value, so the values live in the coroutine frame across
// the wait. The lambdas that start them only return the task; a lambda that was itself a coroutine
// would need its captures, and so the closure, alive until the reply.
QCoro::Task<std::optional<Teams::Workspace>> renameOperation(QString id, QString name, QString token) {
    co_return co_await Teams::rename(std::move(id), std::move(name), std::move(token));
}
QCoro::Task<std::optional<Teams::Workspace>> roleOperation(QString id, QString email, Teams::Role role, QString token) {
    co_return co_await Teams::setRole(std::move(id), std::move(email), role, std::move(token));
}
QCoro::Task<std::optional<Teams::Workspace>> removeOperation(QString id, QString email, QString token) {
    co_return co_await Teams::remove(std::move(id), std::move(email), std::move(token));
}
QCoro::Task<std::optional<Teams::Workspace>> domainJoinOperation(QString id, Teams::DomainJoin mode, QString token) {
    co_return co_await Teams::setDomainJoin(std::move(id), mode, std::move(token));
}
// Leaving or deleting closes the team here once the server agreed.
QCoro::Task<std::optional<Teams::Workspace>> goneOperation(QPointer<TeamState> teams, QString id, bool remove,
                                                           QString token) {
    // An exception from either request leaves the coroutine here, so the team is closed only after
    // the request has succeeded.
    if (remove)
        co_await Teams::deleteWorkspace(std::move(id), std::move(token));
    else
        co_await Teams::leave(std::move(id), std::move(token));
    // Tested after the wait, because the TeamState can be destroyed while the request is running;
    // the QPointer is null then.
    if (teams)
        teams->setOpenTeam(std::nullopt);
    co_return std::nullopt;
}

// The detail is built while the tab is on screen: each row is shown with its section.
void putDetailRow(FormSection *section, QWidget *row) {
    section->addRow(row);
    row->show();
}

QString detailText(const char *text) { return QCoreApplication::translate("WorkspaceDetail", text); }

// Indexed by the numeric value of Teams::DomainJoin, so the order must match the enum and a new
// mode needs its own entry here. These are source texts; detailText() translates them when the
// picker is filled.
const char *const joinTitles[] = {"Need an invite", "Can ask to join", "Can join"};
} // namespace

// Works from the record passed in and not from m_space, so the constructor can call it while
// members are still being initialised.
QString WorkspaceDetail::header(const Teams::Workspace &space) {
    return space.name + QStringLiteral(" \u00B7 ") +
           TeamPageRules::counted(qint64(space.members.size()), detailText("person"), detailText("people"));
}

WorkspaceDetail::WorkspaceDetail(AppModel &model, const Teams::Workspace &space, QWidget *parent)
    : QWidget(parent), m_model(&model), m_space(space), m_team(new FormSection(header(space), this)),
      m_members(new QWidget), m_end(new QPushButton(this)),
      m_counts(new QCheckBox(tr("Share meeting counts with the team"), this)) {
    setObjectName(QStringLiteral("workspaceDetail"));
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(22); // as the form spaces its own sections
    c->addWidget(m_team);
    // Fixed for the life of the page, since it decides which sections exist. update() refuses a
    // record that would change the answer.
    const bool manage = Teams::canManage(space.role);
    const QString id = space.id;
    if (manage) {
        m_name = new QLineEdit(space.name);
        m_name->setAccessibleName(tr("Name"));
        m_name->setAlignment(Qt::AlignRight);
        // Only Return sends the name; leaving the field keeps the typed text without sending it.
        connect(m_name, &QLineEdit::returnPressed, this, [this, id] {
            // Sent as typed: the server decides what a name may be.
            runTeamChange(*m_model, [id, name = m_name->text()](QString token) {
                return renameOperation(id, name, std::move(token));
            });
        });
        auto *nameRow = new QWidget;
        auto *h = new QHBoxLayout(nameRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(toneText(tr("Name"), TextStyles::body(), NamedColor::Label, false));
        h->addWidget(m_name, 1);
        putDetailRow(m_team, nameRow);
    }
    // The member rows, spaced as the section spaces its own rows.
    auto *members = new QVBoxLayout(m_members);
    members->setContentsMargins(0, 0, 0, 0);
    members->setSpacing(16);
    putDetailRow(m_team, m_members);
    // Needs the layout set on m_members just above, because fillMembers() fetches it from the
    // widget.
    fillMembers();
    auto *endRow = new QWidget;
    auto *end = new QHBoxLayout(endRow);
    end->setContentsMargins(0, 0, 0, 0);
    end->addStretch(1);
    m_end->setParent(endRow);
    end->addWidget(m_end);
    putDetailRow(m_team, endRow);
    m_end->setText(space.role == Teams::Role::Owner ? tr("Delete Team…") : tr("Leave Team"));
    // The role as the latest record has it decides.
    connect(m_end, &QPushButton::clicked, this, [this] {
        // Deleting asks first, while leaving is sent straight away.
        if (m_space.role == Teams::Role::Owner) {
            confirmDelete();
            return;
        }
        QPointer<TeamState> teams = m_model->teams();
        runTeamChange(*m_model, [teams, id = m_space.id](QString token) {
            return goneOperation(teams, id, false, std::move(token));
        });
    });

    auto *analytics = new FormSection(tr("Analytics"), this);
    // Set before the signal is connected, so showing the stored choice doesn't write it back to
    // the settings.
    m_counts->setChecked(model.settings()->shareMeetingCounts());
    connect(m_counts, &QCheckBox::toggled, this, [this](bool on) { m_model->settings()->setShareMeetingCounts(on); });
    putDetailRow(analytics, m_counts);
    putDetailRow(analytics, helpText(tr("Sends how many meetings you had each week and how long they ran, as numbers only, so "
                                  "the team's admins see how Doduvadiv is used. Titles, people and what was said stay "
                                  "on your computer.")));
    c->addWidget(analytics);
    // Without manage rights the name field and the joining rows are never created, which is why
    // update() tests both pointers before using them.
    if (!manage)
        return;

    auto *invite = new FormSection(tr("Invite people"), this);
    putDetailRow(invite, new InvitePeopleRows(model, false));
    c->addWidget(invite);

    auto *joining = new FormSection(tr("Joining by company email"), this);
    m_joining = new QWidget;
    auto *rows = new QVBoxLayout(m_joining);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    putDetailRow(joining, m_joining);
    // Read before fillJoining(), which shows or hides the rows by it. update() later compares
    // against this copy to notice a change.
    m_domain = model.teams()->accountDomain();
    fillJoining();
    c->addWidget(joining);
}

void WorkspaceDetail::fillMembers() {
    QLayout *rows = m_members->layout();
    // takeAt() hands over the layout item but not its widget, so both are disposed of. The widget
    // is hidden at once and deleted later, which lets a signal handler still running in an old row
    // finish first.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_rows.clear();
    for (const Teams::Member &m : m_space.members) {
        auto *row = new QWidget(m_members);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        h->addWidget(new Initials(m.displayName(), row), 0, Qt::AlignVCenter);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(1);
        const QString first = m.you ? tr("%1 (you)").arg(m.displayName()) : m.displayName();
        lines->addWidget(toneText(first, TextStyles::body(), NamedColor::Label, false, row));
        // A member without a name gets no second line, and the email part of the m_rows entry
        // stays empty to match.
        if (!m.name.isEmpty())
            lines->addWidget(toneText(m.email, TextStyles::caption(), NamedColor::SecondaryLabel, false, row));
        h->addLayout(lines, 1);
        h->addWidget(toneText(Teams::title(m.role), TextStyles::caption(), NamedColor::SecondaryLabel, false, row));
        if (QMenu *menu = memberMenu(m)) {
            auto *more = new QToolButton(row);
            more->setText(QStringLiteral("\u22EF"));
            more->setAutoRaise(true);
            more->setPopupMode(QToolButton::InstantPopup);
            more->setMenu(menu);
            // memberMenu() creates the menu as a child of the page; moving it to the button makes
            // it go with its row at the next refill instead of piling up. The flags are passed
            // again because setParent() without them would drop the popup window type.
            menu->setParent(more, menu->windowFlags());
            more->setObjectName(QStringLiteral("memberMenu"));
            more->setAccessibleName(tr("Options for %1").arg(m.displayName()));
            h->addWidget(more);
        }
        rows->addWidget(row);
        row->show();
        // One text per row with three parts, as in "first line|email|role". Without a name it
        // becomes "first line||role", so the role stays in third place.
        m_rows << first + u'|' + (m.name.isEmpty() ? QString() : m.email) + u'|' + Teams::title(m.role);
    }
}

void WorkspaceDetail::fillJoining() {
    QLayout *rows = m_joining->layout();
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The old picker is deleted with its row, so the pointer is cleared before the early return
    // below. update() then skips the picker while there is no domain.
    m_join = nullptr;
    m_joining->setVisible(m_domain.has_value());
    if (!m_domain)
        return;
    const QString id = m_space.id;
    m_join = new QComboBox;
    // The entries must come out in numeric order of the modes, since the current one is selected
    // by using its value as the index.
    for (Teams::DomainJoin mode : Teams::allDomainJoins)
        m_join->addItem(detailText(joinTitles[int(mode)]), int(mode));
    m_join->setCurrentIndex(int(m_space.domainJoin));
    m_join->setAccessibleName(tr("People at %1").arg(*m_domain));
    // activated comes only from the user's choice, not from setCurrentIndex(), so records shown by
    // update() never send a request.
    connect(m_join, &QComboBox::activated, this, [this, id](int index) {
        const auto mode = Teams::DomainJoin(m_join->itemData(index).toInt());
        // The server's record decides: the picker shows it again until the reply.
        {
            const QSignalBlocker quiet(m_join);
            m_join->setCurrentIndex(int(m_space.domainJoin));
        }
        // Picking the entry that is already current also emits activated; nothing is sent then.
        if (mode == m_space.domainJoin)
            return;
        runTeamChange(*m_model, [id, mode](QString token) { return domainJoinOperation(id, mode, std::move(token)); });
    });
    auto *pickRow = new QWidget(m_joining);
    auto *h = new QHBoxLayout(pickRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(toneText(tr("People at %1").arg(*m_domain), TextStyles::body(), NamedColor::Label, false));
    h->addStretch(1);
    h->addWidget(m_join);
    rows->addWidget(pickRow);
    pickRow->show();
    QLabel *help = helpText(tr("Anyone who signs in to Doduvadiv with an @%1 email sees this team. Personal email "
                               "domains like gmail.com can't be used.")
                                .arg(*m_domain),
                            m_joining);
    rows->addWidget(help);
    help->show();
}

// Returns false with nothing changed when the record is for another team or manage rights were
// gained or lost, since only the constructor can add or leave out those sections. The caller then
// needs a new page.
bool WorkspaceDetail::update(const Teams::Workspace &space) {
    if (space.id != m_space.id || Teams::canManage(space.role) != Teams::canManage(m_space.role))
        return false;
    // m_space must hold the new record before the refills below, which read it; the old one is
    // kept for comparing.
    const Teams::Workspace before = std::exchange(m_space, space);
    m_team->setHeader(header(space));
    // What the user typed stays; a field they left alone shows the new name.
    if (m_name && (!m_name->isModified() || m_name->text() == space.name)) {
        if (m_name->text() != space.name)
            m_name->setText(space.name);
        // Example: the record says "Red" and the user types "Blue", so other updates leave the
        // field alone. Once a record arrives with "Blue", the field counts as untouched again, and
        // a later "Green" replaces it.
        m_name->setModified(false);
    }
    // The user's own role counts too, because the row menus depend on it even when the member list
    // is the same.
    if (space.members != before.members || space.role != before.role)
        fillMembers();
    m_end->setText(space.role == Teams::Role::Owner ? tr("Delete Team…") : tr("Leave Team"));
    if (m_joining) {
        const std::optional<QString> domain = m_model->teams()->accountDomain();
        // A new domain changes the label and help text, so the rows are rebuilt; otherwise moving
        // the picker is enough.
        if (domain != m_domain) {
            m_domain = domain;
            fillJoining();
        } else if (m_join) {
            const QSignalBlocker quiet(m_join);
            m_join->setCurrentIndex(int(space.domainJoin));
        }
    }
    return true;
}

// Returns null where there is nothing to offer, and fillMembers() then leaves out the button: for
// users who can't manage, on their own row and on owners' rows.
QMenu *WorkspaceDetail::memberMenu(const Teams::Member &member) {
    if (!Teams::canManage(m_space.role) || member.you || member.role == Teams::Role::Owner)
        return nullptr;
    auto *menu = new QMenu(this);
    const QString id = m_space.id, email = member.email;
    // Offers the other of the two roles: a Member can become Admin, anyone else here becomes
    // Member. Owners have already been turned away above.
    const Teams::Role next = member.role == Teams::Role::Member ? Teams::Role::Admin : Teams::Role::Member;
    menu->addAction(next == Teams::Role::Admin ? tr("Make Admin") : tr("Make Member"), this, [this, id, email, next] {
        runTeamChange(*m_model, [id, email, next](QString token) { return roleOperation(id, email, next, std::move(token)); });
    });
    // Only an owner is offered this, so an admin's menu goes from the role change straight to
    // removal.
    if (m_space.role == Teams::Role::Owner)
        menu->addAction(tr("Make Owner"), this, [this, id, email] {
            runTeamChange(*m_model, [id, email](QString token) {
                return roleOperation(id, email, Teams::Role::Owner, std::move(token));
            });
        });
    menu->addSeparator();
    menu->addAction(tr("Remove from Team"), this, [this, id, email] {
        runTeamChange(*m_model, [id, email](QString token) { return removeOperation(id, email, std::move(token)); });
    });
    return menu;
}

void WorkspaceDetail::confirmDelete() {
    auto *ask = new QMessageBox(QMessageBox::Warning, tr("Delete Team"), tr("Delete %1?").arg(m_space.name),
                                QMessageBox::Cancel, this);
    ask->setObjectName(QStringLiteral("deleteTeam"));
    // The question contains the team's name, which people type freely; plain text keeps any markup
    // in it from being rendered.
    ask->setTextFormat(Qt::PlainText);
    ask->setInformativeText(tr("Everyone is removed from it. Meetings stay on each person's computer."));
    ask->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the box outlives this function and has to delete itself when
    // closed.
    ask->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *remove = ask->addButton(tr("Delete Team"), QMessageBox::DestructiveRole);
    const QString id = m_space.id;
    // Only this button starts the deletion; Cancel or Escape just closes the box. The id is copied
    // when the box opens, so the request is for the team named in the question.
    connect(remove, &QPushButton::clicked, this, [this, id] {
        QPointer<TeamState> teams = m_model->teams();
        runTeamChange(*m_model, [teams, id](QString token) { return goneOperation(teams, id, true, std::move(token)); });
    });
    ask->open();
}

} // namespace doduvadiv::app
