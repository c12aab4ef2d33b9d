#pragma once
// A home, a PATH and a login shell of a test's own, so a command-line tool is
// found only where the test puts it. The login shell is a script that greets
// (as profiles do) and runs the command it is given with `loginFolder` on its
// PATH. The login shell's PATH is read afresh in each sandbox.

#include "net/ToolLocator.h"
#include "support/FakeSetup.h"

#include <QByteArray>
#include <QString>

namespace doduvadiv::test {

class ToolSandbox {
  public:
    // Its folders under `root`; the home is `home`, or root/home when empty.
    explicit ToolSandbox(const QString &root, const QString &home = QString());
    ~ToolSandbox();
    ToolSandbox(const ToolSandbox &) = delete;
    ToolSandbox &operator=(const ToolSandbox &) = delete;

    FakeEnv fake; // HOME, PATH, SHELL and CLAUDE_CLI (unset), put back afterwards
    const QString home;
    const QString pathFolder;  // first on the PATH
    const QString loginFolder; // first on the login shell's PATH
    const QString shell;
    const QString shellGate; // the file the held login shell waits for

    // The login shell script's body, after its "#!/bin/sh" line.
    void setShell(const QByteArray &body) const;
    // The login shell answers only after releaseLoginShell(): what asks it
    // meanwhile shows whether it waits for the answer.
    void holdLoginShell() const;
    void releaseLoginShell() const;
    // Where a test puts a tool: "fixed" (~/.local/bin, a fixed place of every
    // tool), "path" or "login".
    QString fileAt(const QString &place, const QString &tool) const;
    // Links the fake program `program` there; the path, or empty on failure.
    QString link(const QString &program, const QString &place, const QString &tool) const;
    // The first of the locator's fixed places outside the home that holds a
    // tool (which would answer every case), or empty.
    static QString installedOutsideHome(const ToolLocator &locator);
    // Writes a file, its folder made first; whether it worked.
    static bool writeFile(const QString &path, const QByteArray &text, bool executable);

  private:
    // The body that greets and runs the command with `loginFolder` on its PATH.
    QByteArray answeringShell() const;
};

} // namespace doduvadiv::test
