#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <vector>

namespace doduvadiv {

// One program that currently runs audio in one direction, as the sound system
// names it. Any identity field may be empty.
struct AudioProcess {
    QString bundleID;        // application id (reverse-DNS, Flatpak id or macOS bundle id)
    QString binary;          // executable name
    QString applicationName; // name the program gives its audio client
    qint64 pid = 0;

    friend bool operator==(const AudioProcess &, const AudioProcess &) = default;
};

// What the call detector asks the sound system on every poll. Reads never
// report errors: a failed read gives an empty list. A read may take a while
// (a sound server that does not answer), so it is asynchronous: the work
// happens off the caller's thread and the list comes back on it.
class AudioProcessList {
public:
    enum class Direction { Input, Output };
    virtual ~AudioProcessList() = default;
    // Programs recording (Input) or playing (Output) right now, in the sound
    // system's order; several entries for one program are possible. The
    // object must outlive the returned task.
    virtual QCoro::Task<std::vector<AudioProcess>> running(Direction direction) = 0;

    // Change notices, so that a caller need not poll while nothing happens:
    // `changed` runs on the thread that set it whenever the running programs
    // may have changed, and whenever isWatching() changes. An empty function
    // ends the notices. A list that cannot tell keeps these defaults.
    virtual void watchChanges(std::function<void()> changed) { (void)changed; }
    // True while every change is told: reading again finds nothing new.
    virtual bool isWatching() const { return false; }
};

} // namespace doduvadiv
