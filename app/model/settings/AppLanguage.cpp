/*
 * Keeps the user's choice of interface language in the settings and applies it when the program
 * starts. The stored choice is read once into a process-wide variable, so a new choice written
 * later leaves the running program as it is until a relaunch. Codes from outside pass through one
 * exact lookup in the offered list before they are stored or become part of a file name. For a
 * relaunch the old process sets a flag and quits; the new one gets the old pid as an argument and
 * can poll /proc until that process is gone.
 */
#include "model/settings/AppLanguage.h"

#include "model/settings/DerivedValues.h"

#include "base/Settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

namespace doduvadiv {

namespace {

const QString languageKey = QStringLiteral("appLanguage");
const QString languagesKey = QStringLiteral("AppleLanguages");
const QString directionKey = QStringLiteral("AppleTextDirection");
const QString forceDirectionKey = QStringLiteral("NSForceRightToLeftWritingDirection");
const QString relaunchedSwitch = QStringLiteral("--relaunched");

// The outer optional tells whether the settings have been read yet, the inner one whether they
// held an offered code. "Read, but no override" is therefore remembered too and doesn't cause
// another read.
std::optional<std::optional<QString>> g_launchOverride;
bool g_relaunchRequested = false;

// The name most of a language's locales give it: "English", not the
// "American English" of its default locale.
QString plainName(QLocale::Language language) {
    QHash<QString, int> counts;
    QString best;
    for (const QLocale &locale : QLocale::matchingLocales(language, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString name = locale.nativeLanguageName();
        if (name.isEmpty())
            continue;
        const int count = ++counts[name];
        // A later name must be strictly more frequent to win, so on a tie the earlier one stays.
        // With "American English" first and then "English" twice, the counts go 1, 1, 2 and only
        // the third locale changes the result.
        if (best.isEmpty() || count > counts.value(best))
            best = name;
    }
    return best;
}

bool processExited(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that is gone has no stat file, so a failed open counts as exited.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "<pid> (<name>) <state> …": the name may hold anything, the state follows its last ')'.
    const QByteArray line = stat.readLine(4096);
    const qsizetype close = line.lastIndexOf(')');
    // A line without the expected shape counts as still running, which leaves the decision to the
    // caller's time limit.
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state == 'Z' || state == 'X';
}

} // namespace

std::function<void()> AppLanguage::quit = [] { QCoreApplication::exit(0); };

const QStringList &AppLanguage::codes() {
    static const QStringList list{
        QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),      QStringLiteral("de"),
        QStringLiteral("it"), QStringLiteral("pt-BR"), QStringLiteral("nl"),   QStringLiteral("pl"),
        QStringLiteral("tr"), QStringLiteral("ru"), QStringLiteral("uk"),      QStringLiteral("ar"),
        QStringLiteral("hi"), QStringLiteral("ja"), QStringLiteral("ko"),      QStringLiteral("zh-Hans"),
        QStringLiteral("zh-Hant")};
    return list;
}

std::optional<QString> AppLanguage::code(const QString &text) {
    if (codes().contains(text))
        return text;
    return std::nullopt;
}

std::optional<QString> AppLanguage::launchOverride() {
    // Whichever call comes first fixes the value, so it has to happen before setOverride() stores
    // a new choice; otherwise the running program would report a language it wasn't started with.
    if (!g_launchOverride) {
        const std::optional<QString> stored = Settings::optionalString(languageKey);
        g_launchOverride = stored ? code(*stored) : std::nullopt;
    }
    return *g_launchOverride;
}

QString AppLanguage::current() {
    if (const std::optional<QString> chosen = launchOverride())
        return *chosen;
    return DerivedValues::appLanguage();
}

bool AppLanguage::rightToLeft(const QString &code) {
    const QLocale locale(code);
    // QLocale falls back to the C locale for a code it doesn't know, which is ruled out here.
    return locale.language() != QLocale::C && locale.textDirection() == Qt::RightToLeft;
}

void AppLanguage::setOverride(const std::optional<QString> &chosen) {
    const std::optional<QString> valid = chosen ? code(*chosen) : std::nullopt;
    if (!valid) {
        for (const QString &key : {languageKey, languagesKey, directionKey, forceDirectionKey})
            Settings::remove(key);
        return;
    }
    Settings::setValue(languageKey, *valid);
    Settings::setValue(languagesKey, QStringList{*valid});
    if (rightToLeft(*valid)) {
        Settings::setValue(directionKey, true);
        Settings::setValue(forceDirectionKey, true);
    } else {
        // Clears what an earlier right-to-left choice left behind: going from "ar" to "de" must
        // not keep the mirrored direction.
        Settings::remove(directionKey);
        Settings::remove(forceDirectionKey);
    }
}

QString AppLanguage::nativeName(const QString &code) {
    static QHash<QString, QString> cache;
    if (const auto it = cache.constFind(code); it != cache.constEnd())
        return *it;
    const QLocale locale(code);
    QString name;
    if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage) {
        const QStringList parts = QString(code).replace(u'_', u'-').split(u'-');
        if (parts.size() == 1) {
            name = plainName(locale.language());
        } else if (parts.at(1).size() == 4) {
            // A script ("zh-Hans"): the locale's own name already tells it.
            name = locale.nativeLanguageName();
        } else {
            // A territory code such as "BR" in "pt-BR": the plain language name gets the territory
            // in brackets, and the capital is set further down.
            name = plainName(locale.language());
            const QString territory = locale.nativeTerritoryName();
            if (!name.isEmpty() && !territory.isEmpty())
                name += QStringLiteral(" (") + territory + u')';
        }
    }
    if (name.isEmpty()) {
        name = code;
    } else {
        // A first character outside the basic plane takes two UTF-16 units, and cutting between
        // them would break it. Only this first part is put in upper case, by the language's own
        // rules, and the rest is appended unchanged.
        const int first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
        name = locale.toUpper(name.left(first)) + name.mid(first);
    }
    cache.insert(code, name);
    return name;
}

QString AppLanguage::catalogue(const QString &language, const QStringList &folders) {
    const std::optional<QString> valid = code(language);
    if (!valid)
        return {};
    for (const QString &folder : folders) {
        const QString path = folder + QStringLiteral("/doduvadiv_") + *valid + QStringLiteral(".qm");
        QTranslator probe;
        // Existence alone isn't enough: a damaged file in an earlier folder is passed over so that
        // a later folder can still supply the catalogue.
        if (QFile::exists(path) && probe.load(path))
            return path;
    }
    return {};
}

QStringList AppLanguage::catalogueFolders() {
    // The desktop program lies in <prefix>/libexec/doduvadiv.
    return {QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../share/doduvadiv/translations")),
            QStringLiteral(":/i18n")};
}

// Needs the application object to exist, since the translators are installed on it and owned by
// it. The override is returned even when no catalogue was found; the default locale is then set
// but no translator is installed.
std::optional<QString> AppLanguage::applyAtStart(const QStringList &folders) {
    const std::optional<QString> chosen = launchOverride();
    if (!chosen)
        return std::nullopt;
    const QLocale locale(*chosen);
    QLocale::setDefault(locale);
    const QString path = catalogue(*chosen, folders);
    if (!path.isEmpty()) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(path))
            QCoreApplication::installTranslator(translator);
        // Qt's own texts (standard buttons, file dialogs) in the same language, when installed.
        auto *qtTexts = new QTranslator(QCoreApplication::instance());
        if (qtTexts->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qtTexts);
    }
    return chosen;
}

void AppLanguage::relaunch() {
    // Set before quitting, so that code running during or after the quit already sees the request.
    g_relaunchRequested = true;
    quit();
}

bool AppLanguage::relaunchRequested() { return g_relaunchRequested; }

QStringList AppLanguage::relaunchArguments(qint64 pid) { return {relaunchedSwitch, QString::number(pid)}; }

std::optional<qint64> AppLanguage::relaunchedFrom(const QStringList &arguments) {
    const qsizetype at = arguments.indexOf(relaunchedSwitch);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    bool ok = false;
    const qint64 pid = arguments.at(at + 1).toLongLong(&ok);
    // Pid 1 and below can't be a previous instance, and waiting for our own pid could only end at
    // the time limit.
    if (!ok || pid <= 1 || pid == QCoreApplication::applicationPid())
        return std::nullopt;
    return pid;
}

bool AppLanguage::waitForExit(qint64 pid, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    // The process is checked before the deadline, so even a limit of zero gets one real check. The
    // sleep between checks means the wait can run about 50 ms over the limit.
    while (!processExited(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

void AppLanguage::resetForTests() {
    // The next launchOverride() reads the settings again. A replaced quit function is not put back
    // here.
    g_launchOverride.reset();
    g_relaunchRequested = false;
}

} // namespace doduvadiv
