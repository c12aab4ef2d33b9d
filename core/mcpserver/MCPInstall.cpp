#include "mcpserver/MCPInstall.h"

#include "base/Error.h"
#include "base/JSON.h"
#include "base/MCPConfigPaths.h"
#include "base/RegularFile.h"
#include "net/ProcessRunner.h"
#include "net/ToolLocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace doduvadiv::MCPInstall {

namespace {

constexpr int kCommandTimeoutSeconds = 30;

// Far above any real configuration; a bigger file is not one we read.
constexpr qint64 kMaxConfigBytes = 16 * 1024 * 1024;

// The file a configuration path stands for: a symbolic link is written
// through to its target, so the other application keeps its link.
QString resolvedConfig(const QString &path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        throw Error(QStringLiteral("it links to ") + info.symLinkTarget() + QStringLiteral(", which does not exist"));
    return target;
}

// A configuration file's bytes, or absent when there is no file. Only a
// regular file is read, opened without blocking: a pipe or a device in its
// place is an error, never a wait.
std::optional<QByteArray> readConfigBytes(const QString &path) {
    RegularFileRead read = readRegularFile(path, kMaxConfigBytes);
    switch (read.status) {
    case RegularFileRead::Status::Missing:
        return std::nullopt;
    case RegularFileRead::Status::Ok:
        return std::move(read.bytes);
    case RegularFileRead::Status::Unreadable:
        break;
    }
    // Say what stands in the file's place in the user's words; the reader's
    // own reason (the system's) for anything else.
    const QFileInfo info(path);
    if (info.isDir())
        throw Error(QStringLiteral("it is a folder"));
    if (info.exists() && !info.isFile())
        throw Error(QStringLiteral("it is not a regular file"));
    if (info.isFile() && info.size() > kMaxConfigBytes)
        throw Error(QStringLiteral("it is too large"));
    throw Error(read.error);
}

// Reads a configuration file's top-level object. Only a file that does not
// exist counts as empty: anything else that stops us reading it is an error,
// so a file we could not see is never replaced.
std::optional<QJsonObject> readConfig(const QString &path, QByteArray *bytes) {
    std::optional<QByteArray> read = readConfigBytes(path);
    if (!read)
        return std::nullopt;
    *bytes = std::move(*read);
    if (bytes->isEmpty())
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("The file isn't valid JSON (%1 at byte %2).")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    if (!document.isObject())
        throw Error(QStringLiteral("The file isn't in the correct format (its top level is not a JSON object)."));
    return document.object();
}

// The backup holds what the original holds (often a token), so it gets the
// original's mode, and owner-only when that cannot be read. The mode is set
// before any byte is written.
void writeBackup(const QString &original, const QByteArray &bytes) {
    QFileDevice::Permissions mode = QFile::permissions(original);
    if (mode == QFileDevice::Permissions())
        mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    QSaveFile file(original + QLatin1Char('.') + backupExtension);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(mode))
        return;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace

QString id(App app) {
    switch (app) {
    case App::ClaudeDesktop:
        return QStringLiteral("Claude Desktop");
    case App::ClaudeCode:
        return QStringLiteral("Claude Code");
    case App::Cursor:
        return QStringLiteral("Cursor");
    }
    return {};
}

std::optional<App> appFromRawValue(const QString &raw) {
    for (App app : allCases) {
        if (id(app) == raw)
            return app;
    }
    return std::nullopt;
}

std::optional<QString> configFile(App app) {
    switch (app) {
    case App::ClaudeDesktop:
        return MCPConfigPaths::claudeDesktop();
    case App::ClaudeCode:
        return std::nullopt;
    case App::Cursor:
        return MCPConfigPaths::cursor();
    }
    return std::nullopt;
}

QJsonObject entry(const QString &command) {
    return QJsonObject{{QStringLiteral("command"), command}, {QStringLiteral("args"), QJsonArray{QStringLiteral("--mcp")}}};
}

QString snippet(const QString &command) {
    const QJsonObject servers{{serverName, entry(command)}};
    QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("mcpServers"), servers}}).toJson(QJsonDocument::Indented);
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

bool isAdded(App app) {
    const auto path = configFile(app);
    if (!path)
        return false;
    try {
        QByteArray bytes;
        const std::optional<QJsonObject> top = readConfig(resolvedConfig(*path), &bytes);
        const QJsonValue servers = top ? top->value(QStringLiteral("mcpServers")) : QJsonValue();
        return servers.isObject() && servers.toObject().contains(serverName);
    } catch (const Error &) {
        return false;
    }
}

void add(const QString &command, const QString &configPath) {
    const QString path = resolvedConfig(configPath);
    QByteArray bytes;
    QJsonObject top;
    if (auto existing = readConfig(path, &bytes)) {
        top = *existing;
        // Keep the user's file as it was; a failed backup does not stop the merge.
        writeBackup(path, bytes);
    }
    const QJsonValue serversValue = top.value(QStringLiteral("mcpServers"));
    QJsonObject servers = serversValue.isObject() ? serversValue.toObject() : QJsonObject();
    servers.insert(serverName, entry(command));
    top.insert(QStringLiteral("mcpServers"), servers);

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Couldn't create the folder ") + folder + QLatin1Char('.'));
    if (auto problem = JSON::writeFile(path, QJsonDocument(top), JSON::Format::Pretty))
        throw Error(*problem);
}

QCoro::Task<std::optional<QString>> add(App app, QString command, ProcessRunner runner) {
    if (auto path = configFile(app)) {
        try {
            add(command, *path);
        } catch (const Error &e) {
            co_return QStringLiteral("Couldn't update ") + QFileInfo(*path).fileName() + QStringLiteral(": ") + e.description();
        }
        co_return std::nullopt;
    }
    // Looked for now, the login shell's PATH included: the app may have
    // started before the tool was installed.
    const ToolLocator claude = ToolLocator::claude();
    auto locating = claude.locate();
    const std::optional<QString> found = co_await std::move(locating);
    if (!found)
        co_return QStringLiteral("Couldn't add it to Claude Code: ") + claude.notFoundText();
    const QString executable = *found;
    const QStringList removeArguments{QStringLiteral("mcp"), QStringLiteral("remove"), QStringLiteral("--scope"),
                                      QStringLiteral("user"), serverName};
    const QStringList addArguments{QStringLiteral("mcp"), QStringLiteral("add"), QStringLiteral("--scope"),
                                   QStringLiteral("user"), serverName, QStringLiteral("--"), command,
                                   QStringLiteral("--mcp")};
    // Remove an earlier registration first so a repeated install replaces it;
    // this fails when there is nothing to remove, which is fine.
    // Each task is built in its own statement: GCC 12 mishandles temporaries
    // that live across a co_await.
    try {
        auto removal = runner.run(executable, removeArguments, {}, kCommandTimeoutSeconds);
        co_await std::move(removal);
    } catch (const std::exception &) {
    }
    std::optional<QString> problem;
    try {
        auto addition = runner.run(executable, addArguments, {}, kCommandTimeoutSeconds);
        co_await std::move(addition);
    } catch (const Error &e) {
        problem = QStringLiteral("Couldn't add it to Claude Code: ") + e.description();
    }
    co_return problem;
}

} // namespace doduvadiv::MCPInstall
