#pragma once

#include <QStringList>

namespace doduvadiv::app {

// The process entry: decides once, from the arguments, whether this process
// is the read-only MCP server or the desktop application. "doduvadiv"
// (app/main.cpp) makes the same choice before loading any of it: it runs the
// MCP server from its module (runMCP) and hands every other use to the
// desktop program, which starts here.
class Launcher {
public:
    Launcher() = delete;

    // Runs the chosen mode and returns the process's exit status. The desktop
    // application calls `beforeApplication` (if any) before its application
    // object exists; the MCP server never does.
    static int main(int argc, char **argv, void (*beforeApplication)() = nullptr);

    // True when any argument (program path included) is exactly "--mcp".
    static bool wantsMCP(const QStringList &arguments);

    // The version reported to MCP clients: the build's version, "1.0" when it has none.
    static QString mcpVersion();

    // Serves MCP on standard input and output until input ends, then ends
    // the process (exit status 0) without taking the server apart; returns
    // only when there is no standard output to serve on.
    static int runMCP();

private:
    static int runApp(int argc, char **argv, void (*beforeApplication)());
};

} // namespace doduvadiv::app
