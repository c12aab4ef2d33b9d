/*
 * Fetches a small version feed and its detached signature, has gpgv verify them in a temporary
 * folder, and only then reads the feed and compares versions. Each step that fails throws an
 * UpdateError, so reaching the end means a newer version is on offer, or that the running version
 * can't be parsed. Being up to date is thrown as well, with a code of its own name that
 * AppUpdater::onFailed passes over. The static helpers hold the parsing and matching rules and
 * touch no state.
 */
#include "telemetry/FeedUpdater.h"

#include "net/HTTPCalls.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace doduvadiv {

namespace {

[[noreturn]] void feedRefuse(const QString &reason) { throw UpdateError(1, reason); }

// The feed and its detached signature are both small.
constexpr HTTPCalls::ReplyLimit feedLimit(FeedUpdater::maxFeedBytes);

QByteArray feedFetched(const HTTPCalls::Response &response, const char *what) {
    if (response.status != 200)
        feedRefuse(QStringLiteral("the update server answered %1 for the %2").arg(response.status).arg(QLatin1String(what)));
    return response.body;
}

bool feedWriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // A short write counts as a failure, so gpgv isn't run on a truncated file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

FeedUpdater::FeedUpdater(Config config, QObject *parent) : Updater(parent), m_config(std::move(config)) {}

std::optional<QList<int>> FeedUpdater::versionParts(const QString &version) {
    const QStringList parts = version.trimmed().split(QLatin1Char('.'));
    QList<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        // The first-digit test turns away signs such as "+5", which toInt accepts, and nine digits
        // at most always fit an int. So "2.10.1" gives 2, 10, 1, while "2..1" and "2.x" give none.
        if (!ok || n < 0 || part.isEmpty() || !part.front().isDigit() || part.size() > 9)
            return std::nullopt;
        numbers.append(n);
    }
    return numbers;
}

bool FeedUpdater::isNewer(const QList<int> &candidate, const QList<int> &current) {
    // The first differing part decides, as numbers: 2.10 is newer than 2.9.5 because 10 > 9, and
    // 2.0 against 2 is equal, so not newer.
    for (qsizetype i = 0; i < std::max(candidate.size(), current.size()); ++i) {
        const int a = i < candidate.size() ? candidate[i] : 0;
        const int b = i < current.size() ? current[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

bool FeedUpdater::validSignatureBy(const QString &status, const QString &fingerprint) {
    if (fingerprint.isEmpty())
        return false;
    for (const QString &line : status.split(QLatin1Char('\n'))) {
        const QStringList fields = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Whole fields are compared, so a fingerprint that appears elsewhere in the output doesn't
        // count. A line that carries the primary key's fingerprint has 12 fields with the two
        // leading words; in a shorter one the last field is something else and is ignored.
        if (fields.size() < 3 || fields[0] != QLatin1String("[GNUPG:]") || fields[1] != QLatin1String("VALIDSIG"))
            continue;
        // The signing key's fingerprint, and the primary key's as the last field.
        if (fields[2].compare(fingerprint, Qt::CaseInsensitive) == 0 ||
            (fields.size() >= 12 && fields.last().compare(fingerprint, Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

QCoro::Task<Updater::Found> FeedUpdater::check() {
    // A count, not a flag, so that of two overlapping checks the first to end doesn't hide the
    // other. Done lowers it on a throw as well as on a return; it refers to this object, which
    // must outlive the check.
    ++m_running;
    struct Done {
        int &running;
        ~Done() { --running; }
    } done{m_running};
    auto checking = checkOnce();
    co_return co_await std::move(checking);
}

QCoro::Task<Updater::Found> FeedUpdater::checkOnce() {
    const QUrl feed = HTTPCalls::formURL(m_config.feedURL.trimmed());
    // https only (http on this computer for tests), like every address of the bundle.
    if (!feed.isValid() || !HTTPCalls::isSafeForCredentials(feed) || m_config.keyring.isEmpty() ||
        m_config.fingerprint.isEmpty())
        feedRefuse(QStringLiteral("this copy has no update feed"));
    QUrl signatureURL = feed;
    // Only the path is extended: /linux/feed.json becomes /linux/feed.json.sig, and a query in the
    // address stays as it is.
    signatureURL.setPath(feed.path() + QStringLiteral(".sig"));
    auto getFeed = HTTPCalls::get(feed, {}, feedLimit, m_config.timeout);
    const QByteArray body = feedFetched(co_await std::move(getFeed), "feed");
    auto getSignature = HTTPCalls::get(signatureURL, {}, feedLimit, m_config.timeout);
    const QByteArray signature = feedFetched(co_await std::move(getSignature), "signature");

    // gpgv gets an empty private home: only the bundle's keyring counts.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/doduvadiv-update-XXXXXX"));
    // The folder and its files are removed when work goes out of scope, also when a refusal
    // throws.
    if (!work.isValid() || !QDir(work.path()).mkdir(QStringLiteral("home")) ||
        !feedWriteFile(work.filePath(QStringLiteral("feed")), body) ||
        !feedWriteFile(work.filePath(QStringLiteral("feed.sig")), signature))
        feedRefuse(QStringLiteral("the update couldn't be checked here"));
    QFile::setPermissions(work.filePath(QStringLiteral("home")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Given explicit folders, findExecutable looks only there and not in PATH.
    const QString gpgv = m_config.gpgv.isEmpty()
                             ? QStandardPaths::findExecutable(QStringLiteral("gpgv"),
                                                              {QStringLiteral("/usr/bin"), QStringLiteral("/bin")})
                             : m_config.gpgv;
    if (gpgv.isEmpty())
        feedRefuse(QStringLiteral("gpgv isn't installed, so the update's signature can't be checked"));
    QString status;
    try {
        const ProcessRunner runner(m_config.workFolder.isEmpty() ? work.path() : m_config.workFolder);
        // Status lines go to descriptor 1, standard output, to be read by validSignatureBy. After
        // "--" the signature comes first and the signed file second.
        auto verifying = runner.stream(gpgv,
                                       {QStringLiteral("--homedir"), work.filePath(QStringLiteral("home")),
                                        QStringLiteral("--status-fd"), QStringLiteral("1"), QStringLiteral("--keyring"),
                                        m_config.keyring, QStringLiteral("--"), work.filePath(QStringLiteral("feed.sig")),
                                        work.filePath(QStringLiteral("feed"))},
                                       {}, m_config.timeout, [](QString) {});
        status = co_await std::move(verifying);
    } catch (const CancelledError &) {
        // Cancelling passes through unchanged instead of being reported as a bad signature.
        throw;
    } catch (const std::exception &) {
        // A bad signature, a hanging or missing gpgv: never trusted.
        feedRefuse(QStringLiteral("the update's signature doesn't check out"));
    }
    // A successful run only says that some key in the keyring signed the feed; this ties it to the
    // pinned one.
    if (!validSignatureBy(status, m_config.fingerprint))
        feedRefuse(QStringLiteral("the update's signature doesn't check out"));

    // Parsed only now, from the same bytes that were written out for gpgv, so nothing unverified
    // is interpreted.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QString version = document.object().value(QStringLiteral("version")).toString();
    const std::optional<QList<int>> offered = versionParts(version);
    if (!document.isObject() || !offered)
        feedRefuse(QStringLiteral("the update feed isn't valid"));
    // A running version that can't be parsed skips the comparison, so whatever valid version the
    // feed names is offered. Running 2.4 with 2.4.0 on offer ends here as up to date.
    const std::optional<QList<int>> running = versionParts(m_config.version);
    if (running && !isNewer(*offered, *running))
        throw UpdateError(UpdateError::noUpdate, QStringLiteral("You're up to date."));
    QUrl notes(document.object().value(QStringLiteral("notes")).toString());
    // A missing or non-https link is dropped without refusing the update; the version is still
    // returned, with an empty address.
    if (notes.scheme() != QLatin1String("https"))
        notes = QUrl();
    co_return Found{version.trimmed(), notes};
}

} // namespace doduvadiv
