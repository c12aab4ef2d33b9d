/*
 * Shows a fixed-size dialog for inviting people, or a notice in its place for someone who may not
 * manage the open team. The embedded invite rows do the sending; the dialog watches the team state
 * and answers a new open team or problem with refresh(), which sets texts and visibility and then
 * calls fit(). Layout requests lead to fit() as well, so the height keeps up with its contents.
 */
#include "screens/teamsettings/InviteTeamSheet.h"

#include "screens/teamsettings/InvitePeopleRows.h"

#include "model/AppModel.h"
#include "model/settings/AppSettings.h"
#include "model/navigation/MainNavigation.h"
#include "model/team/TeamPageRules.h"
#include "widgets/NamedColors.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

InviteTeamSheet::InviteTeamSheet(AppModel &model, MainNavigation &nav, QWidget *parent)
    : QDialog(parent), m_model(&model), m_nav(&nav), m_heading(new QLabel(this)),
      m_only(new QLabel(tr("Only the team's owners and admins can invite people."), this)),
      m_problem(new TeamProblemRow(QString(), this)), m_more(new QPushButton(tr("More Team Settings…"), this)),
      m_done(new QPushButton(tr("Done"), this)) {
    setObjectName(QStringLiteral("inviteTeamSheet"));
    setWindowTitle(tr("Invite People"));
    // An error of an earlier team action is not this sheet's.
    model.teams()->setTeamProblem(std::nullopt);
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(20, 20, 20, 16);
    c->setSpacing(10);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(TextStyles::headline());
    c->addWidget(m_heading);
    m_only->setWordWrap(true);
    QPalette pal = m_only->palette();
    pal.setColor(QPalette::WindowText, NamedColors::color(NamedColor::SecondaryLabel, palette()));
    m_only->setPalette(pal);
    c->addWidget(m_only);
    const std::optional<Teams::Workspace> &open = model.teams()->openTeam();
    // Decided once, as the sheet opens. Without the right to manage, m_rows stays null for the
    // sheet's whole life, and refresh() goes on showing the notice even if the role changes later.
    if (open && Teams::canManage(open->role)) {
        m_rows = new InvitePeopleRows(model, true, this);
        c->addWidget(m_rows);
    }
    c->addWidget(m_problem);
    c->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_more);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    c->addLayout(buttons);
    // Return belongs to the e-mail field; Escape is Done (the dialog's reject).
    m_more->setAutoDefault(false);
    m_done->setAutoDefault(false);
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
    // The tab is stored before the section changes, so it is already set when Settings is
    // selected. If the navigation is gone, the sheet still closes.
    connect(m_more, &QPushButton::clicked, this, [this] {
        AppSettings::setSettingsTab(QStringLiteral("team"));
        if (m_nav)
            m_nav->setSection(MainNavigation::Section::Settings);
        reject();
    });
    // Connected after the widgets and the layout exist, since refresh() uses them all; clearing
    // the old problem above therefore cannot reach it too early.
    connect(model.teams(), &TeamState::openTeamChanged, this, &InviteTeamSheet::refresh);
    connect(model.teams(), &TeamState::teamProblemChanged, this, &InviteTeamSheet::refresh);
    refresh();
}

int InviteTeamSheet::idealHeight() const {
    if (!m_model)
        return TeamPageRules::inviteHeight(0, false);
    const std::optional<Teams::Workspace> &open = m_model->teams()->openTeam();
    // An absent list counts as empty: two invites and no request list make 2 entries.
    const qsizetype entries = open ? qsizetype(open->invites.value_or(std::vector<Teams::PendingInvite>{}).size() +
                                               open->requests.value_or(std::vector<Teams::Request>{}).size())
                                   : 0;
    return TeamPageRules::inviteHeight(entries, m_model->teams()->teamProblem().has_value());
}

void InviteTeamSheet::refresh() {
    if (!m_model)
        return;
    const std::optional<Teams::Workspace> &open = m_model->teams()->openTeam();
    // Needs the rows as well as the role, so the heading never stands above a sheet without an
    // e-mail field.
    const bool manage = open && Teams::canManage(open->role) && m_rows;
    m_heading->setText(open ? tr("Invite people to ") + open->name : QString());
    m_heading->setVisible(manage);
    m_only->setVisible(!manage);
    const std::optional<QString> &problem = m_model->teams()->teamProblem();
    m_problem->setProblem(problem.value_or(QString()));
    m_problem->setVisible(manage && problem.has_value());
    fit();
}

void InviteTeamSheet::fit() {
    // The rule's height at most: a sheet taller than what it shows is an empty band above its buttons.
    QLayout *l = layout();
    // Wrapped labels need more height at less width, so the layout is asked for its height at the
    // sheet's 540. If the rule gives 300 and the content needs 220, the sheet is 220 high; if the
    // content needs 400, it stays at 300.
    const int content = l->hasHeightForWidth() ? l->totalHeightForWidth(540) : l->totalSizeHint().height();
    const QSize size(540, std::min(idealHeight(), content));
    // Fixing the size can bring on another layout request and so another fit(); skipping an
    // unchanged size ends that circle. The minimum is compared too, as a sheet may have the right
    // size without being fixed to it yet.
    if (size != this->size() || minimumSize() != size)
        setFixedSize(size);
}

bool InviteTeamSheet::event(QEvent *event) {
    const bool done = QDialog::event(event);
    // Rows come and go as the team's record reloads.
    if (event->type() == QEvent::LayoutRequest)
        fit();
    return done;
}

} // namespace doduvadiv::app
