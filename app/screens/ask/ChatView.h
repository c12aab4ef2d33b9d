#pragma once

#include "model/ask/AskRules.h"
#include "screens/ask/ComposerCard.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMimeData;
class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class ChatLineModel;
class MainNavigation;
class RecentsModel;
struct MeetingRecord;
} // namespace doduvadiv

namespace doduvadiv::app {

class LazyRows;
class SpringFade;

// The main window's Ask section. While the conversation is empty: the start
// page (greeting, the large composer, recents or starter questions); then the
// conversation with the compact composer under it. "New chat" at the top, and
// files dropped anywhere on it are attached. The conversation is the model's;
// the screen keeps what is typed, the names it could not attach, and the
// recents' state. Main thread.
class ChatView : public QWidget, public ComposerCard::Screen {
    Q_OBJECT
public:
    using Recent = AskRules::Recent;
    enum class Face { Start, Conversation };
    // Chooses files to attach (tests stand in for the desktop's dialog).
    using FilePicker = std::function<QStringList(QWidget *parent)>;

    ChatView(AppModel &model, MainNavigation &nav, QWidget *parent = nullptr);
    ~ChatView() override;

    static void setFilePicker(FilePicker picker);
    // The short age shown at the end of a recent row ("now", "5m", "3h", "2d", "3w").
    static QString age(const QDateTime &date, const QDateTime &now);

    AppModel &model() const override { return *m_model; }
    Face face() const;

    // ---- operations ----
    void send(const QString &text);
    void startNewChat(const std::optional<QString> &scope);
    void newChat();
    void addFiles(const QStringList &paths);
    bool pasteFiles(const QMimeData *data) override;
    void pickFiles();
    void openRecent(const Recent &recent);

    // ---- state and derived values ----
    const QString &input() const override { return m_input; }
    void setInput(const QString &text);
    const QStringList &skipped() const override { return m_skipped; }
    bool dropTargeted() const { return m_dropTargeted; }
    bool showAllRecents() const { return m_showAllRecents; }
    void setShowAllRecents(bool on);
    const std::optional<QString> &hoveredRecent() const { return m_hoveredRecent; }
    void setHoveredRecent(const std::optional<QString> &id);
    const MeetingRecord *scopeMeeting() const override;
    bool canSend() const override;
    QString greetingText() const;
    std::vector<Recent> recentItems() const;
    QStringList starterQuestions() const;

    // ---- parts, for tests ----
    QToolButton *newChatButton() const { return m_newChat; }
    ComposerCard *composer(bool expanded) const { return expanded ? m_bigComposer : m_smallComposer; }
    QLabel *greetingLabel() const { return m_greeting; }
    QLabel *recentsTitle() const { return m_recentsTitle; }
    QToolButton *seeAllButton() const { return m_seeAll; }
    SpringFade *recentsFade() const { return m_recentsFade; }
    // The conversation's eased scroll to its end.
    QPropertyAnimation *scrollEase() const { return m_scrollEase; }
    // The recent or starter rows shown now.
    QList<QWidget *> recentRows() const { return m_recentRows; }
    LazyRows *conversation() const { return m_rows; }
    ChatLineModel *lines() const { return m_lines; }
    QLabel *disclaimer() const { return m_disclaimer; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A composer whose actions are this screen's.
    ComposerCard *composerCard(bool expanded, QWidget *parent);
    QWidget *buildStartPage();
    QWidget *buildConversation();
    void refreshFace();
    void refreshStart();
    void refreshRecents();
    void refreshComposers();
    void refreshConversation();
    // Keeps the end in view: eased for a new line or status, at once for a growing answer.
    void scrollToEnd(bool eased);
    void setDropTargeted(bool on);

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;

    QString m_input;
    bool m_dropTargeted = false;
    QStringList m_skipped;
    QStringList m_suggestions;
    bool m_showAllRecents = false;
    std::optional<QString> m_hoveredRecent;

    QToolButton *m_newChat = nullptr;
    QStackedWidget *m_faces = nullptr;
    QScrollArea *m_start = nullptr;
    QLabel *m_greeting = nullptr;
    ComposerCard *m_bigComposer = nullptr;
    QLabel *m_recentsTitle = nullptr;
    QToolButton *m_seeAll = nullptr;
    QWidget *m_recentsBox = nullptr;
    SpringFade *m_recentsFade = nullptr;
    QPropertyAnimation *m_scrollEase = nullptr;
    int m_lineCount = 0;
    QVBoxLayout *m_recentsLayout = nullptr;
    QList<QWidget *> m_recentRows;
    RecentsModel *m_recents = nullptr;
    ChatLineModel *m_lines = nullptr;
    LazyRows *m_rows = nullptr;
    ComposerCard *m_smallComposer = nullptr;
    QLabel *m_disclaimer = nullptr;
    QWidget *m_dropHighlight = nullptr;
    std::optional<Face> m_shownFace;
};

} // namespace doduvadiv::app
