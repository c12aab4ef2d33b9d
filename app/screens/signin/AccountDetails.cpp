/*
 * Shows the signed-in account: its email, an editable name, and the devices it is signed in on,
 * with a sign-out button for each device but the current one. Showing the widget reloads the name
 * and the sessions and starts the ticker; hiding it stops the ticker and saves the name. Each
 * fetched session list goes into SessionListModel, whose reset signal rebuilds the rows, and
 * refreshTimes then fills in their captions. Replies arrive later through QCoro, so the callbacks
 * are tied to a context object or check a guarded pointer.
 */
#include "screens/signin/AccountDetails.h"

#include "widgets/SetupParts.h"
#include "screens/signin/SignInArt.h"

#include "model/AppModel.h"
#include "widgets/TextStyles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace doduvadiv::app {

// ---- SessionListModel ---------------------------------------------------------

int SessionListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: only the invisible root has rows, and any real item reports no children,
    // as Qt expects of a list model.
    return parent.isValid() ? 0 : int(m_sessions.size());
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_sessions.size()))
        return {};
    const AccountClient::Session &s = m_sessions[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return s.device;
    case IdRole:
        return s.id;
    case CurrentRole:
        return s.current;
    case LastUsedRole:
        // A session without a usable date gives an invalid variant, which refreshTimes turns into
        // an empty, hidden caption.
        if (const std::optional<QDateTime> date = s.lastUsedDate())
            return *date;
        return {};
    default:
        return {};
    }
}

// The vector is replaced between the begin and end calls. modelReset is emitted from
// endResetModel, so rebuildRows, connected to it, already sees the new sessions.
void SessionListModel::reset(std::vector<AccountClient::Session> sessions) {
    beginResetModel();
    m_sessions = std::move(sessions);
    endResetModel();
}

// ---- AccountDetails ---------------------------------------------------------------

namespace {
// The ticking of "Last used … ago" while it shows.
constexpr int deviceTickMs = 30'000;
} // namespace

// Names the largest unit that fits and rounds down: 90 seconds gives "1 minute", 7200 gives "2
// hours", and 45 days gives "1 month".
QString AccountDetails::lastUsedText(qint64 seconds) {
    // A last use slightly ahead of the local clock would give a negative span; it counts as 0.
    seconds = std::max<qint64>(seconds, 0);
    struct Unit {
        qint64 seconds;
        const char *one;
        const char *many;
    };
    // Must stay ordered from largest to smallest, as the loop stops at the first unit that fits.
    // Months are 30 days and years 365, so 364 days reads "12 months". The texts are only marked
    // for translation here; tr looks them up below.
    static constexpr Unit units[] = {{365 * 86400, QT_TR_NOOP("1 year"), QT_TR_NOOP("%1 years")},
                                     {30 * 86400, QT_TR_NOOP("1 month"), QT_TR_NOOP("%1 months")},
                                     {7 * 86400, QT_TR_NOOP("1 week"), QT_TR_NOOP("%1 weeks")},
                                     {86400, QT_TR_NOOP("1 day"), QT_TR_NOOP("%1 days")},
                                     {3600, QT_TR_NOOP("1 hour"), QT_TR_NOOP("%1 hours")},
                                     {60, QT_TR_NOOP("1 minute"), QT_TR_NOOP("%1 minutes")},
                                     {1, QT_TR_NOOP("1 second"), QT_TR_NOOP("%1 seconds")}};
    // The answer for 0, which is smaller than every unit and so leaves the loop without a match.
    QString span = tr("%1 seconds").arg(0);
    for (const Unit &unit : units)
        if (seconds >= unit.seconds) {
            const qint64 n = seconds / unit.seconds;
            span = n == 1 ? tr(unit.one) : tr(unit.many).arg(n);
            break;
        }
    return tr("Last used %1 ago").arg(span);
}

AccountDetails::AccountDetails(AppModel &model, AccountClient::Account account, QWidget *parent)
    : QWidget(parent), m_model(&model), m_account(std::move(account)) {
    setObjectName(QStringLiteral("accountDetails"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(new QLabel(tr("Email"), this), 0, 0);
    m_email = new QLabel(m_account.email, this);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setTextFormat(Qt::PlainText);
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_email->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_email, 0, 1);
    grid->addWidget(new QLabel(tr("Name"), this), 1, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setAccessibleName(tr("Name"));
    m_name->setPlaceholderText(namePlaceholder);
    m_name->setAlignment(Qt::AlignRight);
    // Return saves at once, without waiting for the widget to be hidden.
    connect(m_name, &QLineEdit::returnPressed, this, &AccountDetails::saveName);
    grid->addWidget(m_name, 1, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    m_sessions = new SessionListModel(this);
    m_devices = new QWidget(this);
    m_devices->setObjectName(QStringLiteral("devices"));
    auto *devices = new QVBoxLayout(m_devices);
    devices->setContentsMargins(0, 4, 0, 0);
    devices->setSpacing(8);
    devices->addWidget(SetupParts::caption(tr("Signed in on"), m_devices));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    devices->addLayout(m_rows);
    // Stays hidden until a session list with at least one entry arrives; rebuildRows decides.
    m_devices->hide();
    column->addWidget(m_devices);
    connect(m_sessions, &QAbstractItemModel::modelReset, this, &AccountDetails::rebuildRows);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_signOut = new QPushButton(tr("Sign Out of This Computer"), this);
    m_signOut->setObjectName(QStringLiteral("signOutHere"));
    connect(m_signOut, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->account()->signOut(true);
    });
    footer->addWidget(m_signOut);
    column->addLayout(footer);

    m_problemLine = new ProblemLine(this);
    m_problemLine->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problemLine);
    column->addStretch(1);

    // Only set up here: showEvent starts it and hideEvent stops it, so a hidden widget does no
    // ticking.
    m_ticker = new QTimer(this);
    m_ticker->setInterval(deviceTickMs);
    connect(m_ticker, &QTimer::timeout, this, &AccountDetails::refreshTimes);
}

// Once the widget is hidden, hideEvent has already saved. The name field is filled by reload and
// not by the constructor, so saving an unfilled field would send an empty name in place of the
// stored one.
AccountDetails::~AccountDetails() {
    // Going away while shown counts as leaving the screen.
    if (!m_leftScreen)
        saveName();
}

// Leaves the name field alone so that typing in progress is not overwritten. saveName will compare
// against the new account's name from here on.
void AccountDetails::setAccount(const AccountClient::Account &account) {
    m_account = account;
    m_email->setText(account.email);
}

// The flag pairs each show with a hide: a further show without a hide in between neither reloads
// nor overwrites what is being typed.
void AccountDetails::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_leftScreen)
        return;
    m_leftScreen = false;
    reload();
    m_ticker->start();
}

void AccountDetails::hideEvent(QHideEvent *event) {
    if (!m_leftScreen) {
        m_leftScreen = true;
        m_ticker->stop();
        saveName();
    }
    QWidget::hideEvent(event);
}

// Puts the stored name back in the field, then asks for the sessions. With `this` as context, the
// reply is dropped if the widget is destroyed first.
void AccountDetails::reload() {
    m_name->setText(m_account.name.value_or(QString()));
    if (!m_model)
        return;
    QCoro::connect(m_model->account()->accountSessions(), this,
                   [this](std::vector<AccountClient::Session> sessions) {
                       m_sessions->reset(std::move(sessions));
                       Q_EMIT sessionsLoaded();
                   });
}

void AccountDetails::saveName() {
    // Signed out meanwhile: there is no account to name, and no token to send.
    if (!m_model || !m_model->account()->signedIn())
        return;
    const QString name = m_name->text();
    // An unchanged name sends nothing; a missing name counts as empty, so leaving the field blank
    // is no change either.
    if (name == m_account.name.value_or(QString()))
        return;
    // The context is the account and not this widget, because a save may begin in the destructor.
    // The callback can therefore run after the widget is gone and checks `self` first.
    QPointer<AccountDetails> self(this);
    QCoro::connect(m_model->account()->setAccountName(name), m_model->account(),
                   [self](std::optional<QString> problem) {
                       if (self)
                           self->setProblem(std::move(problem));
                   });
}

// No problem clears the line, so a successful save removes the message of an earlier failure.
void AccountDetails::setProblem(std::optional<QString> problem) {
    m_problem = std::move(problem);
    if (m_problem)
        m_problemLine->showProblem(*m_problem);
    else
        m_problemLine->clear();
}

// Finds the button by the object name rebuildRows gave it. Null for an unknown session and for the
// current one, which gets no button in its row.
QPushButton *AccountDetails::signOutButton(const QString &sessionID) const {
    return m_devices->findChild<QPushButton *>(QStringLiteral("signOut:") + sessionID);
}

void AccountDetails::rebuildRows() {
    // Replies come after an await, never inside a row's own click: the rows go now.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Deleting at once also matters for the lookups by object name: rows merely queued for
        // deletion would still be found by refreshTimes below and by signOutButton.
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_sessions->rowCount(); ++i) {
        const QModelIndex index = m_sessions->index(i);
        auto *row = new QWidget(m_devices);
        row->setObjectName(QStringLiteral("device"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new SignInSymbol(QStringLiteral("laptopcomputer"), 16, NamedColor::SecondaryLabel, row));
        auto *device = new QLabel(index.data().toString(), row);
        device->setTextFormat(Qt::PlainText);
        device->setObjectName(QStringLiteral("deviceName"));
        line->addWidget(device);
        auto *when = SetupParts::caption(QString(), row);
        when->setObjectName(QStringLiteral("when"));
        when->setWordWrap(false);
        // Ties the caption to its session by id, so refreshTimes can update it on each tick
        // without rebuilding the row.
        when->setProperty("session", index.data(SessionListModel::IdRole));
        line->addWidget(when);
        line->addStretch(1);
        if (!index.data(SessionListModel::CurrentRole).toBool()) {
            auto *out = new QPushButton(tr("Sign Out"), row);
            // A copy, because the model's vector may be replaced while the button still exists.
            const AccountClient::Session session = m_sessions->sessions()[size_t(i)];
            out->setObjectName(QStringLiteral("signOut:") + session.id);
            connect(out, &QPushButton::clicked, this, [this, session] {
                if (!m_model)
                    return;
                QPointer<AccountDetails> self(this);
                QPointer<AppModel> model = m_model;
                // The pointer and the session are passed as parameters, which are copied into the
                // coroutine's frame. Captures would live in the temporary lambda and be gone after
                // the first suspension.
                QCoro::connect(
                    [](QPointer<AppModel> model, AccountClient::Session session)
                        -> QCoro::Task<std::vector<AccountClient::Session>> {
                        co_await model->account()->signOut(session);
                        // The model may have gone during the wait. The empty list then clears the
                        // rows and hides the block. Otherwise the sessions are fetched only after
                        // the sign-out finishes, so the new list reflects it.
                        if (!model)
                            co_return {};
                        co_return co_await model->account()->accountSessions();
                    }(model, session),
                    this, [this](std::vector<AccountClient::Session> sessions) {
                        m_sessions->reset(std::move(sessions));
                        Q_EMIT sessionsLoaded();
                    });
            });
            line->addWidget(out);
        }
        m_rows->addWidget(row);
    }
    m_devices->setVisible(m_sessions->rowCount() > 0);
    // The captions were created empty; this gives them their text before the first tick.
    refreshTimes();
}

void AccountDetails::refreshTimes() {
    const QDateTime now = m_model ? m_model->now() : QDateTime::currentDateTimeUtc();
    for (QLabel *when : m_devices->findChildren<QLabel *>(QStringLiteral("when"))) {
        const QString id = when->property("session").toString();
        for (int i = 0; i < m_sessions->rowCount(); ++i) {
            const QModelIndex index = m_sessions->index(i);
            if (index.data(SessionListModel::IdRole).toString() != id)
                continue;
            const QVariant last = index.data(SessionListModel::LastUsedRole);
            // secsTo(now) is positive for a past time: last used at 10:00 and now 10:05 gives 300,
            // shown as "Last used 5 minutes ago". The current session ignores its date.
            when->setText(index.data(SessionListModel::CurrentRole).toBool() ? tr("This computer")
                          : last.isValid() ? lastUsedText(last.toDateTime().secsTo(now))
                                           : QString());
            when->setVisible(!when->text().isEmpty());
        }
    }
}

} // namespace doduvadiv::app
