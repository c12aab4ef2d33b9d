#pragma once

#include "agent/Canvas.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>

class QWidget;

namespace doduvadiv {
class EventLog;
}

namespace doduvadiv::app {

// A canvas on screen: a stored page shown in a widget, as `CanvasPage` shows
// it. The widget is the view itself, owned by its Qt parent. Main thread.
class CanvasSurface {
public:
    virtual ~CanvasSurface() = default;
    virtual QWidget *widget() = 0;
    virtual void showCanvas(const QString &stored, const QList<Canvas::MetaPart> &meta) = 0;
};

// What the canvas module (Qt WebEngine) offers the program, which loads it
// through CanvasModule the first time a canvas is shown. Main thread.
class CanvasEngine {
public:
    struct Hooks {
        std::function<void(const QUrl &)> openLink; // a link the user clicked
        std::function<void(const QString &)> saved; // a page the save script posted, cleaned
        std::shared_ptr<EventLog> log;              // where dropped posts are told
        std::function<void()> loaded;               // a page finished loading
    };
    virtual ~CanvasEngine() = default;
    virtual CanvasSurface *createView(QWidget *parent, Hooks hooks) = 0;
};

} // namespace doduvadiv::app

#define DODUVADIV_CANVAS_ENGINE_IID "org.doduvadiv.CanvasEngine/1"
Q_DECLARE_INTERFACE(doduvadiv::app::CanvasEngine, DODUVADIV_CANVAS_ENGINE_IID)
