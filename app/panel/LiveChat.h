#pragma once

#include "records/ChatLine.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv {
class AnswerListModel;
class AppModel;
class LiveChatModel;
}

namespace doduvadiv::app {

class ComposerField;

// The chat box at the foot of the panel: the user asks about the call; the
// conversation (the live meeting's chat model, followed row by row), the
// running flag and the status live on the model. The
// history opens and closes by itself at fixed moments so a new answer card is
// never hidden behind an old chat. Main thread.
class LiveChat : public QWidget {
    Q_OBJECT
public:
    explicit LiveChat(AppModel *model, QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    QString input() const { return m_input; }
    void setInput(const QString &text);
    // Hands the trimmed question to the model, empties the input and opens the history.
    void send();
    ComposerField *composer() const { return m_composer; }
    QToolButton *toggleButton() const { return m_toggle; }
    QToolButton *sendButton() const { return m_send; }
    bool historyShown() const;
    // The visible texts of the history rows, in order (tests).
    QStringList historyTexts() const;
    QString progressText() const;
    // The history's height: its conversation's, from 60 up to 150, then it scrolls.
    static constexpr int historyMinimum = 60;
    static constexpr int historyMaximum = 150;
    int historyHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHistory();
    void setOpen(bool open);
    void refresh();
    QWidget *makeRow(const ChatLine &line);
    void fillRow(QWidget *row, const ChatLine &line);
    void rebuildRows();
    void scrollToEnd();

    QPointer<AppModel> m_model;
    LiveChatModel *m_lines;
    AnswerListModel *m_answers;
    QString m_input;
    bool m_open = false;
    bool m_chatting = false;
    qsizetype m_lineCount = 0;
    qsizetype m_lastLength = -1;
    std::optional<QString> m_firstAnswer;

    QWidget *m_history;
    QScrollArea *m_scroll;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsLayout;
    QList<QWidget *> m_rows; // one per row of the chat, in its order
    QWidget *m_progress;
    QLabel *m_progressLabel;
    ComposerField *m_composer;
    QToolButton *m_toggle;
    QToolButton *m_send;
};

} // namespace doduvadiv::app
