#pragma once

#include "agent/Canvas.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace doduvadiv::app {

// A canvas artifact's live page as the screens hold it: the program puts in
// the web one (canvas/CanvasView), so no screen reaches the web engine.
// Main thread.
class CanvasPane {
public:
    using OpenMeeting = std::function<void(const QString &meetingID)>;
    using Save = std::function<void(const QString &artifactID, const QString &page)>;

    virtual ~CanvasPane() = default;
    virtual QWidget *paneWidget() = 0;
    // Shows the artifact's page unless it is the one loaded already.
    virtual void setCanvas(const QString &itemID, const QString &html, const QList<Canvas::MetaPart> &meta,
                           OpenMeeting onOpen, Save onSave) = 0;
    // Forgets which page is shown: the next setCanvas shows the artifact's
    // stored page, even the same artifact's (a page kept loaded only while it
    // still is what the artifact holds).
    virtual void forget() = 0;
    // Loads the artifact's page ahead of its first showing, without showing
    // it, while there is room for another kept page; one at a time.
    virtual void prepare(const QString &itemID, const QString &html, const QList<Canvas::MetaPart> &meta) {
        Q_UNUSED(itemID) Q_UNUSED(html) Q_UNUSED(meta)
    }
};

} // namespace doduvadiv::app
