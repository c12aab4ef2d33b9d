#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;
struct MeetingDigest;
class MeetingCache;
struct WorkItem;
struct ArchiveItem;
struct Space;
struct UserProfile;
namespace MeetingSearch {
class Question;
}

// The read-only MCP server that other AI applications start as
// "doduvadiv --mcp": JSON-RPC 2.0 over standard input and output, one message
// per line. Every tool call reads the data afresh, so what the running
// application saved is seen next call; meetings are kept between calls only
// as far as their files have not changed (MeetingCache).
class DoduvadivMCP {
public:
    using MeetingsLoader = std::function<std::vector<MeetingRecord>()>;
    using TasksLoader = std::function<std::vector<WorkItem>()>;
    using DocumentsLoader = std::function<std::vector<ArchiveItem>()>;
    using SpacesLoader = std::function<std::vector<Space>()>;
    using ProfileLoader = std::function<UserProfile()>;

    // A bad argument or a missing item; the client sees "Error: " + description.
    class ToolError : public Error {
    public:
        using Error::Error;
    };

    static constexpr const char *protocolVersion = "2025-06-18";
    // Lines longer than this are answered with the parse error and skipped.
    static constexpr qsizetype maxLineBytes = 64 * 1024 * 1024;

    // The stores of a workspace's data folder, read only: nothing is
    // created or written there. Building the server reads no file.
    DoduvadivMCP(QString version, const QString &folder);
    DoduvadivMCP(QString version, MeetingsLoader meetings, TasksLoader tasks, DocumentsLoader documents,
                 SpacesLoader spaces, ProfileLoader profile);

    // Reads lines from `inFd` until end of input and writes each reply with a
    // line feed to `outFd`. Returns at end of input, or when the output is gone.
    void serve(int inFd = 0, int outFd = 1) const;

    // One incoming line (without its terminator) to the reply text, or
    // nothing when the message needs no reply. The line is read once, in
    // place; its memory is the largest cost of a big message.
    std::optional<QByteArray> handle(QByteArrayView line) const;

    // Runs one tool; throws ToolError.
    QString call(const QString &name, const QJsonObject &arguments) const;

    // The tool descriptors "tools/list" returns, built once.
    static const QJsonArray &tools();

    const QString &version() const { return m_version; }

    // Longest search_meetings query read; the rest of a longer one is
    // dropped (far beyond any question, and what the search costs grows with it).
    static constexpr qsizetype maxQueryCharacters = 10000;

private:
    // One tool: its descriptor and what runs it. Adding a tool is one entry
    // of the table in DoduvadivMCPTools.cpp.
    struct Tool;
    static const std::vector<Tool> &toolTable();
    static const Tool *findTool(QStringView name);

    // Every meeting, newest first: from the loader when one was given, else
    // from the meetings folder through the server's cache. `scoring`: the
    // files decoded now are scored against it in the same read.
    std::vector<std::shared_ptr<const MeetingDigest>>
    meetings(std::shared_ptr<const MeetingSearch::Question> scoring = {}) const;

    QString listMeetings(const QJsonObject &arguments) const;
    QString getMeeting(const QJsonObject &arguments) const;
    QString searchMeetings(const QJsonObject &arguments) const;
    QString listTasks(const QJsonObject &arguments) const;
    QString getGlossary(const QJsonObject &arguments) const;
    QString listDocuments(const QJsonObject &arguments) const;
    QString getDocument(const QJsonObject &arguments) const;
    QString listSpaces(const QJsonObject &arguments) const;

    QString m_version;
    MeetingsLoader m_meetings;
    std::shared_ptr<MeetingCache> m_cache;
    TasksLoader m_tasks;
    DocumentsLoader m_documents;
    SpacesLoader m_spaces;
    ProfileLoader m_profile;
};

struct DoduvadivMCP::Tool {
    struct Argument {
        const char *name;
        const char *type; // "string", "integer" or "boolean"
        const char *description;
    };
    const char *name;
    const char *description;
    std::vector<Argument> arguments;
    std::vector<const char *> required;
    QString (DoduvadivMCP::*handler)(const QJsonObject &arguments) const;
};

} // namespace doduvadiv
