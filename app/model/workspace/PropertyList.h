#pragma once

#include <QByteArray>
#include <QVariantMap>
#include <optional>

namespace doduvadiv {

// Binary property lists (libplist) for the per-workspace settings snapshot.
namespace PropertyList {

// A binary property list of the dictionary; absent when a value has no
// property-list form.
std::optional<QByteArray> toBinary(const QVariantMap &values);

// The top-level dictionary of a binary or XML property list; absent when the
// bytes do not parse or the top level is not a dictionary.
std::optional<QVariantMap> dictionary(const QByteArray &bytes);

} // namespace PropertyList
} // namespace doduvadiv
