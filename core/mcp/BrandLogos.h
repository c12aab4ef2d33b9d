#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace doduvadiv {

// The outside services that have artwork, and how it is drawn: a one-colour
// glyph in white on a tile of the brand colour, or a full-colour logo on white.
namespace BrandLogos {

struct Logo {
    bool glyph = false;
    std::optional<QString> hex; // glyphs: RRGGBB, upper case, no "#"
    friend bool operator==(const Logo &, const Logo &) = default;
};

// The 71 brand keys; built once, then only read.
const QHash<QString, Logo> &all();

} // namespace BrandLogos

struct MCPServer;

// Turns a server or source name into a key of BrandLogos::all.
namespace LogoKey {

std::optional<QString> name(const QString &name);
std::optional<QString> server(const MCPServer &server);

} // namespace LogoKey

} // namespace doduvadiv
