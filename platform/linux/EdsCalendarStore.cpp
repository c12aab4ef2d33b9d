#include "EdsCalendarStore.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QTimeZone>

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

namespace doduvadiv {

Q_LOGGING_CATEGORY(calendarLog, "doduvadiv.calendar", QtWarningMsg)

namespace {

QString text(const gchar *s) { return s ? QString::fromUtf8(s) : QString(); }
std::optional<QString> optionalText(const gchar *s) {
    if (!s)
        return std::nullopt;
    return QString::fromUtf8(s);
}

// Unrefs a GObject when it goes out of scope.
template <typename T> struct Ref {
    T *p = nullptr;
    explicit Ref(T *object = nullptr) : p(object) {}
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    ~Ref() {
        if (p)
            g_object_unref(p);
    }
    T *get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

struct ErrorBox {
    GError *error = nullptr;
    ~ErrorBox() { g_clear_error(&error); }
};

// A floating time (no zone) is read in the system's zone.
ICalTimezone *systemZone() {
    static ICalTimezone *zone = [] {
        const QByteArray id = QTimeZone::systemTimeZoneId();
        ICalTimezone *z = id.isEmpty() ? nullptr : i_cal_timezone_get_builtin_timezone(id.constData());
        return z ? z : i_cal_timezone_get_utc_timezone();
    }();
    return zone;
}

QDateTime toDate(ICalTime *t) {
    ICalTimezone *zone = i_cal_time_get_timezone(t);
    const time_t seconds = i_cal_time_as_timet_with_zone(t, zone ? zone : systemZone());
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

// The first parameter of a kind on a property, or null (caller unrefs).
ICalParameter *parameter(ICalProperty *p, ICalParameterKind kind) { return i_cal_property_get_first_parameter(p, kind); }

QString commonName(ICalProperty *p) {
    Ref<ICalParameter> cn(parameter(p, I_CAL_CN_PARAMETER));
    return cn ? text(i_cal_parameter_get_cn(cn.get())) : QString();
}

CalendarStore::Event readEvent(ICalComponent *comp, ICalTime *start, ICalTime *end, const QString &sourceUID) {
    CalendarStore::Event e;
    e.itemIdentifier = sourceUID + QLatin1Char(':') + text(i_cal_component_get_uid(comp));
    e.calendarID = sourceUID;
    e.title = optionalText(i_cal_component_get_summary(comp));
    e.allDay = i_cal_time_is_date(start);
    e.start = toDate(start);
    e.end = end && !i_cal_time_is_null_time(end) ? toDate(end) : e.start;
    e.location = optionalText(i_cal_component_get_location(comp));
    e.notes = optionalText(i_cal_component_get_description(comp));
    for (ICalProperty *p = i_cal_component_get_first_property(comp, I_CAL_ATTENDEE_PROPERTY); p;
         p = i_cal_component_get_next_property(comp, I_CAL_ATTENDEE_PROPERTY)) {
        Ref<ICalProperty> prop(p);
        CalendarStore::Attendee a;
        a.address = text(i_cal_property_get_attendee(p));
        a.name = commonName(p);
        Ref<ICalParameter> status(parameter(p, I_CAL_PARTSTAT_PARAMETER));
        a.declined = status && i_cal_parameter_get_partstat(status.get()) == I_CAL_PARTSTAT_DECLINED;
        e.attendees.push_back(std::move(a));
    }
    if (Ref<ICalProperty> p(i_cal_component_get_first_property(comp, I_CAL_ORGANIZER_PROPERTY)); p)
        e.organizer = CalendarStore::Organizer{commonName(p.get()), text(i_cal_property_get_organizer(p.get()))};
    if (Ref<ICalProperty> p(i_cal_component_get_first_property(comp, I_CAL_URL_PROPERTY)); p)
        e.url = optionalText(i_cal_property_get_url(p.get()));
    return e;
}

struct Collect {
    std::vector<CalendarStore::Event> *out;
    QString sourceUID;
};

gboolean onInstance(ICalComponent *comp, ICalTime *start, ICalTime *end, gpointer data, GCancellable *, GError **) {
    auto *c = static_cast<Collect *>(data);
    c->out->push_back(readEvent(comp, start, end, c->sourceUID));
    return TRUE;
}

// A thread with a GLib main context of its own: the change views are made,
// heard and stopped there, so their service calls and signals never wait on
// the main thread (nor it on them).
class GLibThread {
public:
    GLibThread() : m_context(g_main_context_new()), m_loop(g_main_loop_new(m_context, FALSE)) {
        m_thread = std::thread([this] {
            g_main_context_push_thread_default(m_context);
            g_main_loop_run(m_loop);
            // What was posted before the quit still runs.
            while (g_main_context_iteration(m_context, FALSE)) {
            }
            g_main_context_pop_thread_default(m_context);
        });
    }
    ~GLibThread() {
        run([loop = m_loop] { g_main_loop_quit(loop); });
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }
    // Runs `task` on the thread, in the order posted.
    void run(std::function<void()> task) {
        GSource *source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()> *>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(task)),
            [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
        g_source_attach(source, m_context);
        g_source_unref(source);
    }

private:
    GMainContext *m_context;
    GMainLoop *m_loop;
    std::thread m_thread;
};

} // namespace

namespace {
// What a view's report names: its store, calendar and connection.
struct ViewTag {
    EdsCalendarStore *store;
    QString uid;
    quint64 serial;
};
} // namespace

struct EdsCalendarStore::Impl {
    EdsCalendarStore *q;
    ESourceRegistry *registry = nullptr;
    bool denied = false;
    bool watching = false;
    struct Client {
        ECalClient *client = nullptr;
        QString email;
        quint64 serial = 0; // tells this connection's view reports from an earlier one's
        bool viewing = false;
    };
    quint64 lastSerial = 0;
    // The views, by client serial; touched on the view thread alone.
    struct View {
        ECalClientView *view = nullptr;
        struct ViewTag *tag = nullptr;
    };
    std::map<quint64, View> views;
    // Last, so it stops (and its views with it) before the rest goes.
    std::unique_ptr<GLibThread> viewThread;
    std::map<QString, Client> clients; // by source UID
    std::set<QString> dead;            // sources whose factory went away
    // Connections under way, each with its way to give up; and sources that
    // failed or did not answer, not asked again for a while.
    std::map<QString, GCancellable *> connecting;
    std::map<QString, QElapsedTimer> skipped;
    std::chrono::milliseconds connectLimit{10'000};
    static constexpr int retryFactor = 6; // a skipped source is asked again after six limits

    // The first read of a newly connected calendar, made on the thread pool
    // (its owner's address and a month of events) so the start-up's reads
    // do not wait on the service on the main thread. events() answers from
    // it for a few seconds, while nothing about that calendar has been
    // announced since; later reads ask the service, which is how a calendar
    // whose service went away reads as empty.
    struct ReadAhead {
        QDateTime from, to;
        std::vector<CalendarStore::Event> events;
        QElapsedTimer landed;
        bool forNotice = false; // read for a change's notice: answers only while it is delivered
    };
    static constexpr qint64 readAheadKeptMs = 3'000;
    std::map<QString, ReadAhead> readAhead;
    std::map<QString, quint64> readsStarted; // by source UID; a change makes a read under way stale
    std::map<QString, quint64> readsInFlight; // the started number of each calendar's latest read
    int readsUnderWay = 0;
    // A change's notice waits for its calendars' new reads (within the
    // connect limit), so what it announces is read on the pool, not by the
    // screens on the main thread.
    bool noticeWaiting = false;
    bool noticeAll = false;
    QSet<QString> noticeCalendars;
    quint64 noticeSerial = 0;

    ~Impl() {
        for (auto &[uid, cancellable] : connecting) {
            g_cancellable_cancel(cancellable);
            g_object_unref(cancellable);
        }
        for (auto &[uid, c] : clients)
            release(c);
        // Waits for the views to stop; no report comes after.
        viewThread.reset();
        if (registry) {
            g_signal_handlers_disconnect_by_data(registry, this);
            g_object_unref(registry);
        }
    }

    void release(Client &c) {
        if (c.viewing && viewThread) {
            viewThread->run([this, serial = c.serial] {
                const auto it = views.find(serial);
                if (it == views.end())
                    return;
                g_signal_handlers_disconnect_by_data(it->second.view, it->second.tag);
                ErrorBox err;
                e_cal_client_view_stop(it->second.view, &err.error);
                g_object_unref(it->second.view);
                delete it->second.tag;
                views.erase(it);
            });
            c.viewing = false;
        }
        if (c.client) {
            g_signal_handlers_disconnect_by_data(c.client, this);
            g_object_unref(c.client);
            c.client = nullptr;
        }
    }

    // What was read ahead no longer stands once a change is announced.
    void forget(const QString &uid) {
        readAhead.erase(uid);
        ++readsStarted[uid];
    }
    void forgetAll() {
        readAhead.clear();
        for (auto &[uid, started] : readsStarted)
            ++started;
    }

    static void onChanged(gpointer data) {
        auto *d = static_cast<Impl *>(data);
        d->forgetAll();
        d->q->m_pendingAll = true;
        d->q->m_changeTimer.start();
    }
    // A view's report, heard on the view thread: only this calendar's events changed.
    static void onObjects(ECalClientView *, gpointer, gpointer data) {
        const auto *tag = static_cast<ViewTag *>(data);
        EdsCalendarStore *store = tag->store;
        QMetaObject::invokeMethod(
            store,
            [store, uid = tag->uid, serial = tag->serial] {
                if (store->d)
                    store->d->viewReported(uid, serial);
            },
            Qt::QueuedConnection);
    }
    void viewReported(const QString &uid, quint64 serial) {
        const auto it = clients.find(uid);
        if (it == clients.end() || it->second.serial != serial)
            return; // a connection let go of, whose going was announced
        forget(uid);
        q->m_pendingCalendars.insert(uid);
        q->m_changeTimer.start();
    }
    static void onSource(ESourceRegistry *, ESource *, gpointer data) {
        auto *d = static_cast<Impl *>(data);
        if (d->watching)
            d->watchAll();
        onChanged(data);
    }
    static void onBackendDied(EClient *client, gpointer data) {
        auto *d = static_cast<Impl *>(data);
        ESource *source = e_client_get_source(client);
        d->dead.insert(text(e_source_get_uid(source)));
        onChanged(data);
    }

    void adopt(ESourceRegistry *r) {
        registry = r;
        denied = false;
        for (const char *signal : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
            g_signal_connect(registry, signal, G_CALLBACK(onSource), this);
    }

    // The connected client of a calendar source, or null while it connects.
    // A missing client is connected off the main thread (reconnecting after
    // its factory died); `pending` tells a source that is there but has no
    // client yet. Its arrival is announced as a change.
    Client *client(const QString &uid, bool *pending = nullptr) {
        if (!registry)
            return nullptr;
        auto it = clients.find(uid);
        if (it != clients.end() && dead.count(uid)) {
            forget(uid);
            release(it->second);
            clients.erase(it);
            it = clients.end();
        }
        dead.erase(uid);
        if (it != clients.end())
            return &it->second;
        Ref<ESource> source(e_source_registry_ref_source(registry, uid.toUtf8().constData()));
        if (!source)
            return nullptr;
        if (pending)
            *pending = true;
        connect(source.get(), uid);
        return nullptr;
    }

    struct ConnectRequest {
        QPointer<EdsCalendarStore> store;
        QString uid;
        GCancellable *cancellable; // tells this request from a later one for the same source
    };

    void connect(ESource *source, const QString &uid) {
        if (connecting.count(uid))
            return;
        if (const auto it = skipped.find(uid); it != skipped.end()) {
            if (!it->second.hasExpired(connectLimit.count() * retryFactor))
                return;
            skipped.erase(it);
        }
        GCancellable *cancellable = g_cancellable_new();
        connecting[uid] = cancellable;
        // The wait is bounded here: a remote calendar that does not answer is given up on.
        QTimer::singleShot(connectLimit, q, [this, uid, cancellable] {
            const auto it = connecting.find(uid);
            if (it == connecting.end() || it->second != cancellable)
                return;
            qCWarning(calendarLog, "calendar %s skipped: no answer within %lld ms", qPrintable(uid),
                      qint64(connectLimit.count()));
            g_cancellable_cancel(cancellable);
            settle(it, true);
        });
        e_cal_client_connect(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), cancellable, onConnected,
                             new ConnectRequest{q, uid, G_CANCELLABLE(g_object_ref(cancellable))});
    }

    // A connection ended (or was given up on): `skip` keeps the source from
    // being asked again for a while.
    void settle(std::map<QString, GCancellable *>::iterator it, bool skip) {
        if (skip)
            skipped[it->first].start();
        g_object_unref(it->second);
        connecting.erase(it);
        if (connecting.empty())
            Q_EMIT q->connectionsSettled();
    }

    static void onConnected(GObject *, GAsyncResult *result, gpointer data) {
        std::unique_ptr<ConnectRequest> request(static_cast<ConnectRequest *>(data));
        ErrorBox err;
        EClient *connected = e_cal_client_connect_finish(result, &err.error);
        Impl *d = request->store ? request->store->d.get() : nullptr;
        const auto it = d ? d->connecting.find(request->uid) : decltype(d->connecting)::iterator();
        const bool current = d && it != d->connecting.end() && it->second == request->cancellable;
        g_object_unref(request->cancellable);
        if (!current) {
            if (connected)
                g_object_unref(connected); // given up on meanwhile
            return;
        }
        if (!connected)
            qCWarning(calendarLog, "calendar %s skipped: %s", qPrintable(request->uid),
                      err.error ? err.error->message : "no client");
        else
            d->adoptClient(request->uid, E_CAL_CLIENT(connected));
        d->settle(it, !connected);
        // The calendar list (its owner's address) and its events can be read
        // now; what others read ahead still stands.
        if (connected) {
            d->q->m_pendingAll = true;
            d->q->m_changeTimer.start();
            d->startReadAhead(request->uid);
        }
    }

    // The calendar's owner and a month of its events, read on the pool; the
    // result is kept on the main thread unless a change came meanwhile.
    void startReadAhead(const QString &uid, bool forNotice = false) {
        const auto it = clients.find(uid);
        if (it == clients.end() || !it->second.client)
            return;
        auto *client = E_CAL_CLIENT(g_object_ref(it->second.client));
        const quint64 started = ++readsStarted[uid];
        readsInFlight[uid] = started;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime from = now.addDays(-1), to = now.addDays(31);
        ++readsUnderWay;
        QThreadPool::globalInstance()->start([store = QPointer<EdsCalendarStore>(q), uid, client, started, from, to,
                                              forNotice] {
            gchar *email = nullptr;
            ErrorBox propErr;
            const bool hasEmail = e_client_get_backend_property_sync(
                E_CLIENT(client), E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS, &email, nullptr, &propErr.error);
            const std::optional<QString> address = hasEmail ? std::optional<QString>(text(email)) : std::nullopt;
            g_free(email);
            auto events = std::make_shared<std::vector<CalendarStore::Event>>();
            Collect collect{events.get(), uid};
            e_cal_client_generate_instances_sync(client, time_t(from.toSecsSinceEpoch()), time_t(to.toSecsSinceEpoch()),
                                                 nullptr, onInstance, &collect);
            // Back on the main thread, where the client is let go as well.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [store, uid, client, started, from, to, address, events, forNotice] {
                    Impl *d = store ? store->d.get() : nullptr;
                    if (d)
                        d->landReadAhead(uid, client, started, address,
                                         ReadAhead{from, to, std::move(*events), {}, forNotice});
                    g_object_unref(client);
                },
                Qt::QueuedConnection);
        });
    }

    void landReadAhead(const QString &uid, ECalClient *client, quint64 started, const std::optional<QString> &address,
                       ReadAhead read) {
        --readsUnderWay;
        if (const auto flying = readsInFlight.find(uid); flying != readsInFlight.end() && flying->second == started)
            readsInFlight.erase(flying);
        const auto it = clients.find(uid);
        if (it != clients.end() && it->second.client == client && readsStarted[uid] == started && !dead.count(uid)) {
            read.landed.start();
            readAhead[uid] = std::move(read);
            if (address && *address != it->second.email) {
                // The calendar list shows its owner's address now.
                it->second.email = *address;
                q->m_pendingAll = true;
                q->m_changeTimer.start();
            }
        }
        if (readsUnderWay == 0) {
            Q_EMIT q->readsAheadLanded();
            // More changes coming are announced with these, once read.
            if (noticeWaiting && !q->m_changeTimer.isActive())
                announce();
        }
    }

    // A calendar whose latest read stands or is on its way needs no other.
    bool readStands(const QString &uid) const {
        const auto started = readsStarted.find(uid);
        if (started == readsStarted.end())
            return false;
        if (const auto flying = readsInFlight.find(uid); flying != readsInFlight.end() && flying->second == started->second)
            return true;
        const auto ahead = readAhead.find(uid);
        return ahead != readAhead.end() && ahead->second.landed.isValid() &&
               ahead->second.landed.elapsed() < readAheadKeptMs;
    }

    // The changes have settled: what they cover is read again on the pool,
    // then announced.
    void changesSettled() {
        noticeAll = noticeAll || q->m_pendingAll;
        noticeCalendars.unite(q->m_pendingCalendars);
        q->m_pendingAll = false;
        q->m_pendingCalendars.clear();
        for (const auto &[uid, c] : clients)
            if (c.client && !dead.count(uid) && (noticeAll || noticeCalendars.contains(uid)) && !readStands(uid))
                startReadAhead(uid, true);
        noticeWaiting = true;
        if (readsUnderWay == 0) {
            announce();
            return;
        }
        QTimer::singleShot(connectLimit, q, [this, serial = ++noticeSerial] {
            if (noticeWaiting && serial == noticeSerial)
                announce();
        });
    }

    void announce() {
        noticeWaiting = false;
        ++noticeSerial;
        q->m_lastChange = noticeAll ? std::nullopt : std::optional<QSet<QString>>(noticeCalendars);
        noticeAll = false;
        noticeCalendars.clear();
        if (q->m_onChange)
            q->m_onChange();
        // Later reads ask the service, which is how a calendar whose service went away reads as empty.
        std::erase_if(readAhead, [](const auto &entry) { return entry.second.forNotice; });
    }

    void adoptClient(const QString &uid, ECalClient *connected) {
        Client c;
        c.client = connected;
        c.serial = ++lastSerial;
        // Times without a zone are the user's local times, in reads and in expanding repeats.
        e_cal_client_set_default_timezone(c.client, systemZone());
        g_signal_connect(c.client, "backend-died", G_CALLBACK(onBackendDied), this);
        // Its owner's address comes with the read ahead.
        auto &slot = clients[uid] = c;
        if (watching)
            startView(uid, slot);
    }

    // The view is made and started on the view thread, whose context then
    // hears its reports.
    void startView(const QString &uid, Client &c) {
        if (c.viewing || !c.client)
            return;
        c.viewing = true;
        if (!viewThread)
            viewThread = std::make_unique<GLibThread>();
        auto *client = E_CAL_CLIENT(g_object_ref(c.client));
        viewThread->run([this, client, tag = new ViewTag{q, uid, c.serial}] {
            ECalClientView *view = nullptr;
            ErrorBox err;
            if (e_cal_client_get_view_sync(client, "#t", &view, nullptr, &err.error) && view) {
                for (const char *signal : {"objects-added", "objects-modified", "objects-removed"})
                    g_signal_connect(view, signal, G_CALLBACK(onObjects), tag);
                ErrorBox startErr;
                e_cal_client_view_start(view, &startErr.error);
                views[tag->serial] = View{view, tag};
            } else {
                qCWarning(calendarLog, "calendar %s: no change view: %s", qPrintable(tag->uid),
                          err.error ? err.error->message : "no view");
                delete tag;
            }
            // Clients are let go on the main thread.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [client] { g_object_unref(client); },
                                      Qt::QueuedConnection);
        });
    }

    void watchAll() {
        for (const CalendarStore::Calendar &c : q->calendars())
            if (Client *client = this->client(c.id))
                startView(c.id, *client);
    }
};

EdsCalendarStore::EdsCalendarStore(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(changeDelay);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] {
        if (d)
            d->changesSettled();
    });
}

EdsCalendarStore::~EdsCalendarStore() {
    // Letting go of the calendar objects turns the GLib loop, which can run a
    // queued report or the change timer: they must find no store behind them.
    m_changeTimer.stop();
    std::unique_ptr<Impl> going = std::move(d);
    going.reset();
}

CalendarStore::Authorization EdsCalendarStore::authorization() const {
    if (d->registry)
        return Authorization::FullAccess;
    return d->denied ? Authorization::Denied : Authorization::NotDetermined;
}

namespace {
struct AccessRequest {
    QPointer<EdsCalendarStore> store;
    std::function<void(ESourceRegistry *)> adopt;
    GCancellable *cancellable = nullptr;
};
} // namespace

QCoro::Task<bool> EdsCalendarStore::requestAccess() {
    if (d->registry)
        co_return true;
    auto *request = new AccessRequest{this, [impl = d.get()](ESourceRegistry *r) { impl->adopt(r); }, g_cancellable_new()};
    GCancellable *cancellable = G_CANCELLABLE(g_object_ref(request->cancellable));
    e_source_registry_new(
        request->cancellable,
        [](GObject *, GAsyncResult *result, gpointer data) {
            auto *r = static_cast<AccessRequest *>(data);
            ErrorBox err;
            ESourceRegistry *registry = e_source_registry_new_finish(result, &err.error);
            if (registry && r->store && r->store->d && !r->store->d->registry)
                r->adopt(registry);
            else if (registry)
                g_object_unref(registry);
            if (r->store)
                Q_EMIT r->store->accessAnswered();
            g_object_unref(r->cancellable);
            delete r;
        },
        request);
    QPointer<EdsCalendarStore> self(this);
    auto answered = qCoro(this, &EdsCalendarStore::accessAnswered, accessLimit);
    co_await std::move(answered);
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    if (!self)
        co_return false;
    if (!d->registry) {
        d->denied = true;
        co_return false;
    }
    // Every calendar starts connecting now, so the first read finds them; one
    // that does not answer within the limit is read without.
    calendars();
    if (!d->connecting.empty()) {
        // Each connection is given up on at the limit; the wait's own bound is a backstop.
        auto settled = qCoro(this, &EdsCalendarStore::connectionsSettled, d->connectLimit * 2);
        co_await std::move(settled);
        if (!self)
            co_return false;
    }
    // The first reads are made on the pool: waited for (within the limit), so
    // the first showing of the calendar finds them.
    if (d->readsUnderWay > 0) {
        auto landed = qCoro(this, &EdsCalendarStore::readsAheadLanded, d->connectLimit);
        co_await std::move(landed);
        if (!self)
            co_return false;
    }
    co_return true;
}

void EdsCalendarStore::setConnectLimit(std::chrono::milliseconds limit) { d->connectLimit = limit; }

std::vector<CalendarStore::Calendar> EdsCalendarStore::calendars() const {
    std::vector<Calendar> out;
    if (!d->registry)
        return out;
    GList *sources = e_source_registry_list_enabled(d->registry, E_SOURCE_EXTENSION_CALENDAR);
    for (GList *l = sources; l; l = l->next) {
        auto *source = E_SOURCE(l->data);
        Calendar c;
        c.id = text(e_source_get_uid(source));
        c.title = text(e_source_get_display_name(source));
        if (const gchar *parent = e_source_get_parent(source)) {
            Ref<ESource> account(e_source_registry_ref_source(d->registry, parent));
            if (account)
                c.account = text(e_source_get_display_name(account.get()));
        }
        auto *selectable = static_cast<ESourceSelectable *>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
        gchar *colour = e_source_selectable_dup_color(selectable);
        c.colour = text(colour);
        g_free(colour);
        out.push_back(std::move(c));
    }
    g_list_free_full(sources, g_object_unref);
    // The owner's address needs the calendar's client; one still connecting
    // has none yet, and its arrival is announced.
    for (Calendar &c : out)
        if (Impl::Client *client = d->client(c.id))
            c.email = client->email;
    return out;
}

CalendarStore::Occurrences EdsCalendarStore::events(const QDateTime &from, const QDateTime &to,
                                                   const QStringList &calendarIDs) const {
    Occurrences out;
    if (!d->registry || !(from < to))
        return out;
    for (const QString &uid : calendarIDs) {
        bool pending = false;
        Impl::Client *client = d->client(uid, &pending);
        if (pending)
            out.complete = false;
        if (!client)
            continue;
        if (const auto ahead = d->readAhead.find(uid);
            ahead != d->readAhead.end() && ahead->second.landed.elapsed() < Impl::readAheadKeptMs &&
            ahead->second.from <= from && to <= ahead->second.to) {
            // The instances the service gives for this range: those meeting
            // it, the range's end not included.
            for (const Event &e : ahead->second.events)
                if (e.start < to && (e.end > from || (e.end == e.start && e.start >= from)))
                    out.events.push_back(e);
            continue;
        }
        Collect collect{&out.events, uid};
        e_cal_client_generate_instances_sync(client->client, time_t(from.toSecsSinceEpoch()),
                                             time_t(to.toSecsSinceEpoch()), nullptr, onInstance, &collect);
    }
    return out;
}

void EdsCalendarStore::watch(std::function<void()> onChange) {
    m_onChange = std::move(onChange);
    if (!d->registry || d->watching)
        return;
    d->watching = true;
    d->watchAll();
}

void EdsCalendarStore::refreshSources() {
    for (auto &[uid, c] : d->clients)
        if (c.client && e_client_check_refresh_supported(E_CLIENT(c.client)))
            e_client_refresh(E_CLIENT(c.client), nullptr, nullptr, nullptr);
}

} // namespace doduvadiv
