#pragma once

#include "memory/CustomerCalls.h"
#include "records/MeetingRecord.h"
#include "team/Shares.h"
#include "team/TeamTools.h"

#include <QDateTime>
#include <vector>

// The demo stand-ins for what screens otherwise read from the user's files
// or the account server: customer companies, shared recaps, automation rules
// and onboarding guides. The server's kinds are written as JSON texts in its
// record format and read through the same decoders as real replies; those
// texts are fixed, so a text that does not decode stops the program. Pure,
// any thread.
namespace doduvadiv::Demo {

// The seven customer companies, rotating through `meetings` newest first.
std::vector<CustomerCalls::Company> customerCompanies(const std::vector<MeetingRecord> &meetings,
                                                      const QDateTime &now);
// Six shared recaps; only the standup host's is the user's own.
std::vector<Shares::Listed> recaps(const QDateTime &now);
// Two rules and one run.
TeamTools::Rules rules(const QDateTime &now);
// "Welcome to …" (with a view-only link for 25 more days) and the sales guide.
std::vector<TeamTools::Guide> guides(const QDateTime &now);

// Ids of the two guides, in list order.
inline const QString welcomeGuideID = QStringLiteral("a1b2c3d4e5f60718");
inline const QString salesGuideID = QStringLiteral("b1b2c3d4e5f60718");

} // namespace doduvadiv::Demo
