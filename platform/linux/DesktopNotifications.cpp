/*
 * Sends notifications to the desktop's service over D-Bus and reports clicks on them. A post
 * either waits in the in-memory schedule, whose single-shot timer leads back through checkDue, or
 * goes straight to showLater, which asks whether the service answers and then calls show. The
 * service numbers notifications itself, so m_posted maps its numbers to our identifiers and user
 * information, while m_notifying marks identifiers whose number is still awaited. Coroutines can
 * outlive the object, so they hold a QPointer and test it after a wait before touching members.
 */
#include "DesktopNotifications.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>

namespace doduvadiv {

namespace {
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage method(const QString &name) {
    return QDBusMessage::createMethodCall(DesktopNotifications::service, DesktopNotifications::path, interface, name);
}

// The three characters the markup reads; quotes stay as typed.
QString escapedForMarkup(const QString &text) {
    QString escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the ampersand of an inserted entity is not escaped again. "a &
    // b" grows from five characters to nine; the reserved size is only a starting point.
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}
} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_bus(bus), m_clock(clock ? std::move(clock) : Clock::shared()) {
    // Single shot: each firing runs checkDue, which arms the timer again for what still waits.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DesktopNotifications::checkDue);
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

QCoro::Task<bool> DesktopNotifications::available() {
    const QDBusPendingCall call = m_bus.asyncCall(method(QStringLiteral("GetServerInformation")), callTimeoutMs);
    const QDBusMessage reply = co_await call;
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<bool> DesktopNotifications::authorize() {
    // The object may go while the call is out. The answer is a local, so it can still be returned;
    // only storing the error needs the object.
    QPointer<DesktopNotifications> self(this);
    const QDBusPendingCall call = m_bus.asyncCall(method(QStringLiteral("GetServerInformation")), callTimeoutMs);
    const QDBusMessage reply = co_await call;
    const bool answered = reply.type() == QDBusMessage::ReplyMessage;
    if (!answered && self)
        self->m_lastError = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    co_return answered;
}

void DesktopNotifications::post(QString id, QString title, QString body, QVariantMap info,
                                std::optional<QDateTime> at) {
    // A later request joins the schedule now, so a withdrawal right after
    // this call sees it; whether the service answers is asked at delivery.
    if (at && m_schedule.minuteOf(*at) > m_clock->now()) {
        m_schedule.add(std::move(id), std::move(title), std::move(body), std::move(info), *at);
        arm();
        return;
    }
    // A request shown at once also replaces a waiting one of the same identifier, which would
    // otherwise appear later. This must come before the identifier is moved from. The timer is
    // left as it is: if it fires with nothing due, checkDue just arms it again.
    m_schedule.withdraw({id});
    // The coroutine starts at the call and runs on after its task object is dropped. It takes its
    // arguments by value because the caller's are gone by then.
    auto showing = showLater(std::move(id), std::move(title), std::move(body), std::move(info));
    Q_UNUSED(showing);
}

QCoro::Task<void> DesktopNotifications::showLater(QString id, QString title, QString body, QVariantMap info) {
    QPointer<DesktopNotifications> self(this);
    const bool allowed = co_await authorize();
    if (!self || !allowed)
        co_return;
    auto showing = self->show(std::move(id), std::move(title), std::move(body), std::move(info));
    co_await std::move(showing);
}

std::optional<QDateTime> DesktopNotifications::pendingMinute(const QString &id) const {
    for (const NotificationSchedule::Request &request : m_schedule.requests())
        if (request.id == id)
            return request.minute;
    return std::nullopt;
}

void DesktopNotifications::withdrawPending(const QStringList &ids) {
    m_schedule.withdraw(ids);
    // The withdrawn request may have been the earliest, so the wait is worked out afresh, or the
    // timer stopped when nothing is left.
    arm();
}

void DesktopNotifications::checkDue() {
    for (NotificationSchedule::Request &request : m_schedule.takeDue(m_clock->now())) {
        auto showing =
            showLater(std::move(request.id), std::move(request.title), std::move(request.body), std::move(request.info));
        Q_UNUSED(showing);
    }
    arm();
}

void DesktopNotifications::arm() {
    const std::optional<std::chrono::milliseconds> wait = m_schedule.wait(m_clock->now());
    if (!wait) {
        m_timer.stop();
        return;
    }
    // A minute that starts within the wait is looked at again just after it.
    m_timer.start(*wait == NotificationSchedule::maxWait ? *wait : *wait + std::chrono::milliseconds(5));
}

QCoro::Task<bool> DesktopNotifications::bodyTakesMarkup() {
    if (m_markup)
        co_return *m_markup;
    QPointer<DesktopNotifications> self(this);
    const QDBusPendingCall call = m_bus.asyncCall(method(QStringLiteral("GetCapabilities")), callTimeoutMs);
    const QDBusMessage reply = co_await call;
    const bool markup = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                        reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
    // Kept for the object's life, so later bodies need no further call.
    if (self)
        self->m_markup = markup;
    co_return markup;
}

QCoro::Task<bool> DesktopNotifications::show(QString id, QString title, QString body, QVariantMap userInfo) {
    // Until the service answers, a second show of this identifier cannot name
    // the one to replace; it goes out when the answer is in.
    if (const auto out = m_notifying.find(id); out != m_notifying.end()) {
        *out = Next{std::move(title), std::move(body), std::move(userInfo)};
        m_withdrawnWhileOut.remove(id);
        co_return true;
    }
    m_notifying.insert(id, std::nullopt);
    QPointer<DesktopNotifications> self(this);
    // Bodies are plain text: a service that reads markup gets it escaped.
    const bool markup = co_await bodyTakesMarkup();
    if (!self)
        co_return false;
    if (markup)
        body = escapedForMarkup(body);
    // Looked up after the wait above, during which a close or click may have removed the entry.
    // Zero asks the service for a new notification.
    uint replaces = 0;
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it)
        if (it->id == id)
            replaces = it.key();
    QDBusMessage message = method(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("doduvadiv")},
                            {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    // Actions come as pairs of key and label; "default" is the key onActionInvoked listens for.
    // The final -1 leaves the display time to the service.
    message << QStringLiteral("Doduvadiv") << replaces << QStringLiteral("doduvadiv") << title << body
            << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    const QDBusPendingCall call = m_bus.asyncCall(message, callTimeoutMs);
    const QDBusMessage reply = co_await call;
    if (!self)
        co_return false;
    // Taken out before the calls below: with the entry still there, withdraw would only note the
    // wish again and the repeated show would queue itself.
    const std::optional<Next> next = self->m_notifying.take(id);
    const bool withdrawn = self->m_withdrawnWhileOut.remove(id);
    const bool shown = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    if (shown) {
        const uint serverID = reply.arguments().first().toUInt();
        // The old entry goes before the new one is added. The service may answer with the same
        // number, and removing afterwards would delete the entry just made.
        if (replaces != 0)
            self->m_posted.remove(replaces);
        self->m_posted.insert(serverID, Posted{id, userInfo});
        if (withdrawn)
            self->withdraw(id);
    }
    // The notification just shown is in m_posted now, so this show finds its number and replaces
    // it. The first caller gets the later show's result.
    if (next) {
        auto again = self->show(id, next->title, next->body, next->userInfo);
        co_return co_await std::move(again);
    }
    co_return shown;
}

void DesktopNotifications::withdraw(const QString &id) {
    if (const auto out = m_notifying.find(id); out != m_notifying.end()) {
        // Drops waiting content too. After show A, withdraw, show B, the last call clears the
        // withdrawal again, so B replaces A once A's number is known.
        out->reset();
        m_withdrawnWhileOut.insert(id);
        return;
    }
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (it->id != id)
            continue;
        QDBusMessage message = method(QStringLiteral("CloseNotification"));
        message << it.key();
        m_bus.asyncCall(message, callTimeoutMs);
        m_posted.erase(it);
        return;
    }
}

void DesktopNotifications::onActionInvoked(uint serverID, const QString &action) {
    if (action != QLatin1String("default"))
        return;
    const auto it = m_posted.find(serverID);
    if (it == m_posted.end())
        return; // another program's notification
    // Copied first, because erasing the entry destroys it and the signal still needs it.
    const QVariantMap userInfo = it->userInfo;
    m_posted.erase(it);
    QDBusMessage message = method(QStringLiteral("CloseNotification"));
    message << serverID;
    m_bus.asyncCall(message, callTimeoutMs);
    Q_EMIT clicked(userInfo);
}

void DesktopNotifications::onClosed(uint serverID, uint) { m_posted.remove(serverID); }

} // namespace doduvadiv
