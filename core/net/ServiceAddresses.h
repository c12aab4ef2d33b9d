#pragma once

#include <QString>

namespace doduvadiv {

// The public addresses of the hosted services. Each can be pointed elsewhere
// (tests point them at a loopback server); keys still go only to https or to
// this computer, whatever the address.
namespace ServiceAddresses {

enum class Service { OpenAI, Gemini, Anthropic, AccountServer };

// The address in force: the override when one is set, else the public one.
QString address(Service service);
// An empty text removes the override.
void setOverride(Service service, const QString &address);

} // namespace ServiceAddresses

} // namespace doduvadiv
