#include "canvas/CanvasView.h"

#include "canvas/CanvasEngine.h"
#include "canvas/CanvasModule.h"
#include "model/workspace/ArchiveRules.h"
#include "widgets/LinkOpener.h"

#include "base/EventLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace doduvadiv::app {

CanvasView::CanvasView(std::shared_ptr<EventLog> log, QWidget *parent) : QWidget(parent), m_log(std::move(log)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &CanvasView::flush);
}

// What the page posted last is stored, also when the view goes first: after
// the screen around it is gone, since storing changes what that screen shows.
CanvasView::~CanvasView() {
    if (!m_onSave)
        return;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [save = m_onSave, id = it.key(), page = it.value()] { save(id, page); },
            Qt::QueuedConnection);
}

QWidget *CanvasView::surface() const { return m_surface ? m_surface->widget() : nullptr; }

bool CanvasView::ensureSurface() {
    if (m_surface)
        return true;
    if (m_failure)
        return false;
    CanvasEngine *engine = CanvasModule::engine(&m_problem);
    if (engine) {
        QPointer<CanvasView> self(this);
        CanvasEngine::Hooks hooks{
            .openLink = [self](const QUrl &url) { if (self) self->followLink(url); },
            .saved = [self](const QString &page) { if (self) self->receive(page); },
            .log = m_log,
            .loaded = [self] { if (self) self->repaintSurface(); },
        };
        m_surface = engine->createView(this, std::move(hooks));
    }
    if (m_surface) {
        layout()->addWidget(m_surface->widget());
        return true;
    }
    m_failure = new QLabel(QStringLiteral("This canvas can't be shown: ") + m_problem, this);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    layout()->addWidget(m_failure);
    if (m_log)
        m_log->write(QStringLiteral("error: canvas view: ") + m_problem);
    return false;
}

void CanvasView::setCanvas(const QString &itemID, const QString &html, const QList<Canvas::MetaPart> &meta,
                           OpenMeeting onOpen, Save onSave) {
    m_onOpen = std::move(onOpen);
    m_onSave = std::move(onSave);
    if (m_loaded == itemID)
        return;
    m_loaded = itemID;
    if (!ensureSurface())
        return;
    ++m_loads;
    m_surface->showCanvas(html, meta);
}

void CanvasView::forget() { m_loaded.reset(); }

void CanvasView::repaintSurface() {
    // A web view added to a window already on screen has the window made
    // again for it, and draws nothing until it is resized: once, now.
    QWidget *w = surface();
    if (!w || !w->isVisible())
        return;
    const QSize size = w->size();
    w->resize(size.width(), size.height() + 1);
    w->resize(size);
}

void CanvasView::followLink(const QUrl &url) {
    const ArchiveRules::CanvasLink link = ArchiveRules::canvasLink(url);
    switch (link.kind) {
    case ArchiveRules::CanvasLink::Kind::Meeting:
        if (m_onOpen)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [open = m_onOpen, id = link.meetingID] { open(id); },
                Qt::QueuedConnection);
        break;
    case ArchiveRules::CanvasLink::Kind::Web: LinkOpener::open(url); break;
    case ArchiveRules::CanvasLink::Kind::Nothing: break;
    }
}

void CanvasView::receive(const QString &page) {
    if (!m_loaded || !m_onSave || !ArchiveRules::acceptsPost(page))
        return;
    // The page that posted is the one loaded now (the page drops posts of
    // earlier ones); the save may run after another artifact is shown.
    m_pending.insert(*m_loaded, page);
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
}

void CanvasView::flush() {
    m_saveTimer.stop();
    if (!m_onSave)
        return;
    const QHash<QString, QString> pending = std::exchange(m_pending, {});
    for (auto it = pending.begin(); it != pending.end(); ++it)
        m_onSave(it.key(), it.value());
}

} // namespace doduvadiv::app
