// Stands in for the coding-assistant tool's MCP commands ("claude mcp add|remove …").
// Each run appends its arguments as one JSON line to $FAKE_CLAUDE_MCP_LOG.
// "remove" exits with $FAKE_CLAUDE_MCP_REMOVE_EXIT (default 1: nothing to
// remove); "add" exits with $FAKE_CLAUDE_MCP_ADD_EXIT (default 0) and, when
// failing, prints $FAKE_CLAUDE_MCP_MESSAGE.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (QFile log(qEnvironmentVariable("FAKE_CLAUDE_MCP_LOG")); !log.fileName().isEmpty() && log.open(QIODevice::Append)) {
        log.write(QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact) + '\n');
    }
    const QString command = args.value(1);
    if (args.value(0) != QLatin1String("mcp"))
        return 64;
    if (command == QLatin1String("remove"))
        return qEnvironmentVariableIsSet("FAKE_CLAUDE_MCP_REMOVE_EXIT") ? qEnvironmentVariableIntValue("FAKE_CLAUDE_MCP_REMOVE_EXIT") : 1;
    if (command == QLatin1String("add")) {
        const int status = qEnvironmentVariableIntValue("FAKE_CLAUDE_MCP_ADD_EXIT");
        if (status != 0) {
            std::fputs(qgetenv("FAKE_CLAUDE_MCP_MESSAGE").constData(), stderr);
            return status;
        }
        std::printf("Added stdio MCP server doduvadiv to user config\n");
        return 0;
    }
    return 64;
}
