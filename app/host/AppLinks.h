#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace doduvadiv {

class AppModel;

// The application's own "doduvadiv:" links: "doduvadiv://meeting/<UUID>"
// opens that meeting in the main window; "doduvadiv://sso?code=…" finishes a
// browser sign-in that this app started; everything else is ignored.
class AppLinks {
public:
    enum class Kind { Meeting, SignIn, Other };
    struct Link {
        Kind kind = Kind::Other;
        QString meetingID; // upper-case UUID, for Meeting
        QString code;      // the first "code" item's value, for SignIn
    };

    static inline const QString scheme = QStringLiteral("doduvadiv");

    static Link parse(const QUrl &url);
    // True for an argument that is one of our links (the scheme, any case).
    static bool isAppLink(const QString &argument);

    // Acts on one link for the model. A sign-in hand-back is redeemed only
    // while a sign-in of ours is pending; otherwise it is logged and dropped.
    static void open(AppModel &model, const QUrl &url);
};

} // namespace doduvadiv
