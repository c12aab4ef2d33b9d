#include "CanvasPage.h"

#include "base/EventLog.h"
#include "markup/InlineMarkdown.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QUuid>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace doduvadiv::app {

namespace {

// The app's own meeting links may leave the page too; every other link stays text.
bool mayOpen(const QUrl &url) {
    return InlineMarkdown::isOpenable(url.toString()) ||
           url.toString().startsWith(QStringLiteral("doduvadiv://meeting/"), Qt::CaseInsensitive);
}

// Gives the page `window.webkit.messageHandlers.canvas.postMessage`, the handler
// the save script posts to, so stored pages carry one save script everywhere.
// Posts made before the channel is up wait in a queue. Links open as new
// windows: only there does the engine say whether the user clicked (a script's
// navigation looks like a click otherwise). The base element is ours (data-qv),
// so saved copies drop it.
const char *const bridgeShim = R"JS(
(function () {
  var queue = [];
  var bridge = null;
  function postMessage(page) {
    page = String(page);
    if (bridge) bridge.post(page);
    else queue.push(page);
  }
  var handlers = Object.freeze({ canvas: Object.freeze({ postMessage: postMessage }) });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: handlers }), writable: false, configurable: false
  });
  document.addEventListener('DOMContentLoaded', function () {
    var base = document.createElement('base');
    base.setAttribute('target', '_blank');
    base.setAttribute('data-qv', '');
    (document.head || document.documentElement).prepend(base);
  }, { once: true });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.canvas;
    queue.splice(0).forEach(function (page) { bridge.post(page); });
  });
})();
)JS";

QString bridgeScriptSource() {
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (channelScript.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(channelScript.readAll());
    return source + QString::fromUtf8(bridgeShim);
}

} // namespace

// The one object the page reaches over the web channel.
class CanvasBridge : public QObject {
    Q_OBJECT
public:
    explicit CanvasBridge(CanvasPage *page) : QObject(page), m_page(page) {}

public Q_SLOTS:
    void post(const QString &page) { m_page->receive(page); }

private:
    CanvasPage *m_page;
};

// Serves the page being shown, and nothing else, under the canvas scheme.
class CanvasSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void serve(const QUrl &url, QByteArray page) {
        m_url = url;
        m_page = std::move(page);
    }

    void requestStarted(QWebEngineUrlRequestJob *job) override {
        if (job->requestMethod() != "GET" || job->requestUrl() != m_url) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        auto *body = new QBuffer(job);
        body->setData(m_page);
        body->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
    }

private:
    QUrl m_url;
    QByteArray m_page;
};

// Refuses every request that is not for the canvas scheme: no network, no files.
class CanvasRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override {
        if (info.requestUrl().scheme().toUtf8() != CanvasPage::schemeName())
            info.block(true);
    }
};

QByteArray CanvasPage::schemeName() { return QByteArrayLiteral("doduvadiv-canvas"); }

void CanvasPage::prepareProcess() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerScheme();
}

void CanvasPage::registerScheme() {
    QWebEngineUrlScheme scheme(schemeName());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Secure, so the page is a secure context; an opaque origin, so canvases share no storage.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

CanvasPage::CanvasPage(QObject *parent)
    : QWebEnginePage(new QWebEngineProfile(), parent),
      m_profile(profile()),
      m_scheme(new CanvasSchemeHandler(this)),
      m_guard(new CanvasRequestGuard(this)),
      m_channel(new QWebChannel(this)),
      m_bridge(new CanvasBridge(this)) {
    // An off-the-record profile of its own: nothing written to disk, nothing shared.
    m_profile->setParent(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->installUrlSchemeHandler(schemeName(), m_scheme);
    setUrlRequestInterceptor(m_guard);

    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        // Only what the user clicked leaves the page; no window opens here.
        if (request.isUserInitiated() && mayOpen(request.requestedUrl()) && m_linkOpener)
            m_linkOpener(request.requestedUrl());
    });

    m_channel->registerObject(QStringLiteral("canvas"), m_bridge);
    setWebChannel(m_channel, QWebEngineScript::MainWorld);
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("canvas-bridge"));
    bridge.setSourceCode(bridgeScriptSource());
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(false);
    scripts().insert(bridge);
}

CanvasPage::~CanvasPage() = default;

void CanvasPage::showCanvas(const QString &stored, const QList<Canvas::MetaPart> &meta) {
    // A fresh address for every showing: a late post from an earlier page is not this page's.
    m_current = QUrl(QString::fromLatin1(schemeName()) + QStringLiteral(":page-") +
                     QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_scheme->serve(m_current, Canvas::prepared(stored, meta).toUtf8());
    m_opening = true;
    load(m_current);
}

bool CanvasPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) {
    // Its own load only; links leave through newWindowRequested.
    if (isMainFrame && m_opening && url == m_current) {
        m_opening = false;
        return true;
    }
    return false;
}

QWebEnginePage *CanvasPage::createWindow(WebWindowType) { return nullptr; }

void CanvasPage::receive(const QString &posted) {
    if (m_opening || m_current.isEmpty() || url() != m_current)
        return;
    const qsizetype bytes = posted.toUtf8().size();
    if (bytes > maximumPostBytes) {
        EventLog::writeShared(
            QStringLiteral("canvas: dropped a saved page of %1 bytes (more than 5 MB)").arg(bytes));
        return;
    }
    Q_EMIT saved(Canvas::strip(posted));
}

} // namespace doduvadiv::app

#include "CanvasPage.moc"
