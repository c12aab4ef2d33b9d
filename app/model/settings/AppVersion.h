#pragma once

#include <QString>

namespace doduvadiv {

// The running copy's version and whether it is the installed one.
class AppVersion {
public:
    AppVersion() = delete;

    // The build's short version ("?" without one).
    static QString shortVersion();
    // True when the program runs from where `make install` put it (the
    // prefix's libexec/doduvadiv or bin, with our desktop entry under the
    // prefix) or from the same folders under ~/.local.
    static bool isInstalledCopy();
    static bool isInstalledCopy(const QString &directory, const QString &home);
    // "Doduvadiv <version>", with " (development build)" for a copy that is not
    // installed, unless it runs in demo mode.
    static QString label(bool demo = false);
    static QString label(bool installed, bool demo);
    // The folder of a copy that runs from outside an install prefix, which the
    // version line's tooltip and the About tab name; empty for the installed
    // copy and in demo mode.
    static QString outsideFolder(bool demo);
    static QString outsideFolder(bool installed, bool demo, const QString &programDirectory);
    // The folder the running program lives in.
    static QString programDirectory();
};

} // namespace doduvadiv
