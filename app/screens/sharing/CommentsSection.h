#pragma once

#include "model/team/SharedRecapState.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QTextDocument;

namespace doduvadiv::app {

class LazyRows;

// A text field that grows with its text between one and eight lines, and
// hands Ctrl+Return to `commit` instead of breaking the line.
class GrowingField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit GrowingField(QWidget *parent = nullptr);
    std::function<void()> commit;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int lines() const;
};

// A comment's body as selectable plain text, its mentions emphasised; as
// tall as its text at the width it is given.
class CommentBody : public QTextEdit {
    Q_OBJECT
public:
    explicit CommentBody(QWidget *parent = nullptr);
};

class CommentRow;

// The comments of a shared recap and the composer: mentions with "@" and
// suggestions, Ctrl+Return to send, editing one's own comments, deleting
// where allowed. Changes go through the page's state, which applies each
// reply to its discussion; failures land in the page's problem text.
// Main thread.
class CommentsSection : public QWidget {
    Q_OBJECT
public:
    explicit CommentsSection(std::shared_ptr<SharedRecapState> state, QWidget *parent = nullptr);

    // The people who can be mentioned, and the mention being typed.
    std::vector<Teams::Person> people() const;
    std::optional<QString> mentionQuery() const;
    std::vector<Teams::Person> suggestions() const;
    static QString handle(const Teams::Person &person);
    // Completes the mention being typed with the person.
    void insert(const Teams::Person &person);
    // The comment's body in `into`, its mentions in the accent colour, semibold.
    void highlighted(const Discussion::Comment &comment, QTextDocument &into) const;
    void send();
    void save(const Discussion::Comment &comment);
    void remove(const Discussion::Comment &comment);
    void edit(const Discussion::Comment &comment);
    void cancelEdit();

    QDateTime now() const { return m_state->now(); }
    QString draft() const;
    void setDraft(const QString &text);
    const std::optional<QString> &editing() const { return m_editing; }

    GrowingField *field() const { return m_field; }
    QPushButton *sendButton() const { return m_send; }
    QWidget *suggestionRow() const { return m_suggestionRow; }
    QList<QPushButton *> suggestionButtons() const;
    QLabel *emptyText() const { return m_empty; }
    LazyRows *rows() const { return m_rows; }
    CommentRow *row(const QString &commentID) const;

private:
    void refresh();
    void refreshSuggestions();
    void refreshRows();

    std::shared_ptr<SharedRecapState> m_state;
    std::optional<QString> m_editing;
    QLabel *m_empty;
    LazyRows *m_rows;
    QWidget *m_suggestionRow;
    GrowingField *m_field;
    QPushButton *m_send;
    std::vector<Teams::Person> m_offered;
    std::vector<QPushButton *> m_suggestionButtons;
};

// One comment: avatar, author, time, "edited", its menu, and its body or
// the edit field.
class CommentRow : public QWidget {
    Q_OBJECT
public:
    CommentRow(CommentsSection &section, Discussion::Comment comment, QWidget *parent = nullptr);
    // `repaint`: the mentions are coloured again (a new palette).
    void setComment(const Discussion::Comment &comment, bool editing, bool repaint = false);
    const Discussion::Comment &comment() const { return m_comment; }

    QString authorText() const;
    QString timeText() const;
    bool editedShown() const;
    QToolButton *menuButton() const { return m_menuButton; }
    QStringList menuTexts() const;
    CommentBody *body() const { return m_body; }
    GrowingField *editField() const { return m_editField; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    CommentsSection &m_section;
    Discussion::Comment m_comment;
    bool m_editing = false;
    QWidget *m_avatar;
    QLabel *m_author;
    QLabel *m_time;
    QLabel *m_edited;
    QToolButton *m_menuButton;
    CommentBody *m_body;
    QWidget *m_editor;
    GrowingField *m_editField;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

} // namespace doduvadiv::app
