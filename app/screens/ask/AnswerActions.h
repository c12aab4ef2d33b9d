#pragma once

#include "learning/AnswerFeedback.h"
#include "records/ChatLine.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class AnswerActions;

// The "What was wrong?" popover of a thumbs-down: one reason of five, an
// optional note, then Send or Try again. Closing it by clicking elsewhere
// records nothing and keeps the choice for the next opening. Main thread.
class WhatWasWrong : public QFrame {
    Q_OBJECT
public:
    explicit WhatWasWrong(AnswerActions &actions);

    QList<QToolButton *> reasonChips() const { return m_chips; }
    QPlainTextEdit *noteField() const { return m_note; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    // Shows the row's choice again.
    void refresh();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    AnswerActions &m_actions;
    QList<QToolButton *> m_chips;
    QPlainTextEdit *m_note;
    QPushButton *m_send;
    QPushButton *m_tryAgain;
};

// The row under a finished Ask answer: Elaborate, copy as text or as an
// image (a check mark for 1.5 s), good and bad answer; a bad answer asks what
// was wrong first. Reads its line by id from the conversation. Main thread.
class AnswerActions : public QWidget {
    Q_OBJECT
public:
    using Reason = AnswerFeedback::Reason;
    static inline const QString elaborateQuestion = QStringLiteral(
        "Elaborate on your last answer: more detail, the specifics and an example. Stay on the same topic.");
    static constexpr int flashMs = 1500;
    static constexpr int imageWidth = 560;

    AnswerActions(AppModel &model, QWidget *parent = nullptr);

    void setLine(const ChatLine &line);
    const ChatLine &line() const { return m_line; }
    static QString label(Reason reason);

    const std::optional<QString> &copied() const { return m_copied; }
    bool askingWhy() const { return m_askingWhy; }
    const std::optional<Reason> &reason() const { return m_reason; }
    const QString &note() const { return m_note; }
    void setReason(std::optional<Reason> reason);
    void setNote(const QString &note) { m_note = note; }

    void elaborate();
    void copyText();
    void copyImage();
    void rateUp();
    void rateDown();
    void submit(bool retry);
    void setAskingWhy(bool asking);

    QPushButton *elaborateButton() const { return m_elaborate; }
    QToolButton *copyButton() const { return m_copy; }
    QToolButton *imageButton() const { return m_image; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }
    // The symbol each button shows now.
    QString symbolOf(QToolButton *button) const;
    WhatWasWrong *popover() const { return m_popover; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void flash(const QString &kind);
    void refresh();

    QPointer<AppModel> m_model;
    ChatLine m_line;
    std::optional<QString> m_copied;
    bool m_askingWhy = false;
    std::optional<Reason> m_reason;
    QString m_note;
    QPushButton *m_elaborate;
    QToolButton *m_copy;
    QToolButton *m_image;
    QToolButton *m_up;
    QToolButton *m_down;
    QPointer<WhatWasWrong> m_popover;
    QStringList m_shownSymbols;
    QColor m_shownSecondary;
};

} // namespace doduvadiv::app
