#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace doduvadiv {

// The interface-language override: the languages offered, the override
// stored under "appLanguage" (with the three keys that go with it), the
// language the running program uses, and the relaunch that makes a new
// choice take effect. Main thread.
class AppLanguage {
public:
    AppLanguage() = delete;

    // The interface languages offered, in the order the picker shows them.
    static const QStringList &codes();
    // The offered code `text` names exactly, or none (junk, empty, unknown).
    static std::optional<QString> code(const QString &text);

    // The override stored when this was first read (at start-up), fixed for
    // the life of the process; a stored text that is no offered code counts as none.
    static std::optional<QString> launchOverride();
    // The language the running program uses: the launch override, else the
    // system's first interface language; "en" when the system names none.
    static QString current();

    // Stores an override ("appLanguage", "AppleLanguages" and, for a right-to-left
    // language, "AppleTextDirection" and "NSForceRightToLeftWritingDirection"),
    // or, given none or a code that is not offered, removes all four keys.
    static void setOverride(const std::optional<QString> &code);
    static bool rightToLeft(const QString &code);

    // The language's name in that language, capitalised by its own rules
    // ("Deutsch", "Português (Brasil)"); the code itself when the locale data
    // has no name for it.
    static QString nativeName(const QString &code);

    // The translation catalogue of a language ("doduvadiv_<code>.qm") in the
    // first of `folders` that holds a loadable one; empty when none does.
    static QString catalogue(const QString &code, const QStringList &folders);
    // Where catalogues are looked for: the installed share folder beside the
    // program's prefix, and the program's resources.
    static QStringList catalogueFolders();
    // Applies the launch override to this process: the default locale, and the
    // catalogue when one exists. Returns the override (none: the system's language).
    static std::optional<QString> applyAtStart(const QStringList &folders = catalogueFolders());

    // Quits through the ordinary quit and, once the quit has saved what it
    // saves, starts the program again (the app root asks relaunchRequested()).
    static void relaunch();
    static bool relaunchRequested();
    // The arguments of the new instance: the hidden "--relaunched <pid>".
    static QStringList relaunchArguments(qint64 pid);
    // The pid after "--relaunched" when it names another live-looking process, else none.
    static std::optional<qint64> relaunchedFrom(const QStringList &arguments);
    // Waits until the process has exited (a zombie counts as exited), at most
    // `limit`; true when it has.
    static bool waitForExit(qint64 pid, std::chrono::milliseconds limit);
    static constexpr std::chrono::milliseconds previousInstanceWait{5000};

    // Ends the event loop for a relaunch; tests replace it.
    static std::function<void()> quit;

    // Tests only: forgets the launch override read so far and the relaunch request.
    static void resetForTests();
};

} // namespace doduvadiv
