#pragma once

#include "records/ChatLine.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv {

// The conversation canvases are made from and linked to: its lines, the task
// it works on, and an edit of one line that is then saved. The Ask chat
// answers it. Main thread.
class CanvasChat {
public:
    virtual ~CanvasChat() = default;
    virtual const std::vector<ChatLine> &chat() const = 0;
    virtual const std::optional<QString> &chatTaskID() const = 0;
    // Changes the first line with this id in place; false when it is gone.
    virtual bool editLine(const QString &id, const std::function<void(ChatLine &)> &change) = 0;
    virtual void saveChat() = 0;
};

} // namespace doduvadiv
