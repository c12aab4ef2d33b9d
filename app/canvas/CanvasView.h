#pragma once

#include "agent/Canvas.h"
#include "widgets/CanvasPane.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;

namespace doduvadiv {
class EventLog;
}

namespace doduvadiv::app {

class CanvasEngine;
class CanvasSurface;

// A canvas artifact's live page in the artifact detail: a web view (from the
// canvas module) per artifact, loaded once and kept for the last few shown, so
// going back to a canvas shows its live page at once and a page written back
// after the user ticked a box keeps its live state. What a page posts is
// handed on for the artifact whose page it is; meeting links open the
// meeting, web links the browser, nothing else leaves. Both hand-offs run
// later, never inside the web view's own call; posts that come quickly one
// after another (a tick a second) are stored once, the last one. Main thread.
class CanvasView : public QWidget, public CanvasPane {
    Q_OBJECT
public:
    // Posts arriving within this long of each other are stored once.
    static constexpr int saveDelayMs = 250;
    // Pages kept loaded, the shown one included; each holds a web process.
    static constexpr int keptPages = 6;

    explicit CanvasView(std::shared_ptr<EventLog> log, QWidget *parent = nullptr);
    ~CanvasView() override;

    QWidget *paneWidget() override { return this; }
    void setCanvas(const QString &itemID, const QString &html, const QList<Canvas::MetaPart> &meta, OpenMeeting onOpen,
                   Save onSave) override;
    void forget() override;
    void prepare(const QString &itemID, const QString &html, const QList<Canvas::MetaPart> &meta) override;
    // Pages asked for ahead still to load, or loading.
    bool preparing() const { return m_aheadLoading || !m_ahead.isEmpty(); }
    int loadsAhead() const { return m_loadsAhead; }

    const std::optional<QString> &loaded() const { return m_loaded; }
    int loads() const { return m_loads; }
    // The shown page's web view, or null when the canvas module could not be loaded.
    QWidget *surface() const;
    QString problem() const { return m_problem; }

    // The page's requests, as the web view hands them over; posts as the shown page's.
    void followLink(const QUrl &url);
    void receive(const QString &page);
    // Stores what is waiting now.
    void flush();

Q_SIGNALS:
    // The web view finished loading the page of `itemID`.
    void pageLoaded(const QString &itemID);

private:
    // An artifact's page in its own web view, and what it was loaded with.
    struct Page {
        CanvasSurface *surface = nullptr;
        // Its widget; one loaded ahead lies in the window until shown, which
        // may delete it first.
        QPointer<QWidget> widget;
        QString stored; // the stored page it loaded
        QList<Canvas::MetaPart> meta;
        QString posted; // what it posted last
        bool loading = false; // asked to load, not finished yet
    };

    bool ensureEngine();
    enum class Showing { Now, Later };
    Page &pageFor(const QString &itemID, Showing showing = Showing::Now);
    void receiveFor(const QString &itemID, const QString &page);
    void finished(const QString &itemID);
    void repaintSurface();
    void load(Page &page, const QString &html, const QList<Canvas::MetaPart> &meta);
    void loadAhead();
    void drop(const QString &itemID);
    QRect shelf() const;
    void takeFromShelf(Page &page);

    std::shared_ptr<EventLog> m_log;
    CanvasEngine *m_engine = nullptr;
    QHash<QString, Page> m_pages;
    QStringList m_recent; // artifact ids of m_pages, the last shown first
    QLabel *m_failure = nullptr;
    QString m_problem;
    std::optional<QString> m_loaded;
    int m_loads = 0;
    // Pages asked for ahead, in order, and the one loading now.
    struct Ahead {
        QString itemID;
        QString html;
        QList<Canvas::MetaPart> meta;
    };
    QList<Ahead> m_ahead;
    std::optional<QString> m_aheadLoading;
    int m_loadsAhead = 0;
    OpenMeeting m_onOpen;
    Save m_onSave;
    // The last page posted for each artifact, still to be stored.
    QHash<QString, QString> m_pending;
    QTimer m_saveTimer;
    QStackedLayout *m_stack;
};

} // namespace doduvadiv::app
