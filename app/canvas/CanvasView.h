#pragma once

#include "agent/Canvas.h"
#include "widgets/CanvasPane.h"

#include <QList>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace doduvadiv {
class EventLog;
}

namespace doduvadiv::app {

class CanvasSurface;

// A canvas artifact's live page in the artifact detail: one web view (from
// the canvas module) loaded once per artifact, so a page written back after
// the user ticked a box keeps its live state. What the page posts is handed
// on for the artifact whose page it was; meeting links open the meeting, web
// links the browser, nothing else leaves. Both hand-offs run later, never
// inside the web view's own call; posts that come quickly one after another
// (a tick a second) are stored once, the last one. Main thread.
class CanvasView : public QWidget, public CanvasPane {
    Q_OBJECT
public:
    // Posts arriving within this long of each other are stored once.
    static constexpr int saveDelayMs = 250;


    explicit CanvasView(std::shared_ptr<EventLog> log, QWidget *parent = nullptr);
    ~CanvasView() override;

    QWidget *paneWidget() override { return this; }
    void setCanvas(const QString &itemID, const QString &html, const QList<Canvas::MetaPart> &meta,
                   OpenMeeting onOpen, Save onSave) override;
    void forget() override;

    const std::optional<QString> &loaded() const { return m_loaded; }
    int loads() const { return m_loads; }
    // The web view, or null when the canvas module could not be loaded.
    QWidget *surface() const;
    QString problem() const { return m_problem; }

    // The page's requests, as the web view hands them over.
    void followLink(const QUrl &url);
    void receive(const QString &page);
    // Stores what is waiting now.
    void flush();

private:
    bool ensureSurface();
    void repaintSurface();

    std::shared_ptr<EventLog> m_log;
    CanvasSurface *m_surface = nullptr;
    QLabel *m_failure = nullptr;
    QString m_problem;
    std::optional<QString> m_loaded;
    int m_loads = 0;
    OpenMeeting m_onOpen;
    Save m_onSave;
    // The last page posted for each artifact, still to be stored.
    QHash<QString, QString> m_pending;
    QTimer m_saveTimer;
};

} // namespace doduvadiv::app
