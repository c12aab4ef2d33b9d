#include "demo/DemoServerRecords.h"

namespace doduvadiv::Demo {

std::vector<CustomerCalls::Company> customerCompanies(const std::vector<MeetingRecord> &, const QDateTime &) {
    return {};
}
std::vector<Shares::Listed> recaps(const QDateTime &) { return {}; }
TeamTools::Rules rules(const QDateTime &) { return {}; }
std::vector<TeamTools::Guide> guides(const QDateTime &) { return {}; }

} // namespace doduvadiv::Demo
