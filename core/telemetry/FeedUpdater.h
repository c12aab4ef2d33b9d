#pragma once

#include "net/ProcessRunner.h"
#include "telemetry/Updater.h"

#include <QByteArray>
#include <QList>

namespace doduvadiv {

// Updates from a signed feed: GET the feed (https, at most 64 KB) and its
// ".sig", check the signature with gpgv against the bundle's keyring, trust
// it only on exit 0 with a VALIDSIG naming the pinned fingerprint, then read
// {"version", "notes"} and compare versions by their numeric dot parts.
// Nothing downloaded is installed or run.
class FeedUpdater : public Updater {
    Q_OBJECT

public:
    static constexpr qsizetype maxFeedBytes = 64 * 1024;

    struct Config {
        QString feedURL;
        QString keyring;     // the pinned key's keyring file
        QString fingerprint; // upper-case hex
        QString version;     // the running version
        QString gpgv;        // the program; empty: gpgv from the usual places
        QString workFolder;  // where the checking child runs (the data folder)
        double timeout = 10.0;
    };

    explicit FeedUpdater(Config config, QObject *parent = nullptr);

    bool inProgress() const override { return m_running > 0; }
    QCoro::Task<Found> check() override;

    // The numeric dot parts of a version ("2.10.1"); none when it is not one.
    static std::optional<QList<int>> versionParts(const QString &version);
    // Whether `candidate` is newer than `current` (missing parts count as 0).
    static bool isNewer(const QList<int> &candidate, const QList<int> &current);
    // Whether gpgv's status lines hold a VALIDSIG by `fingerprint` (the
    // signing key's or its primary key's).
    static bool validSignatureBy(const QString &status, const QString &fingerprint);

private:
    QCoro::Task<Found> checkOnce();

    Config m_config;
    int m_running = 0;
};

} // namespace doduvadiv
