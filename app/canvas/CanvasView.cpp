#include "canvas/CanvasView.h"

#include "canvas/CanvasEngine.h"
#include "canvas/CanvasModule.h"
#include "model/workspace/ArchiveRules.h"
#include "widgets/LinkOpener.h"

#include "base/EventLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>

namespace doduvadiv::app {

CanvasView::CanvasView(std::shared_ptr<EventLog> log, QWidget *parent)
    : QWidget(parent), m_log(std::move(log)), m_stack(new QStackedLayout(this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &CanvasView::flush);
}

// What the pages posted last is stored, also when the view goes first: after
// the screen around it is gone, since storing changes what that screen shows.
CanvasView::~CanvasView() {
    // The pages go first, while what their last calls reach is still here.
    const QHash<QString, Page> pages = std::exchange(m_pages, {});
    for (const Page &page : pages)
        delete page.widget;
    if (!m_onSave)
        return;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [save = m_onSave, id = it.key(), page = it.value()] { save(id, page); },
            Qt::QueuedConnection);
}

QWidget *CanvasView::surface() const {
    const auto it = m_loaded ? m_pages.constFind(*m_loaded) : m_pages.constEnd();
    return it != m_pages.constEnd() ? it->surface->widget() : nullptr;
}

bool CanvasView::ensureEngine() {
    if (m_engine)
        return true;
    if (m_failure)
        return false;
    m_engine = CanvasModule::engine(&m_problem);
    if (m_engine)
        return true;
    m_failure = new QLabel(QStringLiteral("This canvas can't be shown: ") + m_problem, this);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_failure);
    if (m_log)
        m_log->write(QStringLiteral("error: canvas view: ") + m_problem);
    return false;
}

void CanvasView::drop(const QString &itemID) {
    const Page gone = m_pages.take(itemID);
    delete gone.widget;
    if (m_aheadLoading == itemID) {
        m_aheadLoading.reset();
        QTimer::singleShot(0, this, &CanvasView::loadAhead);
    }
}

CanvasView::Page &CanvasView::pageFor(const QString &itemID, Showing showing) {
    m_recent.removeOne(itemID);
    // A page loaded ahead counts as shown before every other: the first to go.
    if (showing == Showing::Now)
        m_recent.prepend(itemID);
    else
        m_recent.append(itemID);
    if (const auto it = m_pages.find(itemID); it != m_pages.end())
        return *it;
    // The page shown longest ago goes (pages loaded ahead and never shown
    // first); what it posted is stored all the same.
    while (m_recent.size() > keptPages)
        drop(m_recent.takeLast());
    // Each page's posts and loads are its own artifact's, whichever is shown when they come.
    QPointer<CanvasView> self(this);
    CanvasEngine::Hooks hooks{
        .openLink = [self](const QUrl &url) { if (self) self->followLink(url); },
        .saved = [self, itemID](const QString &page) { if (self) self->receiveFor(itemID, page); },
        .log = m_log,
        .loaded = [self, itemID] { if (self) self->finished(itemID); },
    };
    Page &page = m_pages[itemID];
    if (showing == Showing::Now) {
        page.surface = m_engine->createView(this, std::move(hooks));
        page.widget = page.surface->widget();
        m_stack->addWidget(page.widget);
    } else {
        page.surface = m_engine->createView(window(), std::move(hooks));
        page.widget = page.surface->widget();
        page.widget->setGeometry(shelf());
        // Out of the focus chain and of input while out of sight.
        page.widget->setEnabled(false);
        page.widget->show();
    }
    return page;
}

QRect CanvasView::shelf() const {
    // Left of the window, where it never shows: a page there counts as shown
    // to the web engine, so it is laid out at the pane's size out of sight.
    // In this window, as moving a web view to another one costs its GL surface.
    const QWidget *pane = isVisible() || !parentWidget() ? this : parentWidget();
    return {QPoint(-pane->width() - 64, 0), pane->size()};
}

void CanvasView::takeFromShelf(Page &page) {
    QWidget *w = page.surface->widget();
    if (w->parentWidget() != this) {
        m_stack->addWidget(w);
        w->setEnabled(true);
    }
}

void CanvasView::setCanvas(const QString &itemID, const QString &html, const QList<Canvas::MetaPart> &meta,
                           OpenMeeting onOpen, Save onSave) {
    m_onOpen = std::move(onOpen);
    m_onSave = std::move(onSave);
    if (m_loaded == itemID)
        return;
    m_loaded = itemID;
    if (!ensureEngine())
        return;
    Page &page = pageFor(itemID);
    takeFromShelf(page);
    m_stack->setCurrentWidget(page.surface->widget());
    // A kept page is live as long as the artifact holds what it loaded or posted since.
    if (page.meta == meta && (html == page.stored || (!page.posted.isEmpty() && html == page.posted)))
        return;
    ++m_loads;
    load(page, html, meta);
}

void CanvasView::load(Page &page, const QString &html, const QList<Canvas::MetaPart> &meta) {
    page.stored = html;
    page.meta = meta;
    page.posted.clear();
    page.loading = true;
    page.surface->showCanvas(html, meta);
}

void CanvasView::forget() { m_loaded.reset(); }

void CanvasView::prepare(const QString &itemID, const QString &html, const QList<Canvas::MetaPart> &meta) {
    // Only into free room: a page loaded ahead never pushes out one shown.
    if (m_pages.contains(itemID) || m_pages.size() >= keptPages - 1 || !ensureEngine())
        return;
    pageFor(itemID, Showing::Later);
    m_ahead.append({itemID, html, meta});
    loadAhead();
}

void CanvasView::loadAhead() {
    // One at a time: each load keeps a web process busy for a while.
    while (!m_aheadLoading && !m_ahead.isEmpty()) {
        const Ahead next = m_ahead.takeFirst();
        const auto it = m_pages.find(next.itemID);
        // Gone, or shown (and so loaded) since it was asked for.
        if (it == m_pages.end() || it->loading || !it->stored.isEmpty())
            continue;
        m_aheadLoading = next.itemID;
        ++m_loadsAhead;
        load(*it, next.html, next.meta);
    }
}

void CanvasView::finished(const QString &itemID) {
    if (const auto it = m_pages.find(itemID); it != m_pages.end())
        it->loading = false;
    if (m_aheadLoading == itemID) {
        m_aheadLoading.reset();
        // Not inside the web view's own call.
        QTimer::singleShot(0, this, &CanvasView::loadAhead);
    }
    if (m_loaded == itemID)
        repaintSurface();
    Q_EMIT pageLoaded(itemID);
}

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
    if (m_loaded)
        receiveFor(*m_loaded, page);
}

void CanvasView::receiveFor(const QString &itemID, const QString &page) {
    if (!m_onSave || !ArchiveRules::acceptsPost(page))
        return;
    if (const auto it = m_pages.find(itemID); it != m_pages.end())
        it->posted = page;
    m_pending.insert(itemID, page);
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
