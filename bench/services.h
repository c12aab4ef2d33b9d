#pragma once

#include <QByteArray>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace doduvadiv::bench {

// Runs this program again inside scripts/with-services with the calendar
// service on `fixture`, and ends with its exit status.
[[noreturn]] inline void rerunWithCalendar(int argc, char **argv, const QByteArray &fixture) {
    const QByteArray script = QByteArrayLiteral(DODUVADIV_SOURCE_DIR "/scripts/with-services");
    std::vector<char *> args{const_cast<char *>("bash"), const_cast<char *>(script.constData()),
                             const_cast<char *>("--calendar"), const_cast<char *>(fixture.constData())};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp("bash", args.data());
        _exit(70);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace doduvadiv::bench
