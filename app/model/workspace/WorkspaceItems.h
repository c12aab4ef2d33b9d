#pragma once

#include "model/workspace/Workspace.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "records/ArchiveItem.h"
#include "records/MeetingRecord.h"
#include "records/Space.h"
#include "records/SpaceSuggester.h"
#include "records/WorkItem.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

namespace doduvadiv {

class AppSettings;
class CanvasChat;
class MainWindowPresenter;
class MemoryNotes;
class ProviderSettings;
class Runners;

// Operations on the workspace's spaces ("spaces.json"), tasks ("tasks.json")
// and artifacts ("archive.json") that Ask and the screens share: filing
// meetings in spaces and suggesting spaces, the tasks of a space in display
// order, generated documents and canvases. Each change saves the whole list;
// the lists' row signals come from WorkspaceData. Main thread.
class WorkspaceItems : public QObject {
    Q_OBJECT

public:
    static constexpr int titleFallbackCharacters = 60;
    static constexpr int relatedMeetings = 3;

    struct Neighbours {
        Workspace workspace;
        // The memory notes a document request draws on.
        MemoryNotes *notes;
        // The Ask conversation canvases are made from and linked to.
        CanvasChat *chat;
        // The artifacts section and the window's selected space.
        MainWindowPresenter *mainWindow;
    };

    explicit WorkspaceItems(Neighbours neighbours, QObject *parent = nullptr);

    // ---- tasks ----
    // The tasks of a space (all without one), in display order.
    std::vector<WorkItem> tasks(const std::optional<QString> &space) const;
    // Replaces the task with the same id in place; an unknown id adds nothing.
    void updateTask(const WorkItem &task);
    void setStatus(WorkItem::Status status, const QString &id);
    void deleteTask(const QString &id);
    // Appends a task to the stored list.
    void addTask(const WorkItem &task);

    // ---- spaces ----
    // The space with that id, or none.
    std::optional<Space> space(const std::optional<QString> &id) const;
    // The meetings the screens and Ask work from: every stored one, in order.
    MeetingSnapshotPtr visibleMeetings() const;
    // The meetings of a space, or all of them without one.
    std::vector<MeetingRecord> meetings(const std::optional<QString> &space) const;
    // Appends a new space to the list and saves it.
    void addSpace(const Space &space);
    // Replaces the space with the same id; an unknown one is not added.
    void updateSpace(const Space &space);
    // Removes the space; its meetings, tasks and artifacts stay, in no space.
    void deleteSpace(const QString &id);
    // A space for a meeting without one, unless the user dismissed it.
    std::optional<SpaceSuggester::Suggestion> spaceSuggestion(const MeetingRecord &meeting) const;
    // Files each meeting of the list in its suggested space, in order.
    void acceptAllSpaceSuggestions(const std::vector<MeetingRecord> &meetings);
    // Files the meeting and the tasks that came from it in the space (none: out of any).
    void move(const QString &meetingID, const std::optional<QString> &space);

    // ---- artifacts ----
    // Stores a generated text as a new artifact, first in the archive.
    ArchiveItem saveToArchive(const QString &markdown, ArchiveItem::Kind kind, const QString &request,
                              const QStringList &meetingIDs, const std::optional<QString> &space);
    // Writes a document or presentation about the meetings of a space (all
    // without one) and stores it; absent when nothing was made.
    QCoro::Task<std::optional<ArchiveItem>> generateDocument(QString request, ArchiveItem::Kind kind,
                                                            std::optional<QString> space);
    bool generating() const { return m_generating; }
    // Starts making a canvas from a chat line; returns at once.
    void makeCanvas(const QString &lineID);
    const QSet<QString> &makingCanvas() const { return m_makingCanvas; }
    // Records on a chat line the canvas made from it, and saves the chat.
    void linkCanvas(const QString &canvasID, const QString &lineID);
    // Stores the page a canvas view posted, cleaned, when it differs from the stored one.
    void saveCanvasState(const QString &id, const QString &html);
    void renameArchiveItem(const QString &id, const QString &title);
    void deleteArchiveItem(const QString &id);
    // Brings the artifacts section forward with that artifact selected.
    void openArchiveItem(const QString &id);
    const std::optional<QString> &archiveFocus() const { return m_archiveFocus; }
    void setArchiveFocus(std::optional<QString> id);
    // Replaces the whole archive and writes it.
    void saveArchive(std::vector<ArchiveItem> archive);

Q_SIGNALS:
    // After every saved change of the task list (the task reminders follow it).
    void tasksSaved();
    void generatingChanged();
    void makingCanvasChanged();
    void archiveFocusChanged();
    // A canvas request ended, with or without a canvas.
    void canvasEnded(const QString &lineID);

private:
    // Writes the tasks as they are and reschedules their reminders.
    void storeTasks();
    void storeArchive();
    QCoro::Task<> runCanvas(QString lineID, QString content, QString question);
    void setGenerating(bool on);
    void setMaking(const QString &lineID, bool on);

    Neighbours m_n;
    bool m_generating = false;
    QSet<QString> m_makingCanvas;
    std::optional<QString> m_archiveFocus;

    // What the filed meetings of each space share, for the suggestion chips
    // of many cards drawn at one list revision.
    struct SuggestionCache {
        quint64 revision = 0;
        std::vector<Space> spaces;
        std::vector<SpaceSuggester::Members> members;
        QHash<QString, std::optional<SpaceSuggester::Suggestion>> results; // by meeting id
        bool valid = false;
    };
    mutable SuggestionCache m_suggestions;
};

} // namespace doduvadiv
