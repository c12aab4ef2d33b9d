/*
 * Sends invites for the open team and lists its pending invites and join requests, with buttons to
 * withdraw, deny or approve them. A click or Return builds a small function that takes a token and
 * returns one of the three server operations, then hands it to runTeamChange or, for the typed
 * addresses, to runTeamChangeClearing. No handler here edits the two lists itself; their rows are
 * made from the team state's row models. The open team is looked up anew for each action, and
 * without one the action does nothing.
 */
#include "screens/teamsettings/InvitePeopleRows.h"

#include "widgets/ClampedText.h"
#include "widgets/HomeLook.h"
#include "widgets/LazyRows.h"
#include "screens/teamsettings/TeamChanges.h"

#include "model/AppModel.h"
#include "model/team/TeamPageModels.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>

namespace doduvadiv::app {

namespace {

// Each operation a free coroutine of plain values: nothing it reads can go away.
QCoro::Task<std::optional<Teams::Workspace>> inviteOperation(QString id, QString emails, Teams::Role role, QString token) {
    co_return co_await Teams::invite(std::move(id), std::move(emails), role, std::move(token));
}
QCoro::Task<std::optional<Teams::Workspace>> revokeOperation(QString id, QString email, QString token) {
    co_return co_await Teams::revokeInvite(std::move(id), std::move(email), std::move(token));
}
QCoro::Task<std::optional<Teams::Workspace>> answerOperation(QString id, QString email, bool approve, QString token) {
    co_return co_await Teams::answer(std::move(id), std::move(email), approve, std::move(token));
}

// The colour is taken from the parent's palette, so the parent must not be null.
QLabel *inviteSecondaryText(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(TextStyles::caption());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, NamedColors::color(NamedColor::SecondaryLabel, parent->palette()));
    l->setPalette(pal);
    return l;
}

} // namespace

InvitePeopleRows::InvitePeopleRows(AppModel &model, bool autofocus, QWidget *parent)
    : QWidget(parent), m_model(model), m_autofocus(autofocus), m_emails(new QLineEdit(this)), m_role(new QComboBox(this)),
      m_invite(new QPushButton(tr("Invite"), this)) {
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(6);
    auto *input = new QHBoxLayout;
    input->setSpacing(8);
    m_emails->setPlaceholderText(tr("Emails, separated by commas"));
    m_emails->setAccessibleName(tr("Emails"));
    // The role travels as an int in the item's data, not as its position or its translated title,
    // and role() casts it back. Entries can be reordered or retitled without changing what is
    // sent, but one added without data would read as 0.
    m_role->addItem(Teams::title(Teams::Role::Member), int(Teams::Role::Member));
    m_role->addItem(Teams::title(Teams::Role::Admin), int(Teams::Role::Admin));
    m_role->setAccessibleName(tr("Role"));
    m_role->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The field alone has a stretch factor, so it takes the spare width while the role and the
    // button keep their own.
    input->addWidget(m_emails, 1);
    input->addWidget(m_role);
    input->addWidget(m_invite);
    c->addLayout(input);
    QLabel *help = inviteSecondaryText(
        tr("They get an email, then sign in to Doduvadiv with that address and accept under Settings \u203A Team."), this);
    help->setWordWrap(true);
    c->addWidget(help);
    connect(m_emails, &QLineEdit::textChanged, this, &InvitePeopleRows::updateButton);
    // Return sends even while another team inviteRowsChange runs; the button waits.
    connect(m_emails, &QLineEdit::returnPressed, this, &InvitePeopleRows::sendInvites);
    connect(m_invite, &QPushButton::clicked, this, &InvitePeopleRows::sendInvites);
    // The button depends on the model's working flag too, so it is judged again when a team change
    // starts or ends, not just on typing.
    connect(model.teams(), &TeamState::teamWorkingChanged, this, &InvitePeopleRows::updateButton);

    TeamState *teams = model.teams();
    KeyedRows<Teams::PendingInvite> *inviteRows = teams->inviteRows();
    m_invites = LazyRows::column(
        inviteRows, teamRecordRole, INT_MAX,
        [this, inviteRows](int row, QWidget *parent) -> QWidget * {
            // Copied out of the model, because the click handler below outlives this call and the
            // rows may have changed by then. The row number has to be valid for rows() at this
            // moment.
            const Teams::PendingInvite pending = inviteRows->rows()[size_t(row)];
            auto *w = new QWidget(parent);
            auto *h = new QHBoxLayout(w);
            h->setContentsMargins(0, 2, 0, 2);
            h->setSpacing(8);
            h->addWidget(inviteSecondaryText(QStringLiteral("\u2709"), w));
            auto *email = new QLabel(pending.email, w);
            email->setTextFormat(Qt::PlainText);
            h->addWidget(email);
            h->addWidget(inviteSecondaryText(tr("Invited \u00B7 %1").arg(Teams::title(pending.role)), w));
            h->addStretch(1);
            auto *withdraw = new QPushButton(tr("Withdraw"), w);
            // The handler withdraws the address this row was built with, whatever the list holds
            // by the time of the click.
            connect(withdraw, &QPushButton::clicked, this, [this, pending] {
                const std::optional<Teams::Workspace> &open = m_model.teams()->openTeam();
                if (!open)
                    return;
                // The id and address are captured as values, so the function does not depend on
                // the open team staying as it is. The lambda is no coroutine itself: it passes
                // copies to revokeOperation, whose by-value parameters live as long as that
                // coroutine, so the captures need not last until the reply.
                runTeamChange(m_model, [id = open->id, email = pending.email](QString token) {
                    return revokeOperation(id, email, std::move(token));
                });
            });
            h->addWidget(withdraw);
            return w;
        },
        [](QWidget *, int) {}, this);
    KeyedRows<Teams::Request> *requestRows = teams->requestRows();
    m_requests = LazyRows::column(
        requestRows, teamRecordRole, INT_MAX,
        [this, requestRows](int row, QWidget *parent) -> QWidget * {
            const Teams::Request request = requestRows->rows()[size_t(row)];
            auto *w = new QWidget(parent);
            auto *h = new QHBoxLayout(w);
            h->setContentsMargins(0, 2, 0, 2);
            h->setSpacing(8);
            h->addWidget(inviteSecondaryText(QStringLiteral("\u270B"), w));
            auto *who = new QLabel(tr("%1 asked to join").arg(request.displayName()), w);
            // The name is someone else's text; as plain text, a name holding markup such as <b>
            // shows literally.
            who->setTextFormat(Qt::PlainText);
            h->addWidget(who);
            h->addStretch(1);
            // Deny comes first, then Approve. Both share one handler and differ in the captured
            // flag: Approve ends in answerOperation with true, Deny with false.
            for (bool approve : {false, true}) {
                auto *b = new QPushButton(approve ? tr("Approve") : tr("Deny"), w);
                connect(b, &QPushButton::clicked, this, [this, request, approve] {
                    const std::optional<Teams::Workspace> &open = m_model.teams()->openTeam();
                    if (!open)
                        return;
                    runTeamChange(m_model, [id = open->id, email = request.email, approve](QString token) {
                        return answerOperation(id, email, approve, std::move(token));
                    });
                });
                h->addWidget(b);
            }
            return w;
        },
        [](QWidget *, int) {}, this);
    c->addWidget(m_invites);
    c->addWidget(m_requests);
    // No signal has fired yet, so the first state is set by hand: the field is empty and the
    // button starts disabled.
    updateButton();
}

Teams::Role InvitePeopleRows::role() const { return Teams::Role(m_role->currentData().toInt()); }

// A rough test, not a check of the addresses: "ann" leaves the button disabled, "a@b" enables it
// as long as no team change is running.
void InvitePeopleRows::updateButton() {
    m_invite->setEnabled(m_emails->text().contains(u'@') && !m_model.teams()->teamWorking());
}

// Return gets here without passing the button, and other code may call this too, so the "@" and
// the open team are tested here again. The text is neither split nor trimmed: "a@b, c@d" goes out
// as one string.
void InvitePeopleRows::sendInvites() {
    const QString emails = m_emails->text();
    const std::optional<Teams::Workspace> &open = m_model.teams()->openTeam();
    if (!emails.contains(u'@') || !open)
        return;
    // Text and role are fixed at this point; editing the field or choosing another role while the
    // request runs does not alter it.
    TeamState::Change operation = [id = open->id, emails, role = role()](QString token) {
        return inviteOperation(id, emails, role, std::move(token));
    };
    // The field goes along with the operation because its text depends on the outcome: a failure
    // has to leave it as typed.
    runTeamChangeClearing(m_model, m_emails, std::move(operation));
}

// With autofocus, the field asks for the focus each time the widget is shown, not just the first
// time.
void InvitePeopleRows::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Put off to a later turn of the event loop, so the focus is set after the show event has been
    // handled. The field is the timer's context object, so the call is dropped if the field is
    // destroyed first.
    if (m_autofocus)
        QTimer::singleShot(0, m_emails, [field = m_emails] { field->setFocus(Qt::OtherFocusReason); });
}

} // namespace doduvadiv::app
