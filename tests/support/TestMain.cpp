#include "support/TestMain.h"

#include "BackendModule.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace doduvadiv::test {

namespace {

// Filled by static initialisers, so built on first use.
std::map<std::string, TestEntry> &registry() {
    static std::map<std::string, TestEntry> entries;
    return entries;
}

// Children a test starts of its own program (QCoreApplication::applicationFilePath)
// inherit the choice through the environment.
constexpr const char *chosenVariable = "DODUVADIV_TEST";

} // namespace

bool registerTest(const char *file, TestEntry entry) {
    registry()[QFileInfo(QString::fromLocal8Bit(file)).completeBaseName().toStdString()] = entry;
    return true;
}

} // namespace doduvadiv::test

int main(int argc, char **argv) {
    using namespace doduvadiv::test;
    const auto &entries = registry();
    std::vector<char *> args(argv, argv + argc);
    if (argc > 1 && entries.count(argv[1])) {
        qputenv(chosenVariable, argv[1]);
        args.erase(args.begin() + 1);
    }
    const std::string chosen = qgetenv(chosenVariable).toStdString();
    const auto found = entries.find(chosen);
    if (found == entries.end()) {
        std::fprintf(stderr, "usage: %s TEST [QtTest arguments]\ntests:", argv[0]);
        for (const auto &[name, entry] : entries)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The back ends the desktop program loads as modules come from the build's libexec.
    doduvadiv::BackendModule::setFolder(QStringLiteral(DODUVADIV_TEST_BIN_DIR "/../libexec/doduvadiv"));
    args.push_back(nullptr);
    return found->second(int(args.size()) - 1, args.data());
}
