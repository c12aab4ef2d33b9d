#pragma once

#include <QStringList>

namespace doduvadiv::app {

// The process entry: decides once, from the arguments, whether this process
// is the read-only MCP server or the desktop application. Two programs share
// it: "doduvadiv", which links no desktop libraries, serves MCP itself and
// hands every other use to the desktop program; and the desktop program.
class Launcher {
public:
    Launcher() = delete;

    // The entry of "doduvadiv": the MCP server in this process, else an exec
    // of the desktop program with the same arguments (same process, same pid).
    static int headlessMain(int argc, char **argv);
    // Where the desktop program lies for a "doduvadiv" at `selfPath`:
    // <its folder>/../libexec/doduvadiv/doduvadiv-app.
    static QString desktopProgram(const QString &selfPath);

    // Runs the chosen mode and returns the process's exit status. The desktop
    // application calls `beforeApplication` (if any) before its application
    // object exists; the MCP server never does.
    static int main(int argc, char **argv, void (*beforeApplication)() = nullptr);

    // True when any argument (program path included) is exactly "--mcp".
    static bool wantsMCP(const QStringList &arguments);

    // The version reported to MCP clients: the build's version, "1.0" when it has none.
    static QString mcpVersion();

    // Serves MCP on standard input and output until input ends.
    static int runMCP();

private:
    static int runApp(int argc, char **argv, void (*beforeApplication)());
};

} // namespace doduvadiv::app
