#include "AppDelegate.h"


#include "devmodes/DemoScenes.h"
#include "devmodes/UICheck.h"
#include "panel/DesktopHints.h"
#include "panel/HintPanelController.h"
#include "tray/TrayIcon.h"
#include "window/AfterPaint.h"
#include "window/MainView.h"
#include "window/MainWindowController.h"
#include "screens/setup/SetupWindowController.h"
#include "widgets/ScreenTable.h"
#include "widgets/paint/RasterBands.h"

#include "host/AppHost.h"
#include "host/AppLinks.h"
#include "model/AppModel.h"
#include "model/navigation/MainNavigation.h"
#include "model/briefings/NotificationRouting.h"
#include "model/ask/AskChat.h"
#include "model/ask/AskPipeline.h"
#include "model/live/Corrections.h"
#include "model/settings/AppLanguage.h"
#include "richtext/TextActions.h"

#include "DesktopNotifications.h"
#include "OnDemandAudioProcessList.h"
#include "OnDemandCalendarStore.h"
#include "OnDemandCapture.h"
#include "OnDemandSecretStore.h"
#include "OnDemandSpeechEngine.h"

#include "base/AppPaths.h"
#include "base/Error.h"
#include "net/ToolLocator.h"
#include "demo/Demo.h"
#include "telemetry/AppUpdater.h"
#include "records/Keychain.h"
#include "records/MeetingStore.h"

#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace doduvadiv::app {

AppDelegate::AppDelegate(std::shared_ptr<TelemetrySink> telemetry, QObject *parent)
    : QObject(parent), m_telemetry(std::move(telemetry)) {}

AppDelegate::~AppDelegate() {
    delete m_tray;
    delete m_host.data();
}

AppServices AppDelegate::desktopServices(std::shared_ptr<MainWindowController> mainWindow,
                                         std::shared_ptr<SetupWindowController> setupWindow,
                                         std::shared_ptr<Notifier> notifier) {
    AppServices services;
    services.notifier = std::move(notifier);
    services.audioProcesses = std::make_shared<OnDemandAudioProcessList>();
    auto speech = std::make_shared<OnDemandSpeechEngine>();
    services.speech = speech;
    services.capture = [](CaptureKind kind, AudioFormat target) -> std::unique_ptr<AudioSource> {
        return OnDemandCapture::make(kind == CaptureKind::Microphone, target);
    };
    services.requestMicAccess = [] { return OnDemandCapture::requestAccess(); };
    services.openURL = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // Back to the front after a browser sign-in (the window manager may refuse on Wayland).
    services.activate = [controller = std::weak_ptr<MainWindowController>(mainWindow)] {
        if (const std::shared_ptr<MainWindowController> c = controller.lock())
            if (QWidget *window = c->window()) {
                window->raise();
                window->activateWindow();
            }
    };
    services.mainWindow = std::move(mainWindow);
    services.setupWindow = std::move(setupWindow);
    services.launchArguments = QCoreApplication::arguments();
    services.demo = Demo::isOn(services.launchArguments);
    services.demoScene = Demo::scene(services.launchArguments);
    // What the developer arguments start above the model: demo mode seeds the
    // workspace and puts its scene in place; the self-check opens its windows.
    services.launchHooks.demo = [](AppModel &model) {
        model.seedDemo();
        DemoScenes::show(model);
    };
    services.launchHooks.uiCheck = [](AppModel &, const QString &folder) { UICheck::run(folder); };
    services.launchHooks.calendarSettings = [](AppModel &model) { UICheck::showCalendarSettings(model); };
    services.appLanguage = AppLanguage::current();
    return services;
}

namespace {

QCoro::Task<QString> translateWith(QPointer<AppModel> model, QString text, QString language) {
    if (!model)
        throw Error(QObject::tr("Doduvadiv isn't ready yet."));
    co_return co_await model->translator()->translation(std::move(text), std::move(language));
}

QCoro::Task<std::optional<TextActions::Suggestion>> suggestWith(QPointer<AppModel> model, QString heard,
                                                                QString sentence, QString meetingTitle) {
    if (!model)
        co_return std::nullopt;
    const auto found =
        co_await model->corrections()->suggestCorrection(std::move(heard), std::move(sentence), std::move(meetingTitle));
    if (!found)
        co_return std::nullopt;
    co_return TextActions::Suggestion{found->correct, found->alternatives, found->why};
}

// What the text views reach of the model, held weakly like the model itself.
TextActions::ModelAccess textAccess(AppModel *model) {
    QPointer<AppModel> weak(model);
    return {
        .translation = [weak](QString text, QString language) { return translateWith(weak, std::move(text), std::move(language)); },
        .providerName = [weak] {
            const std::optional<AIProvider> provider = weak ? weak->providers()->provider() : std::nullopt;
            return provider ? provider->displayName() : QString();
        },
        .suggestCorrection = [weak](QString heard, QString sentence, QString meetingTitle) {
            return suggestWith(weak, std::move(heard), std::move(sentence), std::move(meetingTitle));
        },
        .applyCorrection =
            [weak](QString heard, QString correct, std::optional<QString> meetingID, bool remember) {
                if (weak)
                    weak->corrections()->applyCorrection(heard, correct, meetingID, remember);
            },
        .ask = [weak](QString question, std::optional<QString> meetingID) {
            if (!weak)
                return;
            weak->askChat()->startFreshChat(meetingID);
            weak->mainWindow().show(std::nullopt);
            Q_EMIT weak->askChat()->askWanted();
            weak->askPipeline()->ask(question);
        },
    };
}

bool takesText(QObject *focus) {
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

// Qt's compose input context (X11's default) reads the keyboard's compose
// table at the first key a text field gets: the first field the user gives
// the focus has it read once that is drawn, before its first key.
void readComposeTableAhead() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QByteArray module = qgetenv("QT_IM_MODULE");
    if (!module.isEmpty() && module != "compose")
        return;
    auto watch = std::make_shared<QMetaObject::Connection>();
    const auto tryNow = [watch] {
        if (*watch && takesText(QGuiApplication::focusObject()) &&
            DesktopHints::pressNoKey(QGuiApplication::focusWindow()))
            QObject::disconnect(*watch);
    };
    *watch = QObject::connect(qApp, &QGuiApplication::focusObjectChanged, qApp,
                              [tryNow] { QTimer::singleShot(0, qApp, tryNow); });
    tryNow();
}

} // namespace

MainWindowController *AppDelegate::mainWindowOf(AppModel *model) {
    return model ? dynamic_cast<MainWindowController *>(&model->mainWindow()) : nullptr;
}

QIcon AppDelegate::builtInIcon() { return QIcon(QStringLiteral(":/doduvadiv/doduvadiv.svg")); }

QIcon AppDelegate::firstWindowIcon() {
    // As the SVG icon draws itself at a size: scaled to fit, on a transparent picture.
    QSvgRenderer svg(QStringLiteral(":/doduvadiv/doduvadiv.svg"));
    QIcon icon;
    for (const int side : windowIconSizes) {
        const QSize size = svg.defaultSize().scaled(side, side, Qt::KeepAspectRatio);
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        RasterBands::paintInto(picture, [&](QPainter &p) { svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size))); });
        icon.addPixmap(QPixmap::fromImage(std::move(picture)));
    }
    return icon;
}

QIcon AppDelegate::applicationIcon() { return QIcon::fromTheme(QStringLiteral("doduvadiv"), builtInIcon()); }

void AppDelegate::start() {
    // The stored meetings are listed while the window is built (the model's
    // store takes the list).
    MeetingStore::readAhead(AppPaths::dataFolder(AppPaths::savedWorkspace()).path + QStringLiteral("/meetings"));
    // Every window's icon: the one built in at once, then the installed
    // theme's once a window is drawn (searching the themes cost the first
    // window a fifteenth of its time; the two are the same picture).
    QApplication::setWindowIcon(firstWindowIcon());
    // The tray icon too, whose picture is looked up in the themes (a tenth of
    // the first window's time), and not in the way of the stored meetings'
    // list, which comes right after; the window is the way in meanwhile.
    AfterPaint::start([](QWidget *) { return true; }, std::chrono::milliseconds(250), std::chrono::seconds(1),
                      [self = QPointer<AppDelegate>(this)] {
                          QApplication::setWindowIcon(applicationIcon());
                          if (self)
                              self->showTray();
                      });
    // The login shell that tells the command-line tools' PATH is a fork of
    // the whole process: it waits until the window is out and the tray is in,
    // and whatever looks for a tool meanwhile waits for it.
    ToolLocator::holdLoginShell();
    AfterPaint::start([](QWidget *) { return true; }, std::chrono::milliseconds(500), std::chrono::seconds(1),
                      [] { ToolLocator::releaseLoginShell(); });
    // Not on the first window's way: a field focused at start waits for it.
    AfterPaint::start([](QWidget *) { return true; }, std::chrono::milliseconds(250), std::chrono::seconds(1),
                      [] { readComposeTableAhead(); });
    Keychain::setBackend(std::make_shared<OnDemandSecretStore>());
    m_notifications = std::make_shared<DesktopNotifications>(QDBusConnection::sessionBus());
    connect(m_notifications.get(), &DesktopNotifications::clicked, this, &AppDelegate::notificationClicked);
    // Home asks for the calendar as it shows, and its first frame says it is
    // being read: the service's libraries are mapped once that frame is out.
    auto calendarStore = std::make_shared<OnDemandCalendarStore>();
    calendarStore->holdLoading();
    AfterPaint::start([](QWidget *) { return true; }, std::chrono::milliseconds(0), std::chrono::seconds(1),
                      [store = std::weak_ptr<OnDemandCalendarStore>(calendarStore)] {
                          if (const std::shared_ptr<OnDemandCalendarStore> held = store.lock())
                              held->releaseLoading();
                      });
    std::shared_ptr<CalendarService> calendar = AppHost::makeCalendar(calendarStore);
    auto build = [calendar, notifications = m_notifications, telemetry = m_telemetry](const DataFolder &folder) {
        auto mainWindow = std::make_shared<MainWindowController>(ScreenTable::desktop());
        auto setupWindow = std::make_shared<SetupWindowController>(ScreenTable::desktop());
        auto panel = std::make_shared<HintPanelController>();
        AppServices services = desktopServices(mainWindow, setupWindow, notifications);
        services.panel = panel;
        services.calendar = calendar;
        services.telemetry = telemetry;
        auto *model = new AppModel(folder, std::move(services));
        panel->setModel(model);
        mainWindow->setModel(model);
        setupWindow->setModel(model);
        TextActions::shared().setModel(model, textAccess(model));
        return model;
    };
    auto adopt = [](AppModel &from, AppModel &to) {
        MainWindowController *old = mainWindowOf(&from);
        MainWindowController *fresh = mainWindowOf(&to);
        if (old && fresh)
            fresh->adopt(*old, &to);
    };
    m_host = new AppHost(build, adopt, this);
    // The installed copy looks for updates 20 s from now, then daily.
    if (AppUpdater *updater = m_telemetry->updater()) {
        updater->setNotifier(m_notifications);
        updater->start();
    }
    m_host->setCalendar(calendar);
}

void AppDelegate::showTray() {
    // Without a tray the main window, which the model's start-up shows, is the way in.
    m_tray = new TrayIcon(m_host);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->icon()->show();
}

void AppDelegate::handleArguments(const QStringList &arguments) {
    AppModel *model = m_host ? m_host->model() : nullptr;
    // A link names a meeting: it waits until the stored ones are in.
    if (model && !model->isStarted()) {
        model->whenStarted(this, [this, arguments] { handleArguments(arguments); });
        return;
    }
    bool anyLink = false;
    for (const QString &argument : arguments) {
        if (!AppLinks::isAppLink(argument))
            continue;
        anyLink = true;
        if (model)
            AppLinks::open(*model, QUrl(argument));
    }
    if (!anyLink)
        reopen();
}

void AppDelegate::reopen() {
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow())
            return;
    AppModel *model = m_host ? m_host->model() : nullptr;
    if (!model)
        return;
    if (model->settings()->setupComplete())
        model->mainWindow().show(std::nullopt);
    else
        model->setupWindow().show(false);
}

void AppDelegate::notificationClicked(const QVariantMap &userInfo) {
    routeNotification(m_host ? m_host->model() : nullptr, userInfo);
}

void AppDelegate::routeNotification(AppModel *model, const QVariantMap &userInfo) {
    MainWindowController *window = mainWindowOf(model);
    if (!model || !window)
        return;
    using NotificationRouting::Kind;
    MainNavigation &nav = window->navigation();
    for (const NotificationRouting::Step &step : NotificationRouting::steps(userInfo)) {
        switch (step.kind) {
        case Kind::Briefing:
            // The briefing itself opens with the briefings issue.
            nav.setSection(MainNavigation::Section::Home);
            break;
        case Kind::Task:
            nav.setSection(MainNavigation::Section::Tasks);
            break;
        case Kind::Share:
            model->inbox()->setOpenSharedRecap(step.value);
            nav.setSection(MainNavigation::Section::Team);
            break;
        case Kind::Team:
            model->inbox()->setOpenSharedRecap(std::nullopt);
            nav.setSection(MainNavigation::Section::Team);
            break;
        case Kind::Guide:
            model->guides()->setOpenGuide(step.value);
            nav.setSection(MainNavigation::Section::Team);
            break;
        case Kind::GuideDraft:
            // Only for the active team's draft.
            if (!model->guides()->openGuideDraftFromNotification(step.value))
                continue;
            nav.setSection(MainNavigation::Section::Team);
            break;
        case Kind::MemberRule:
            // The team tab of the settings asks whether the rule may run here.
            AppSettings::setSettingsTab(QStringLiteral("team"));
            nav.setSection(MainNavigation::Section::Settings);
            break;
        }
        model->mainWindow().show(std::nullopt);
    }
}

void AppDelegate::applicationWillTerminate() {
    if (m_terminated)
        return;
    m_terminated = true;
    AppModel *model = m_host ? m_host->model() : nullptr;
    if (model)
        model->saveBeforeQuit();
    if (model)
        model->sync()->syncBeforeQuit();
    // Said and sent with or without a model (between two workspaces there is none).
    m_telemetry->log(TelemetrySink::Level::Info, QStringLiteral("app quit"), {});
    m_telemetry->flush(std::chrono::seconds(2));
    if (model)
        model->log().flush();
}

} // namespace doduvadiv::app
