/*
 * Clamps meeting times and reads text lists; NaN is tested explicitly because NaN < 0 is false.
 */
#include "records/RecordJSON.h"

#include <algorithm>
#include <cmath>

namespace doduvadiv::RecordJSON {

double meetingTime(double seconds) {
    if (std::isnan(seconds) || seconds < 0)
        return 0;
    return std::min(seconds, maxMeetingTime);
}

std::optional<QStringList> textList(const QJsonValue &value) { return textListOf(value); }

} // namespace doduvadiv::RecordJSON
