/*
 * Lays out a home, two tool folders and a login shell script under one root, then points HOME,
 * PATH and SHELL at them. A test links fake programs into one of three places and sees which one
 * the locator finds. Holding the shell swaps in a script that polls for a gate file before it
 * answers, and releasing creates that file.
 */
#include "support/ToolSandbox.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace doduvadiv::test {

ToolSandbox::ToolSandbox(const QString &root, const QString &home)
    : home(home.isEmpty() ? root + QStringLiteral("/home") : home), pathFolder(root + QStringLiteral("/path-bin")),
      loginFolder(root + QStringLiteral("/login-bin")), shell(root + QStringLiteral("/login-shell")),
      shellGate(root + QStringLiteral("/login-shell-gate")) {
    // The bare name `home` is the parameter here and may be empty; the member holds the folder in
    // use.
    for (const QString &folder : {this->home, pathFolder, loginFolder})
        QDir().mkpath(folder);
    setShell(answeringShell());
    fake.set("HOME", this->home.toUtf8())
        .set("PATH", (pathFolder + QStringLiteral(":/usr/bin:/bin")).toUtf8())
        .set("SHELL", shell.toUtf8())
        .set("CLAUDE_CLI", QByteArray());
    qunsetenv("CLAUDE_CLI"); // put back by `fake`
    ToolLocator::forgetLoginShellPath();
}

ToolSandbox::~ToolSandbox() {
    // Drops the answer this sandbox's shell gave, so that a later lookup doesn't get a path from
    // here.
    ToolLocator::forgetLoginShellPath();
}

void ToolSandbox::setShell(const QByteArray &body) const {
    writeFile(shell, "#!/bin/sh\n" + body, true);
}

// The loop leaves the script's last argument in `last`: called with `-c 'echo hi'`, it runs `echo
// hi`. The greeting is printed first, so whoever reads the output has to find the answer after it.
QByteArray ToolSandbox::answeringShell() const {
    return "echo 'Welcome back'\n"
           "for last; do :; done\n"
           "PATH='" +
           loginFolder.toUtf8() + ":/usr/bin:/bin' exec /bin/sh -c \"$last\"\n";
}

void ToolSandbox::holdLoginShell() const {
    // A gate left by an earlier release would let the new script through at once.
    QFile::remove(shellGate);
    setShell("while [ ! -e '" + shellGate.toUtf8() + "' ]; do sleep 0.02; done\n" + answeringShell());
}

void ToolSandbox::releaseLoginShell() const { writeFile(shellGate, QByteArray(), false); }

QString ToolSandbox::fileAt(const QString &place, const QString &tool) const {
    if (place == QLatin1String("fixed"))
        return home + QStringLiteral("/.local/bin/") + tool;
    // Anything other than "fixed" and "path" lands in the login folder.
    return (place == QLatin1String("path") ? pathFolder : loginFolder) + QLatin1Char('/') + tool;
}

QString ToolSandbox::link(const QString &program, const QString &place, const QString &tool) const {
    const QString path = fileAt(place, tool);
    QDir().mkpath(QFileInfo(path).path());
    return QFile::link(fakeProgram(program), path) ? path : QString();
}

QString ToolSandbox::installedOutsideHome(const ToolLocator &locator) {
    // QDir::homePath() follows HOME, which is the sandbox's own home while one is alive.
    for (const QString &path : locator.fixed)
        if (!path.startsWith(QDir::homePath()) && ToolLocator::isExecutableFile(path))
            return path;
    return QString();
}

bool ToolSandbox::writeFile(const QString &path, const QByteArray &text, bool executable) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    // The mode is set outright, to 0700 for a script and 0600 otherwise, whatever the umask or an
    // earlier file left.
    QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        mode |= QFileDevice::ExeOwner;
    return file.setPermissions(mode);
}

} // namespace doduvadiv::test
