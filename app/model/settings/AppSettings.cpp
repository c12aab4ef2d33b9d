/*
 * Keeps the settings in three ways. Mirrored settings are loaded from `Settings` into `m_values`
 * through `read` by the constructor, and from then on getters use that copy while setters go
 * through `assign`, which normalizes, stores and signals. The agent, first-run and getting-started
 * settings have no copy: each getter asks `Settings` again, and most setters signal through a
 * revision counter or a signal of their own. The panel and window state is plain static access
 * with no signal. A mirrored key written directly through `Settings` is not noticed by an existing
 * object.
 */
#include "model/settings/AppSettings.h"

#include "base/Settings.h"
#include "team/TeamActivity.h"

#include <QJsonDocument>
#include <QUuid>
#include <algorithm>

namespace doduvadiv {

namespace {
using K = AppSettings::Kind;
// The agent getters and setters below pick their key by position, 0 to 3, so reordering this list
// would silently swap settings.
const QString agentKeys[] = {QStringLiteral("investigateInBackground"), QStringLiteral("searchTheWeb"),
                             QStringLiteral("learnDaily"), QStringLiteral("iCloudSync")};
} // namespace

// Built on the first call and kept until the program ends, so the `Row` references handed out by
// `row` stay valid.
const std::vector<AppSettings::Row> &AppSettings::table() {
    using S = AppSettings;
    // Each fallback has the type `normalized` produces for its kind (`qint64(60)`, `2.0`), so
    // comparing it with an assigned value is like with like. The `registered` flag does two jobs:
    // it puts the fallback among the registered defaults and makes a wrong-kind flag or number
    // read as false or zero. A fallback is in the member's sense, so the negated splash row has to
    // stay unregistered: true under its key would mean skipped.
    static const std::vector<Row> rows = {
        {QStringLiteral("autoDetect"), QStringLiteral("autoDetect"), K::Flag, true, true, &S::autoDetectChanged},
        {QStringLiteral("threshold"), QStringLiteral("threshold"), K::Integer, qint64(60), true, &S::thresholdChanged},
        {QStringLiteral("silenceMinutes"), QStringLiteral("silenceMinutes"), K::Real, 2.0, true,
         &S::silenceMinutesChanged},
        {QStringLiteral("setupComplete"), QStringLiteral("setupComplete"), K::Flag, false, true,
         &S::setupCompleteChanged},
        {QStringLiteral("answerMode"), QStringLiteral("answerMode"), K::Flag, true, true, &S::answerModeChanged},
        {QStringLiteral("useMirn"), QStringLiteral("useMirn"), K::Flag, true, true, &S::useMirnChanged},
        {QStringLiteral("saveRecapsToMirn"), QStringLiteral("saveRecapsToMirn"), K::Flag, true, true,
         &S::saveRecapsToMirnChanged},
        {QStringLiteral("useClaudeConnectors"), QStringLiteral("useClaudeConnectors"), K::Flag, true, true,
         &S::useClaudeConnectorsChanged},
        {QStringLiteral("transcribeMic"), QStringLiteral("transcribeMic"), K::Flag, true, true,
         &S::transcribeMicChanged},
        {QStringLiteral("prepareInBackground"), QStringLiteral("prepareInBackground"), K::Flag, false, false,
         &S::prepareInBackgroundChanged},
        {QStringLiteral("briefMeBefore"), QStringLiteral("briefMeBefore"), K::Flag, true, true,
         &S::briefMeBeforeChanged},
        {QStringLiteral("draftFollowUps"), QStringLiteral("draftFollowUps"), K::Flag, true, true,
         &S::draftFollowUpsChanged},
        {QStringLiteral("remindTasks"), QStringLiteral("remindTasks"), K::Flag, true, true, &S::remindTasksChanged},
        {QStringLiteral("aiFollowsAppLanguage"), QStringLiteral("aiFollowsAppLanguage"), K::Flag, true, true,
         &S::aiFollowsAppLanguageChanged},
        {QStringLiteral("meetingLanguage"), QStringLiteral("meetingLanguage"), K::Text, QStringLiteral("en-US"), true,
         &S::meetingLanguageChanged},
        {QStringLiteral("sourcesTab"), QStringLiteral("sourcesTab"), K::Text, QStringLiteral("connected"), false,
         &S::sourcesTabChanged},
        {QStringLiteral("quizMode"), QStringLiteral("quizMode"), K::Text, QStringLiteral("mixed"), false,
         &S::quizModeChanged},
        {QStringLiteral("recipesTab"), QStringLiteral("recipesTab"), K::Text, QStringLiteral("discover"), false,
         &S::recipesTabChanged},
        {QStringLiteral("recipesCategory"), QStringLiteral("recipesCategory"), K::Text, QString(), false,
         &S::recipesCategoryChanged},
        {QStringLiteral("calendarKinds"), QStringLiteral("calendarKinds"), K::FlagMap, QVariantMap(), false,
         &S::calendarKindsChanged},
        {QStringLiteral("researchTermsAhead"), QStringLiteral("researchTermsAhead"), K::Flag, true, false,
         &S::researchTermsAheadChanged},
        {QStringLiteral("shareMeetingCounts"), QStringLiteral("shareMeetingCounts"), K::Flag, true, false,
         &S::shareMeetingCountsChanged},
        {QStringLiteral("notifyPrefs"), QStringLiteral("teamNotifyPrefs"), K::JSONData,
         TeamActivity::NotifyPrefs().toJson().toVariantMap(), false, &S::notifyPrefsChanged},
        {QStringLiteral("presentingOverrides"), QStringLiteral("presentingOverrides"), K::FlagMap, QVariantMap(),
         false, &S::presentingOverridesChanged},
        {QStringLiteral("hiddenDeadlines"), QStringLiteral("hiddenDeadlines"), K::TextSet, QStringList(), false,
         &S::hiddenDeadlinesChanged},
        {QStringLiteral("lastIndexRun"), QStringLiteral("lastIndexRun"), K::Date, QVariant(), false,
         &S::lastIndexRunChanged},
        // Stored negated: the key says the splash was skipped.
        {QStringLiteral("showingSignInSplash"), QStringLiteral("signInSplashSkipped"), K::Flag, true, false,
         &S::showingSignInSplashChanged},
    };
    return rows;
}

// Indexed by stored key, not by member name, since the two can differ. The threshold row gives
// "threshold" with 60; the rows marked unregistered, such as "sourcesTab", are left out.
QVariantMap AppSettings::registeredDefaults() {
    QVariantMap defaults;
    for (const Row &r : table())
        if (r.registered)
            defaults.insert(r.key, r.fallback);
    return defaults;
}

// Fills `m_values` for every row without emitting any signal, so whoever needs the starting values
// has to ask the getters.
AppSettings::AppSettings(QObject *parent) : QObject(parent) {
    Settings::registerDefaults(registeredDefaults());
    for (const Row &r : table())
        m_values.insert(r.member, read(r));
    m_dismissedSpaceSuggestions = uuidSet(Settings::value(QStringLiteral("dismissedSpaceSuggestions")));
}

// ---- reads by content -------------------------------------------------------

std::optional<bool> AppSettings::flagOf(const QVariant &v) {
    // Numbers are not flags here: a stored integer 1 gives no value. Text must match exactly, so
    // "True" or " true" gives none either.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString text = v.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

// Fractions are cut toward zero, whether they come as a number or as text.
std::optional<qint64> AppSettings::integerOf(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return qint64(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const QString text = v.toString().trimmed();
        // Whole numbers are tried first, since going through a double would lose digits above
        // 2^53. "60" ends here; "2.5" fails here, parses as a double and gives 2.
        const qint64 i = text.toLongLong(&ok);
        if (ok)
            return i;
        const double d = text.toDouble(&ok);
        // Qt also parses "inf" and "nan" as doubles; these have no integer value and count as
        // unreadable.
        if (ok && qIsFinite(d))
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> AppSettings::realOf(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && qIsFinite(d))
            return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Never fails: a value of another kind gives an empty list, and items of a mixed list that are not
// text are dropped.
QStringList AppSettings::textList(const QVariant &v) {
    // INI gives a one-element list back as a plain text.
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty() ? QStringList() : QStringList{v.toString()};
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList texts;
        for (const QVariant &item : v.toList())
            if (item.typeId() == QMetaType::QString)
                texts.append(item.toString());
        return texts;
    }
    return {};
}

QSet<QString> AppSettings::uuidSet(const QVariant &v) {
    QSet<QString> ids;
    for (const QString &text : textList(v)) {
        const QUuid id = QUuid::fromString(text);
        // A text that does not parse gives the null id, so that check covers bad text as well as
        // the all-zero id. The length check admits just the hyphenated form without braces; the
        // braced form has 38 characters. Upper case matches what `dismissSpaceSuggestion` looks
        // up.
        if (!id.isNull() && text.size() == 36)
            ids.insert(id.toString(QUuid::WithoutBraces).toUpper());
    }
    return ids;
}

bool AppSettings::objectFlag(const QString &key) {
    return key == QLatin1String("investigateInBackground") || key == QLatin1String("learnDaily");
}

// Turns the stored value into the same form `normalized` gives an assigned one, so the first
// assignment after loading can tell whether anything changed.
QVariant AppSettings::read(const Row &r) {
    // A missing key gives the fallback as it stands, without the negation applied to the splash
    // flag below.
    if (!Settings::contains(r.key))
        return r.fallback;
    const QVariant stored = Settings::value(r.key);
    // Plain typed reads give the empty value for another kind; the members read
    // as objects fall back to their value when missing.
    const bool plainRead = r.registered && (r.kind == K::Flag || r.kind == K::Integer || r.kind == K::Real);
    switch (r.kind) {
    case K::Flag:
        // For the splash the stored flag is turned around: "true" under "signInSplashSkipped"
        // loads as false. `write` turns it back, and the two must change together.
        if (auto b = flagOf(stored)) {
            if (r.member == QLatin1String("showingSignInSplash"))
                return !*b;
            return *b;
        }
        // An unreadable value is not the same as a missing one. With "maybe" stored, `autoDetect`
        // reads false although its default is true, while the unregistered `researchTermsAhead`
        // reads its fallback, true.
        return plainRead ? QVariant(false) : r.fallback;
    case K::Integer:
        if (auto i = integerOf(stored))
            return *i;
        return plainRead ? QVariant(qint64(0)) : r.fallback;
    case K::Real:
        if (auto d = realOf(stored))
            return *d;
        return plainRead ? QVariant(0.0) : r.fallback;
    case K::Text:
        if (stored.typeId() == QMetaType::QString)
            return stored.toString();
        return r.fallback;
    case K::FlagMap: {
        if (stored.typeId() != QMetaType::QVariantMap)
            return r.fallback;
        QVariantMap flags;
        const QVariantMap map = stored.toMap();
        // All or nothing: a single entry that is no flag discards the whole map, so the result
        // never holds part of what was stored. Text flags become real booleans on the way.
        for (auto it = map.begin(); it != map.end(); ++it) {
            const auto b = flagOf(it.value());
            if (!b)
                return r.fallback; // not a dictionary of flags
            flags.insert(it.key(), *b);
        }
        return flags;
    }
    case K::TextSet:
        // Sorted and freed of repeats on loading too; otherwise assigning the same set later would
        // look like a change.
        return normalized(r, textList(stored));
    case K::Date:
        // Only a real date-time value counts; a date kept as plain text reads as missing.
        if (stored.typeId() == QMetaType::QDateTime && stored.toDateTime().isValid())
            return stored.toDateTime().toUTC();
        return r.fallback;
    case K::JSONData: {
        // The JSON may come back as bytes or as text, so both are accepted. Passing it through
        // `NotifyPrefs` and back gives the map the same shape as one set by `setNotifyPrefs`.
        const QByteArray data =
            stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
        if (auto prefs = TeamActivity::NotifyPrefs::fromData(data))
            return prefs->toJson().toVariantMap();
        return r.fallback;
    }
    }
    // Every kind returns inside the switch; this is for a value outside the enum.
    return r.fallback;
}

// ---- assignment -------------------------------------------------------------

const AppSettings::Row &AppSettings::row(const QString &member) {
    for (const Row &r : table())
        if (r.member == member)
            return r;
    // Ends the program, so a misspelt member name cannot go unnoticed. Callers of `assign` that
    // pass names from elsewhere must make sure they exist in the table.
    qFatal("AppSettings: no setting %s", qPrintable(member));
}

// Brings an assigned value to the one type its kind uses in `m_values`. It converts by Qt's rules,
// which are looser than those of `read`: the text "yes" becomes true here, while `flagOf` rejects
// it.
QVariant AppSettings::normalized(const Row &r, const QVariant &value) {
    switch (r.kind) {
    case K::Flag:
        return value.toBool();
    case K::Integer:
        return value.toLongLong();
    case K::Real:
        return value.toDouble();
    case K::Text:
        return value.toString();
    case K::TextSet: {
        // Sets compare by content: keep them sorted and without repeats.
        QStringList texts = value.toStringList();
        // `std::unique` only drops neighbours that are equal, so the sort has to come first: b, a,
        // b becomes a, b, b and then a, b.
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        return texts;
    }
    case K::Date:
        // An invalid date becomes the empty variant, the single form for "no date" that `write`
        // and `lastIndexRun` test for.
        return value.isValid() && value.toDateTime().isValid() ? QVariant(value.toDateTime().toUTC()) : QVariant();
    case K::FlagMap:
    case K::JSONData:
        // Only the outer map is converted; its entries keep their types, so callers should pass
        // real booleans for a flag map.
        return value.toMap();
    }
    return value;
}

// Expects a value that has been through `normalized`, and is the counterpart of `read` for each
// kind.
void AppSettings::write(const Row &r, const QVariant &value) {
    switch (r.kind) {
    case K::Flag:
        // Showing the splash (true) is stored as false under "signInSplashSkipped".
        Settings::setValue(r.key, r.member == QLatin1String("showingSignInSplash") ? !value.toBool() : value.toBool());
        return;
    case K::Date:
        if (value.isValid())
            Settings::setValue(r.key, value);
        else
            Settings::remove(r.key);
        return;
    case K::JSONData:
        // Stored as compact JSON bytes rather than as a map, the form `NotifyPrefs::fromData`
        // takes when read again.
        Settings::setValue(r.key, QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
        return;
    default:
        Settings::setValue(r.key, value);
        return;
    }
}

// The single path by which a mirrored setting changes after loading; the typed setters all end
// here.
void AppSettings::assign(const QString &member, const QVariant &value) {
    const Row &r = row(member);
    const QVariant v = normalized(r, value);
    // Compared before the insert below, which overwrites the old value.
    const bool changed = m_values.value(member) != v;
    m_values.insert(member, v);
    // Sent when the member is new but the key is not yet written. A slot on this signal should ask
    // the getter, since `Settings` still holds the earlier value.
    if (changed)
        Q_EMIT(this->*r.changed)();
    write(r, v);
    // Any assignment drops "meetingCountsSent", even one that repeats the current value. It
    // happens before `assigned`, so slots on that signal find the key already gone.
    if (member == QLatin1String("shareMeetingCounts"))
        Settings::remove(QStringLiteral("meetingCountsSent"));
    Q_EMIT assigned(member);
}

// ---- typed members ----------------------------------------------------------

QHash<QString, bool> AppSettings::flagMap(const QString &member) const {
    QHash<QString, bool> flags;
    const QVariantMap map = m_values.value(member).toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        flags.insert(it.key(), it.value().toBool());
    return flags;
}

// The map orders its entries by key, so equal hashes give equal maps whatever their internal
// order.
QVariantMap AppSettings::toMap(const QHash<QString, bool> &v) {
    QVariantMap map;
    for (auto it = v.begin(); it != v.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

TeamActivity::NotifyPrefs AppSettings::notifyPrefs() const {
    // The member is held as a map, so each call rebuilds the struct through JSON text. Keep the
    // result when several fields are needed.
    const QByteArray data =
        QJsonDocument(QJsonObject::fromVariantMap(m_values.value(QStringLiteral("notifyPrefs")).toMap())).toJson();
    return TeamActivity::NotifyPrefs::fromData(data).value_or(TeamActivity::NotifyPrefs());
}

void AppSettings::setNotifyPrefs(const TeamActivity::NotifyPrefs &v) {
    assign(QStringLiteral("notifyPrefs"), v.toJson().toVariantMap());
}

QSet<QString> AppSettings::hiddenDeadlines() const {
    const QStringList texts = m_values.value(QStringLiteral("hiddenDeadlines")).toStringList();
    return QSet<QString>(texts.begin(), texts.end());
}

void AppSettings::setHiddenDeadlines(const QSet<QString> &v) {
    // A set has no fixed order; `normalized` sorts the list before it is compared and stored.
    assign(QStringLiteral("hiddenDeadlines"), QStringList(v.begin(), v.end()));
}

std::optional<QDateTime> AppSettings::lastIndexRun() const {
    const QVariant v = m_values.value(QStringLiteral("lastIndexRun"));
    if (!v.isValid())
        return std::nullopt;
    return v.toDateTime();
}

void AppSettings::setLastIndexRun(const std::optional<QDateTime> &v) {
    assign(QStringLiteral("lastIndexRun"), v ? QVariant(*v) : QVariant());
}

// Rewrites the whole map with one entry replaced. False is stored as an entry of its own, which
// differs from having no entry for the event.
void AppSettings::setPresenting(const QString &eventID, bool presenting) {
    QHash<QString, bool> overrides = presentingOverrides();
    overrides.insert(eventID, presenting);
    setPresentingOverrides(overrides);
}

// Hiding an id twice leaves the set equal, so `hiddenDeadlinesChanged` stays quiet, though the key
// is written and `assigned` is emitted again.
void AppSettings::hideDeadline(const QString &id) {
    QSet<QString> hidden = hiddenDeadlines();
    hidden.insert(id);
    setHiddenDeadlines(hidden);
}

// ---- widget state -----------------------------------------------------------

bool AppSettings::panelMinimized() { return Settings::boolean(panelMinimizedKey); }
void AppSettings::setPanelMinimized(bool v) { Settings::setValue(panelMinimizedKey, v); }
QString AppSettings::pillStyle() { return Settings::value(pillStyleKey).toString(); }
void AppSettings::setPillStyle(const QString &v) { Settings::setValue(pillStyleKey, v); }
QString AppSettings::panelShows() { return Settings::value(panelShowsKey).toString(); }
void AppSettings::setPanelShows(const QString &v) { Settings::setValue(panelShowsKey, v); }
std::optional<QString> AppSettings::translateLanguage() { return Settings::optionalString(translateLanguageKey); }
void AppSettings::setTranslateLanguage(const QString &v) { Settings::setValue(translateLanguageKey, v); }
bool AppSettings::translateConsent() { return Settings::boolean(translateConsentKey); }
void AppSettings::setTranslateConsent(bool v) { Settings::setValue(translateConsentKey, v); }
QString AppSettings::settingsTab() { return Settings::value(settingsTabKey).toString(); }
void AppSettings::setSettingsTab(const QString &v) { Settings::setValue(settingsTabKey, v); }

QString AppSettings::windowFrameKey(const QString &name) { return QStringLiteral("NSWindow Frame ") + name; }
QByteArray AppSettings::windowFrame(const QString &name) {
    const QVariant saved = Settings::value(windowFrameKey(name));
    // The geometry is binary, so it is kept as Base64 text, which is plain ASCII and passes
    // through Latin-1 unchanged.
    return saved.isValid() ? QByteArray::fromBase64(saved.toString().toLatin1()) : QByteArray();
}
void AppSettings::setWindowFrame(const QString &name, const QByteArray &geometry) {
    Settings::setValue(windowFrameKey(name), QString::fromLatin1(geometry.toBase64()));
}

// ---- defaults-only settings -------------------------------------------------

bool AppSettings::investigateInBackground() const {
    // The fallback for these four settings sits in the getter, not in the table, and covers a
    // missing key as well as an unreadable value.
    return flagOf(Settings::value(agentKeys[0])).value_or(true);
}
bool AppSettings::searchTheWeb() const { return flagOf(Settings::value(agentKeys[1])).value_or(false); }
bool AppSettings::learnDaily() const { return flagOf(Settings::value(agentKeys[2])).value_or(true); }
bool AppSettings::iCloudSync() const { return flagOf(Settings::value(agentKeys[3])).value_or(false); }

// One signal serves all four agent settings, so a change to one makes bindings on each of them
// read again. Call it after the key is written, because the getters go to `Settings`.
void AppSettings::bumpAgentRevision() {
    ++m_agentRevision;
    Q_EMIT agentRevisionChanged();
}

void AppSettings::setInvestigateInBackground(bool v) {
    Settings::setValue(agentKeys[0], v);
    bumpAgentRevision();
}
void AppSettings::setSearchTheWeb(bool v) {
    Settings::setValue(agentKeys[1], v);
    bumpAgentRevision();
}
void AppSettings::setLearnDaily(bool v) {
    Settings::setValue(agentKeys[2], v);
    bumpAgentRevision();
}
void AppSettings::setICloudSync(bool v) {
    Settings::setValue(agentKeys[3], v);
    bumpAgentRevision();
    // Sent on every assignment, even of the same value, and after the key is written, so a slot
    // can also read it with `iCloudSync`.
    Q_EMIT iCloudSyncAssigned(v);
}

bool AppSettings::firstRunDone(const QString &step) const {
    return flagOf(Settings::value(QStringLiteral("firstRun.") + step)).value_or(false);
}

void AppSettings::markFirstRun(const QString &step) {
    // A step already done is neither written nor signalled again, so marking it repeatedly costs
    // observers nothing. Nothing here takes a mark back.
    if (firstRunDone(step))
        return;
    Settings::setValue(QStringLiteral("firstRun.") + step, true);
    bumpFirstRunRevision();
}

void AppSettings::bumpFirstRunRevision() {
    ++m_firstRunRevision;
    Q_EMIT firstRunRevisionChanged();
}

bool AppSettings::gettingStartedHidden() const {
    return flagOf(Settings::value(QStringLiteral("gettingStartedHidden"))).value_or(false);
}

void AppSettings::setGettingStartedHidden(bool v) {
    // Compares with the effective value: assigning false while the key is missing stores nothing
    // and stays silent.
    if (v == gettingStartedHidden())
        return;
    Settings::setValue(QStringLiteral("gettingStartedHidden"), v);
    Q_EMIT gettingStartedHiddenChanged();
}

bool AppSettings::sampleMeetingSeeded() const {
    return flagOf(Settings::value(QStringLiteral("sampleMeetingSeeded"))).value_or(false);
}

void AppSettings::setSampleMeetingSeeded() { Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true); }

// The counter is not stored and starts at 0 with each object; only the fact that it moved carries
// meaning.
void AppSettings::bumpWorkspaceRevision() {
    ++m_workspaceRevision;
    Q_EMIT workspaceRevisionChanged();
}

void AppSettings::dismissSpaceSuggestion(const QString &meetingID) {
    // Upper case, as in `uuidSet`, so an id given in lower case finds its entry loaded from the
    // store.
    const QString id = meetingID.toUpper();
    if (!m_dismissedSpaceSuggestions.contains(id)) {
        m_dismissedSpaceSuggestions.insert(id);
        Q_EMIT dismissedSpaceSuggestionsChanged();
    }
    // Writes the full set, also for an id already dismissed. Texts that `uuidSet` skipped on
    // loading disappear from the stored list with this write.
    Settings::setValue(QStringLiteral("dismissedSpaceSuggestions"),
                       QStringList(m_dismissedSpaceSuggestions.begin(), m_dismissedSpaceSuggestions.end()));
}

} // namespace doduvadiv
