#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QMimeData;
class QToolButton;

namespace doduvadiv {
class AppModel;
struct MeetingRecord;
} // namespace doduvadiv

namespace doduvadiv::app {

class AttachmentChip;
class ComposerField;

// Where an Ask question is written: draft attachment chips, the "Can't read: "
// notice, the field, attach button, scope menu, memory badge (expanded form
// only) and the round send button. Expanded alone on the start page, compact
// under the conversation; both show the screen's one `input`. Main thread.
class ComposerCard : public QWidget {
    Q_OBJECT
public:
    // What the card shows of the screen it sits in; what the user does goes
    // back by the signals below.
    class Screen {
    public:
        virtual ~Screen() = default;
        virtual AppModel &model() const = 0;
        virtual const QString &input() const = 0;
        virtual const QStringList &skipped() const = 0;
        virtual const MeetingRecord *scopeMeeting() const = 0;
        virtual bool canSend() const = 0;
        // Files pasted into the field; false when the paste held none.
        virtual bool pasteFiles(const QMimeData *data) = 0;
    };

    ComposerCard(Screen &screen, bool expanded, QWidget *parent = nullptr);

    bool expanded() const { return m_expanded; }
    ComposerField *field() const { return m_field; }
    QToolButton *attachButton() const { return m_attach; }
    QToolButton *scopeButton() const { return m_scope; }
    QLabel *memoryBadge() const { return m_badge; }
    QToolButton *sendButton() const { return m_send; }
    QLabel *skippedLabel() const { return m_skipped; }
    QList<AttachmentChip *> chips() const;
    // The scope menu's entries as built now (separator as "").
    QStringList scopeEntries();
    void chooseScopeEntry(int index);

    // Paste given to the card itself: files one by one, else an image.
    void paste(const QMimeData *data);
    // Follows the view's input, skipped names and the model's state.
    void refresh();

Q_SIGNALS:
    void inputEdited(const QString &text);
    void sendRequested();
    void pickFilesRequested();
    void filesDropped(const QStringList &paths);
    // Absent: all meetings and history.
    void newChatRequested(const std::optional<QString> &meetingID);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshChips();
    void buildScopeMenu();

    Screen &m_screen;
    bool m_expanded;
    QWidget *m_chipBox;
    QHash<QString, AttachmentChip *> m_chips;
    QList<QString> m_chipOrder;
    QLabel *m_skipped;
    ComposerField *m_field;
    QToolButton *m_attach;
    QToolButton *m_scope;
    QLabel *m_badge = nullptr;
    QLabel *m_badgeIcon = nullptr;
    QToolButton *m_send;
};

} // namespace doduvadiv::app
