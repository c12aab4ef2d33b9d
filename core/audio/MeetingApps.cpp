/*
 * Maps a process that uses audio to the display name of a known meeting application or browser.
 * The table is built once on first use, and displayName walks it from the top, testing each row
 * against the one process field its match kind names. The first hit wins, so the order of the rows
 * is also their priority.
 */
#include "audio/MeetingApps.h"

namespace doduvadiv {

namespace {
using M = MeetingApps::Match;

// Several patterns may share one display name, as with the Zoom rows. The grouping matters: bundle
// rows come first, then executables, then client names, so a process with binary "chrome" and
// application name "Brave" is shown as Chrome. A new row belongs in the group of its kind to keep
// that priority.
std::vector<MeetingApps::Row> makeRows() {
    std::vector<MeetingApps::Row> rows = {
        // macOS bundle identifiers (and the Flatpak ids that share them).
        {M::BundlePrefix, "us.zoom", "Zoom"},
        {M::BundlePrefix, "ai.perplexity.comet", "Comet"},
        {M::BundlePrefix, "com.vivaldi.Vivaldi", "Vivaldi"},
        {M::BundlePrefix, "com.operasoftware.Opera", "Opera"},
        {M::BundlePrefix, "org.chromium.Chromium", "Chromium"},
        {M::BundlePrefix, "com.kagi.kagimacOS", "Orion"},
        {M::BundlePrefix, "com.microsoft.teams", "Teams"},
        {M::BundlePrefix, "com.google.Chrome", "Chrome"},
        {M::BundlePrefix, "com.apple.WebKit", "Safari"},
        {M::BundlePrefix, "com.apple.Safari", "Safari"},
        {M::BundlePrefix, "company.thebrowser", "Arc"},
        {M::BundlePrefix, "com.brave.Browser", "Brave"},
        {M::BundlePrefix, "org.mozilla.firefox", "Firefox"},
        {M::BundlePrefix, "com.microsoft.edgemac", "Edge"},
        {M::BundlePrefix, "com.tinyspeck.slackmacgap", "Slack"},
        {M::BundlePrefix, "com.apple.FaceTime", "FaceTime"},
        {M::BundlePrefix, "com.apple.avconferenced", "FaceTime"},
        {M::BundlePrefix, "Cisco-Systems.Spark", "Webex"},
        {M::BundlePrefix, "com.cisco.webexmeetings", "Webex"},
        {M::BundlePrefix, "com.hnc.Discord", "Discord"},
        {M::BundlePrefix, "com.granola", "Granola"},
        {M::BundlePrefix, "so.granola", "Granola"},
        // Flatpak application ids not covered above.
        {M::BundlePrefix, "com.slack.Slack", "Slack"},
        {M::BundlePrefix, "com.discordapp.Discord", "Discord"},
        {M::BundlePrefix, "com.microsoft.Edge", "Edge"},
        {M::BundlePrefix, "com.opera.Opera", "Opera"},
        {M::BundlePrefix, "com.github.IsmaelMartinez.teams_for_linux", "Teams"},
        {M::BundlePrefix, "com.cisco.Webex", "Webex"},
        {M::BundlePrefix, "io.github.ungoogled_software.ungoogled_chromium", "Chromium"},
        // Linux executables.
        {M::Binary, "zoom", "Zoom"},
        {M::Binary, "zoom.real", "Zoom"},
        {M::Binary, "ZoomWebinar", "Zoom"},
        {M::Binary, "teams-for-linux", "Teams"},
        {M::Binary, "teams", "Teams"},
        {M::Binary, "slack", "Slack"},
        {M::Binary, "discord", "Discord"},
        {M::Binary, "CiscoCollabHost", "Webex"},
        {M::Binary, "webex", "Webex"},
        {M::Binary, "chromium", "Chromium"},
        {M::Binary, "chromium-browser", "Chromium"},
        {M::Binary, "chrome", "Chrome"},
        {M::Binary, "google-chrome", "Chrome"},
        {M::Binary, "google-chrome-stable", "Chrome"},
        {M::Binary, "firefox", "Firefox"},
        {M::Binary, "firefox-esr", "Firefox"},
        {M::Binary, "firefox-bin", "Firefox"},
        {M::Binary, "brave", "Brave"},
        {M::Binary, "brave-browser", "Brave"},
        {M::Binary, "vivaldi-bin", "Vivaldi"},
        {M::Binary, "vivaldi", "Vivaldi"},
        {M::Binary, "opera", "Opera"},
        {M::Binary, "msedge", "Edge"},
        {M::Binary, "microsoft-edge", "Edge"},
        // Names audio clients give themselves.
        {M::ApplicationName, "ZOOM VoiceEngine", "Zoom"},
        {M::ApplicationName, "Zoom", "Zoom"},
        {M::ApplicationName, "teams-for-linux", "Teams"},
        {M::ApplicationName, "Microsoft Teams", "Teams"},
        {M::ApplicationName, "Slack", "Slack"},
        {M::ApplicationName, "Discord", "Discord"},
        {M::ApplicationName, "Webex", "Webex"},
        {M::ApplicationName, "Chromium", "Chromium"},
        {M::ApplicationName, "Google Chrome", "Chrome"},
        {M::ApplicationName, "Firefox", "Firefox"},
        {M::ApplicationName, "Brave", "Brave"},
        {M::ApplicationName, "Brave Browser", "Brave"},
        {M::ApplicationName, "Vivaldi", "Vivaldi"},
        {M::ApplicationName, "Opera", "Opera"},
        {M::ApplicationName, "Microsoft Edge", "Edge"},
    };
    return rows;
}
} // namespace

const std::vector<MeetingApps::Row> &MeetingApps::rows() {
    // Initialised on the first call, which C++ makes thread-safe, and kept until the program ends,
    // so the returned reference stays valid for callers.
    static const std::vector<Row> table = makeRows();
    return table;
}

// Fields are tried independently, so a process that lacks a bundle identifier can still be found
// by its executable or client name. An empty field matches no row.
std::optional<QString> MeetingApps::displayName(const AudioProcess &process) {
    for (const Row &row : rows()) {
        switch (row.match) {
        case Match::BundlePrefix:
            // A prefix also covers longer identifiers: "com.google.Chrome.helper" starts with
            // "com.google.Chrome" and gives Chrome. Case counts here, which is why
            // "com.cisco.webexmeetings" and "com.cisco.Webex" each need a row.
            if (!process.bundleID.isEmpty() && process.bundleID.startsWith(row.pattern, Qt::CaseSensitive))
                return row.displayName;
            break;
        case Match::Binary:
            // The whole name must match, so variants such as "zoom.real" or "firefox-esr" have
            // rows of their own; upper and lower case do not matter, so "Discord" matches
            // "discord".
            if (!process.binary.isEmpty() && process.binary.compare(row.pattern, Qt::CaseInsensitive) == 0)
                return row.displayName;
            break;
        case Match::ApplicationName:
            // Compared whole as well: "Brave Browser" would not match the "Brave" row and is
            // listed separately.
            if (!process.applicationName.isEmpty() &&
                process.applicationName.compare(row.pattern, Qt::CaseInsensitive) == 0)
                return row.displayName;
            break;
        }
    }
    // Reached when no row fits; the caller gets an empty optional, not an empty name.
    return std::nullopt;
}

} // namespace doduvadiv
