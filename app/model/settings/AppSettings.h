#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace doduvadiv {

namespace TeamActivity {
struct NotifyPrefs;
}

// The user's settings as observable members over the user defaults
// (`Settings`). One table drives everything: the key, the kind of value, the
// registered default (never stored) or the value when missing, and the change
// signal. Members are read once when the object is built; after that they are
// the truth. Every assignment writes the key and emits `assigned` (the model
// runs the side effects from there), changed or not; the member's own signal
// fires only when the value really changed.
//
// Stored values are read by their content: the INI file hands everything back
// as text, so "true" is a flag and "60" an integer; a value of another kind
// reads as the member's empty value (or, for the members read as objects, the
// value when missing). Main thread only.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autoDetect READ autoDetect WRITE setAutoDetect NOTIFY autoDetectChanged)
    Q_PROPERTY(qint64 threshold READ threshold WRITE setThreshold NOTIFY thresholdChanged)
    Q_PROPERTY(double silenceMinutes READ silenceMinutes WRITE setSilenceMinutes NOTIFY silenceMinutesChanged)
    Q_PROPERTY(bool setupComplete READ setupComplete WRITE setSetupComplete NOTIFY setupCompleteChanged)
    Q_PROPERTY(bool answerMode READ answerMode WRITE setAnswerMode NOTIFY answerModeChanged)
    Q_PROPERTY(bool useMirn READ useMirn WRITE setUseMirn NOTIFY useMirnChanged)
    Q_PROPERTY(bool saveRecapsToMirn READ saveRecapsToMirn WRITE setSaveRecapsToMirn NOTIFY saveRecapsToMirnChanged)
    Q_PROPERTY(bool useClaudeConnectors READ useClaudeConnectors WRITE setUseClaudeConnectors NOTIFY
                   useClaudeConnectorsChanged)
    Q_PROPERTY(bool transcribeMic READ transcribeMic WRITE setTranscribeMic NOTIFY transcribeMicChanged)
    Q_PROPERTY(bool prepareInBackground READ prepareInBackground WRITE setPrepareInBackground NOTIFY
                   prepareInBackgroundChanged)
    Q_PROPERTY(bool briefMeBefore READ briefMeBefore WRITE setBriefMeBefore NOTIFY briefMeBeforeChanged)
    Q_PROPERTY(bool draftFollowUps READ draftFollowUps WRITE setDraftFollowUps NOTIFY draftFollowUpsChanged)
    Q_PROPERTY(bool remindTasks READ remindTasks WRITE setRemindTasks NOTIFY remindTasksChanged)
    Q_PROPERTY(bool aiFollowsAppLanguage READ aiFollowsAppLanguage WRITE setAIFollowsAppLanguage NOTIFY
                   aiFollowsAppLanguageChanged)
    Q_PROPERTY(QString meetingLanguage READ meetingLanguage WRITE setMeetingLanguage NOTIFY meetingLanguageChanged)
    Q_PROPERTY(bool researchTermsAhead READ researchTermsAhead WRITE setResearchTermsAhead NOTIFY
                   researchTermsAheadChanged)
    Q_PROPERTY(bool shareMeetingCounts READ shareMeetingCounts WRITE setShareMeetingCounts NOTIFY
                   shareMeetingCountsChanged)
    Q_PROPERTY(bool showingSignInSplash READ showingSignInSplash WRITE setShowingSignInSplash NOTIFY
                   showingSignInSplashChanged)
    Q_PROPERTY(bool investigateInBackground READ investigateInBackground WRITE setInvestigateInBackground NOTIFY
                   agentRevisionChanged)
    Q_PROPERTY(bool searchTheWeb READ searchTheWeb WRITE setSearchTheWeb NOTIFY agentRevisionChanged)
    Q_PROPERTY(bool learnDaily READ learnDaily WRITE setLearnDaily NOTIFY agentRevisionChanged)
    Q_PROPERTY(bool iCloudSync READ iCloudSync WRITE setICloudSync NOTIFY agentRevisionChanged)
    Q_PROPERTY(qint64 agentRevision READ agentRevision NOTIFY agentRevisionChanged)
    Q_PROPERTY(qint64 firstRunRevision READ firstRunRevision NOTIFY firstRunRevisionChanged)
    Q_PROPERTY(qint64 workspaceRevision READ workspaceRevision NOTIFY workspaceRevisionChanged)

public:
    enum class Kind { Flag, Integer, Real, Text, FlagMap, TextSet, Date, JSONData };
    using Signal = void (AppSettings::*)();

    // One mirrored setting.
    struct Row {
        QString member;
        QString key;
        Kind kind;
        QVariant fallback;        // the registered default, or the value when missing
        bool registered = false;  // fallback is registered in the user defaults
        Signal changed = nullptr;
    };
    static const std::vector<Row> &table();
    // The registered defaults, all of them (registration never stores).
    static QVariantMap registeredDefaults();

    // Registers the defaults and reads every setting.
    explicit AppSettings(QObject *parent = nullptr);

    bool autoDetect() const { return flag(QStringLiteral("autoDetect")); }
    qint64 threshold() const { return m_values.value(QStringLiteral("threshold")).toLongLong(); }
    double silenceMinutes() const { return m_values.value(QStringLiteral("silenceMinutes")).toDouble(); }
    bool setupComplete() const { return flag(QStringLiteral("setupComplete")); }
    bool answerMode() const { return flag(QStringLiteral("answerMode")); }
    bool useMirn() const { return flag(QStringLiteral("useMirn")); }
    bool saveRecapsToMirn() const { return flag(QStringLiteral("saveRecapsToMirn")); }
    bool useClaudeConnectors() const { return flag(QStringLiteral("useClaudeConnectors")); }
    bool transcribeMic() const { return flag(QStringLiteral("transcribeMic")); }
    bool prepareInBackground() const { return flag(QStringLiteral("prepareInBackground")); }
    bool briefMeBefore() const { return flag(QStringLiteral("briefMeBefore")); }
    bool draftFollowUps() const { return flag(QStringLiteral("draftFollowUps")); }
    bool remindTasks() const { return flag(QStringLiteral("remindTasks")); }
    bool aiFollowsAppLanguage() const { return flag(QStringLiteral("aiFollowsAppLanguage")); }
    QString meetingLanguage() const { return m_values.value(QStringLiteral("meetingLanguage")).toString(); }
    QString sourcesTab() const { return m_values.value(QStringLiteral("sourcesTab")).toString(); }
    // The Prep page's practice mode as its raw value ("mixed", "choice", "explain").
    QString quizMode() const { return m_values.value(QStringLiteral("quizMode")).toString(); }
    // The recipes page's tab and category as raw values; the page reads what it knows.
    QString recipesTab() const { return m_values.value(QStringLiteral("recipesTab")).toString(); }
    QString recipesCategory() const { return m_values.value(QStringLiteral("recipesCategory")).toString(); }
    QHash<QString, bool> calendarKinds() const { return flagMap(QStringLiteral("calendarKinds")); }
    bool researchTermsAhead() const { return flag(QStringLiteral("researchTermsAhead")); }
    bool shareMeetingCounts() const { return flag(QStringLiteral("shareMeetingCounts")); }
    TeamActivity::NotifyPrefs notifyPrefs() const;
    QHash<QString, bool> presentingOverrides() const { return flagMap(QStringLiteral("presentingOverrides")); }
    QSet<QString> hiddenDeadlines() const;
    std::optional<QDateTime> lastIndexRun() const;
    bool showingSignInSplash() const { return flag(QStringLiteral("showingSignInSplash")); }

    void setAutoDetect(bool v) { assign(QStringLiteral("autoDetect"), v); }
    void setThreshold(qint64 v) { assign(QStringLiteral("threshold"), v); }
    void setSilenceMinutes(double v) { assign(QStringLiteral("silenceMinutes"), v); }
    void setSetupComplete(bool v) { assign(QStringLiteral("setupComplete"), v); }
    void setAnswerMode(bool v) { assign(QStringLiteral("answerMode"), v); }
    void setUseMirn(bool v) { assign(QStringLiteral("useMirn"), v); }
    void setSaveRecapsToMirn(bool v) { assign(QStringLiteral("saveRecapsToMirn"), v); }
    void setUseClaudeConnectors(bool v) { assign(QStringLiteral("useClaudeConnectors"), v); }
    void setTranscribeMic(bool v) { assign(QStringLiteral("transcribeMic"), v); }
    void setPrepareInBackground(bool v) { assign(QStringLiteral("prepareInBackground"), v); }
    void setBriefMeBefore(bool v) { assign(QStringLiteral("briefMeBefore"), v); }
    void setDraftFollowUps(bool v) { assign(QStringLiteral("draftFollowUps"), v); }
    void setRemindTasks(bool v) { assign(QStringLiteral("remindTasks"), v); }
    void setAIFollowsAppLanguage(bool v) { assign(QStringLiteral("aiFollowsAppLanguage"), v); }
    void setMeetingLanguage(const QString &v) { assign(QStringLiteral("meetingLanguage"), v); }
    // The MCP servers screen's tab by its raw value; any text is kept, the screen reads what it knows.
    void setSourcesTab(const QString &v) { assign(QStringLiteral("sourcesTab"), v); }
    void setQuizMode(const QString &v) { assign(QStringLiteral("quizMode"), v); }
    void setRecipesTab(const QString &v) { assign(QStringLiteral("recipesTab"), v); }
    void setRecipesCategory(const QString &v) { assign(QStringLiteral("recipesCategory"), v); }
    void setCalendarKinds(const QHash<QString, bool> &v) { assign(QStringLiteral("calendarKinds"), toMap(v)); }
    void setResearchTermsAhead(bool v) { assign(QStringLiteral("researchTermsAhead"), v); }
    void setShareMeetingCounts(bool v) { assign(QStringLiteral("shareMeetingCounts"), v); }
    void setNotifyPrefs(const TeamActivity::NotifyPrefs &v);
    void setPresentingOverrides(const QHash<QString, bool> &v) {
        assign(QStringLiteral("presentingOverrides"), toMap(v));
    }
    void setHiddenDeadlines(const QSet<QString> &v);
    void setLastIndexRun(const std::optional<QDateTime> &v);
    void setShowingSignInSplash(bool v) { assign(QStringLiteral("showingSignInSplash"), v); }

    // Stores whether the user presents at the calendar event.
    void setPresenting(const QString &eventID, bool presenting);
    void hideDeadline(const QString &id);

    // Settings read from the user defaults on every access, observed through
    // `agentRevision` (each assignment adds one).
    bool investigateInBackground() const;
    bool searchTheWeb() const;
    bool learnDaily() const;
    bool iCloudSync() const;
    void setInvestigateInBackground(bool v);
    void setSearchTheWeb(bool v);
    void setLearnDaily(bool v);
    void setICloudSync(bool v);
    qint64 agentRevision() const { return m_agentRevision; }

    // Getting-started steps: "firstRun.<step>", set once.
    bool firstRunDone(const QString &step) const;
    void markFirstRun(const QString &step);
    qint64 firstRunRevision() const { return m_firstRunRevision; }
    // Makes observers of the getting-started progress read it again (what it
    // reads is not all observable: the calendar's access, for one).
    void bumpFirstRunRevision();
    // The getting-started checklist hidden on every page ("gettingStartedHidden").
    bool gettingStartedHidden() const;
    void setGettingStartedHidden(bool v);
    // The one-time decision about the sample meeting was taken ("sampleMeetingSeeded").
    bool sampleMeetingSeeded() const;
    void setSampleMeetingSeeded();

    // Workspace names changed (renamed, named after the account).
    void bumpWorkspaceRevision();
    qint64 workspaceRevision() const { return m_workspaceRevision; }

    // Meetings whose space suggestion the user dismissed ("dismissedSpaceSuggestions";
    // texts that are no UUID were skipped when read).
    QSet<QString> dismissedSpaceSuggestions() const { return m_dismissedSpaceSuggestions; }
    void dismissSpaceSuggestion(const QString &meetingID);

    // Window and panel state the widgets keep across runs: read from the user
    // defaults on every access and observed by nobody; static, so a widget
    // reaches them without the model.
    static inline const QString panelMinimizedKey = QStringLiteral("panelMinimized");
    static inline const QString pillStyleKey = QStringLiteral("pillStyle");
    static inline const QString panelShowsKey = QStringLiteral("panelShows");
    static inline const QString translateLanguageKey = QStringLiteral("translateLanguage");
    static inline const QString translateConsentKey = QStringLiteral("translateConsent");
    static inline const QString settingsTabKey = QStringLiteral("settingsTab");
    static bool panelMinimized();
    static void setPanelMinimized(bool v);
    static QString pillStyle(); // the raw value; empty when none
    static void setPillStyle(const QString &v);
    static QString panelShows(); // the raw value; empty when none
    static void setPanelShows(const QString &v);
    static std::optional<QString> translateLanguage();
    static void setTranslateLanguage(const QString &v);
    static bool translateConsent();
    static void setTranslateConsent(bool v);
    // The settings screen's tab as its raw value; empty when none.
    static QString settingsTab();
    static void setSettingsTab(const QString &v);
    // A window's saved geometry under "NSWindow Frame <name>" (the "NS" prefix
    // keeps it machine-level in the workspace snapshots); empty when none.
    static QString windowFrameKey(const QString &name);
    static QByteArray windowFrame(const QString &name);
    static void setWindowFrame(const QString &name, const QByteArray &geometry);

    // A setting by member name, as stored in the object (tests, generic screens).
    QVariant value(const QString &member) const { return m_values.value(member); }
    // Assigns by member name, running the hook like the typed setters.
    void assign(const QString &member, const QVariant &value);

    // Typed reads of a stored user default, by content. Absent for a value
    // of another kind.
    static std::optional<bool> flagOf(const QVariant &v);
    static std::optional<qint64> integerOf(const QVariant &v);
    static std::optional<double> realOf(const QVariant &v);
    // Meeting identifiers from a stored list: UUID texts only, upper-cased.
    static QSet<QString> uuidSet(const QVariant &v);
    static QStringList textList(const QVariant &v);

Q_SIGNALS:
    void autoDetectChanged();
    void thresholdChanged();
    void silenceMinutesChanged();
    void setupCompleteChanged();
    void answerModeChanged();
    void useMirnChanged();
    void saveRecapsToMirnChanged();
    void useClaudeConnectorsChanged();
    void transcribeMicChanged();
    void prepareInBackgroundChanged();
    void briefMeBeforeChanged();
    void draftFollowUpsChanged();
    void remindTasksChanged();
    void aiFollowsAppLanguageChanged();
    void meetingLanguageChanged();
    void sourcesTabChanged();
    void quizModeChanged();
    void recipesTabChanged();
    void recipesCategoryChanged();
    void calendarKindsChanged();
    void researchTermsAheadChanged();
    void shareMeetingCountsChanged();
    void notifyPrefsChanged();
    void presentingOverridesChanged();
    void hiddenDeadlinesChanged();
    void lastIndexRunChanged();
    void showingSignInSplashChanged();
    void agentRevisionChanged();
    void firstRunRevisionChanged();
    void gettingStartedHiddenChanged();
    void workspaceRevisionChanged();
    void dismissedSpaceSuggestionsChanged();
    // After every assignment of a mirrored setting (changed or not), once its
    // key is written: the model runs the setting's side effect from here.
    void assigned(const QString &member);
    // "iCloudSync" was assigned (its side effect belongs to sync).
    void iCloudSyncAssigned(bool on);

private:
    bool flag(const QString &member) const { return m_values.value(member).toBool(); }
    QHash<QString, bool> flagMap(const QString &member) const;
    static QVariantMap toMap(const QHash<QString, bool> &v);
    static const Row &row(const QString &member);
    static QVariant read(const Row &row);
    static QVariant normalized(const Row &row, const QVariant &value);
    static void write(const Row &row, const QVariant &value);
    static bool objectFlag(const QString &key);
    void bumpAgentRevision();

    QHash<QString, QVariant> m_values; // by member name
    qint64 m_agentRevision = 0;
    qint64 m_firstRunRevision = 0;
    qint64 m_workspaceRevision = 0;
    QSet<QString> m_dismissedSpaceSuggestions;
};

} // namespace doduvadiv
