#pragma once

#include "agent/Canvas.h"

#include <QUrl>
#include <QWebEnginePage>
#include <functional>

class QWebChannel;
class QWebEngineProfile;

namespace doduvadiv::app {

class CanvasBridge;
class CanvasSchemeHandler;
class CanvasRequestGuard;

// A canvas running in Qt WebEngine, with or without a view: shows a stored page
// as `Canvas::prepared` and hands back each page its save script posts,
// cleaned for storage. The page is shut in: after its own load it navigates
// nowhere (a clicked http, https or mailto link goes to the LinkOpener), opens
// no windows and reaches no file or network address. Main thread only; the
// process must have called prepareProcess() before QApplication, or
// registerScheme() before its first page (the canvas module loaded later).
class CanvasPage : public QWebEnginePage {
    Q_OBJECT
public:
    using LinkOpener = std::function<void(const QUrl &)>;

    // Larger posts are dropped (and logged), never stored.
    static constexpr qsizetype maximumPostBytes = 5 * 1024 * 1024;

    explicit CanvasPage(QObject *parent = nullptr);
    ~CanvasPage() override;

    // Registers the canvas URL scheme and shares GL contexts between views.
    // Before QApplication, in the GUI process only.
    static void prepareProcess();
    // The scheme alone: before the process's first web page, once.
    static void registerScheme();
    static QByteArray schemeName();

    void setLinkOpener(LinkOpener opener) { m_linkOpener = std::move(opener); }
    // Loads the stored page with our look and the metadata line. Pages of
    // any size (setHtml stops at 2 MB): they are served through the scheme.
    void showCanvas(const QString &stored, const QList<Canvas::MetaPart> &meta = {});

Q_SIGNALS:
    // A page the save script posted, as `Canvas::strip` of it.
    void saved(const QString &page);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    friend class CanvasBridge;
    void receive(const QString &posted);

    QWebEngineProfile *m_profile;
    CanvasSchemeHandler *m_scheme;
    CanvasRequestGuard *m_guard;
    QWebChannel *m_channel;
    CanvasBridge *m_bridge;
    LinkOpener m_linkOpener;
    QUrl m_current;         // the page being shown
    bool m_opening = false; // its own load is still to be accepted
};

} // namespace doduvadiv::app
