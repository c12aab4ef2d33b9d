/*
 * Gives each purpose the fixed word that Runners passes to LoggedRunner; a value outside the
 * enum's five falls past the switch and reads as "hints".
 */
#include "model/settings/Purpose.h"

namespace doduvadiv {

QString purposeLabel(Purpose purpose) {
    switch (purpose) {
    case Purpose::Hints:
        return QStringLiteral("hints");
    case Purpose::Research:
        return QStringLiteral("research");
    case Purpose::Summary:
        return QStringLiteral("summary");
    case Purpose::Chat:
        return QStringLiteral("chat");
    case Purpose::Quick:
        return QStringLiteral("quick");
    }
    return QStringLiteral("hints");
}

} // namespace doduvadiv
