#pragma once

#include "records/ChatLine.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QHBoxLayout;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class AnswerActions;
class AttachmentChip;
class BusyIndicator;
class MarkdownView;
class MenuTextView;

// What the conversation's rows reach: the model they read and call, the
// navigation that opens a canvas.
struct ChatRowContext {
    QPointer<AppModel> model;
    QPointer<MainNavigation> nav;
};

// A question: its attachment chips, then the text in a tinted bubble at the
// right, at most 480 wide, at least 80 from the left. Main thread.
class UserBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxTextWidth = 480;
    static constexpr int leftGap = 80;

    UserBubble(ChatRowContext context, QWidget *parent = nullptr);
    void bind(const ChatLine &line);

    QString text() const;
    QList<AttachmentChip *> chips() const { return m_chips; }
    MenuTextView *textView() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Geometry {
        QList<QRect> chips;
        QRect bubble;
        int height = 0;
    };
    Geometry layoutFor(int width) const;

    ChatRowContext m_c;
    QList<AttachmentChip *> m_chips;
    MenuTextView *m_text;
    QRect m_bubble;
};

// An answer: its Markdown, then connect offers, the canvas offer, a task
// update, the remembered facts and the answer actions, each when due. Main thread.
class AnswerBubble : public QWidget {
    Q_OBJECT
public:
    AnswerBubble(ChatRowContext context, QWidget *parent = nullptr);
    void bind(const ChatLine &line);
    const QString &lineID() const { return m_id; }

    MarkdownView *markdown() const { return m_markdown; }
    QList<QPushButton *> connectButtons() const { return m_connectButtons; }
    // The canvas offer's texts and button ("" when hidden).
    QString canvasText() const;
    QPushButton *canvasButton() const { return m_canvasButton; }
    QLabel *taskLabel() const { return m_task; }
    QLabel *rememberedLabel() const { return m_remembered; }
    AnswerActions *actions() const { return m_actions; }

    // The context menu's three extra entries.
    void copyWholeAnswer();
    void saveToArtifacts(bool presentation);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    std::optional<ChatLine> current() const;

    ChatRowContext m_c;
    QString m_id;
    MarkdownView *m_markdown;
    QWidget *m_connectRow;
    QHBoxLayout *m_connectLayout;
    QList<QPushButton *> m_connectButtons;
    QWidget *m_canvasRow;
    QLabel *m_canvasLabel;
    BusyIndicator *m_canvasBusy;
    QPushButton *m_canvasButton;
    QColor m_canvasIconColor; // the icon's colour as last set
    QLabel *m_task;
    QLabel *m_remembered;
    AnswerActions *m_actions;
};

// "Reading your meetings…" or the pipeline's status, with a spinner. Main thread.
class StatusRow : public QWidget {
    Q_OBJECT
public:
    explicit StatusRow(QWidget *parent = nullptr);
    void bind(const QString &text);
    QString text() const;

private:
    QLabel *m_label;
};

} // namespace doduvadiv::app
