#pragma once

#include <QString>
#include <optional>

namespace doduvadiv {

// What the makers put into a build or an installation: the analytics service,
// the usage-statistics and releases addresses, the support address and the
// update feed with the key that signs it. Read from
// "<prefix>/share/doduvadiv/bundle.ini" of the running program's install
// prefix, each value missing there from the build's configuration (empty by
// default: a plain build talks to no service). Never from the source tree.
struct BundleInfo {
    QString analyticsKey;   // DoduvadivAnalyticsKey
    QString analyticsHost;  // DoduvadivAnalyticsHost
    QString statsURL;       // DoduvadivStatsURL
    QString releasesURL;    // DoduvadivReleasesURL
    QString supportAddress; // DoduvadivSupportAddress
    QString feedURL;        // DoduvadivFeedURL
    QString keyFingerprint; // DoduvadivKeyFingerprint: upper-case hex, no blanks
    QString keyring;        // DoduvadivKeyring: a path; relative to the bundle file's folder

    // The build's own values.
    static BundleInfo built();
    // The values of `file` (an INI file), the build's where it has none.
    static BundleInfo read(const QString &file);
    // The running program's: its prefix's bundle file, else the build's.
    static BundleInfo forProgram(const QString &programDirectory);
    // <prefix> of a program in <prefix>/bin or <prefix>/libexec/doduvadiv.
    static std::optional<QString> installPrefix(const QString &programDirectory);
    // "<prefix>/share/doduvadiv/bundle.ini".
    static QString fileUnder(const QString &prefix);
};

} // namespace doduvadiv
