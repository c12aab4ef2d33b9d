#pragma once

#include "base/Wakeup.h"

#include <QNetworkReply>

namespace doduvadiv {

// Lets a coroutine wait for "something happened to the reply" (data, head,
// end) without missing an event.
class ReplyPump : public Wakeup {
    Q_OBJECT
public:
    explicit ReplyPump(QNetworkReply *reply) {
        connect(reply, &QNetworkReply::readyRead, this, &ReplyPump::notify);
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyPump::notify);
        connect(reply, &QNetworkReply::finished, this, &ReplyPump::notify);
    }
};

} // namespace doduvadiv
