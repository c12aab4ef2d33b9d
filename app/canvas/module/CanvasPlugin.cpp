// The canvas module: Qt WebEngine views of CanvasPage, loaded by the program
// through CanvasModule when the first canvas is shown.
#include "canvas/CanvasEngine.h"
#include "canvas/CanvasPage.h"

#include "base/EventLog.h"

#include <QCoreApplication>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace doduvadiv::app {

namespace {

class WebCanvasView : public QWebEngineView, public CanvasSurface {
public:
    WebCanvasView(QWidget *parent, CanvasEngine::Hooks hooks) : QWebEngineView(parent), m_page(new CanvasPage(this)) {
        m_page->setLinkOpener(std::move(hooks.openLink));
        if (hooks.saved)
            QObject::connect(m_page, &CanvasPage::saved, this, std::move(hooks.saved));
        // A page loaded out of sight is not laid out until it shows, seconds for
        // a long one: laid out now, so showing it only paints. Loaded once done.
        if (hooks.loaded)
            QObject::connect(m_page, &QWebEnginePage::loadFinished, this, [this, loaded = std::move(hooks.loaded)] {
                m_page->runJavaScript(QStringLiteral("document.documentElement.getBoundingClientRect().height"),
                                      QWebEngineScript::ApplicationWorld, [loaded](const QVariant &) { loaded(); });
            });
        // The page's clear parts show the pane behind it.
        m_page->setBackgroundColor(Qt::transparent);
        setPage(m_page);
    }
    QWidget *widget() override { return this; }
    void showCanvas(const QString &stored, const QList<Canvas::MetaPart> &meta) override {
        m_page->showCanvas(stored, meta);
    }

private:
    CanvasPage *m_page;
};

} // namespace

class CanvasPlugin : public QObject, public CanvasEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DODUVADIV_CANVAS_ENGINE_IID)
    Q_INTERFACES(doduvadiv::app::CanvasEngine)

public:
    CanvasSurface *createView(QWidget *parent, Hooks hooks) override {
        if (!m_prepared) {
            m_prepared = true;
            CanvasPage::registerScheme();
        }
        // The module has its own copy of the shared log's holder.
        if (hooks.log)
            EventLog::setShared(hooks.log);
        return new WebCanvasView(parent, std::move(hooks));
    }

private:
    bool m_prepared = false;
};

} // namespace doduvadiv::app

#include "CanvasPlugin.moc"
