/*
 * Runs the comments of a shared recap: a column of CommentRows, a composer, and suggestions for @
 * mentions. CommentsSection holds the draft, the id of the comment being edited and the people
 * offered; rows call it to edit, save or remove, and it passes the requests to SharedRecapState.
 * Outcomes return as signals: commentSent clears the draft and editSaved closes the editor, so
 * typed text stays while a request is pending. The rows' content comes through the state's
 * KeyedRows model.
 */
#include "screens/sharing/CommentsSection.h"

#include "widgets/LazyRows.h"
#include "screens/sharing/SharingInk.h"

#include "model/team/SharingRules.h"
#include "base/DateStyle.h"
#include "base/Text.h"
#include "widgets/Initials.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"
#include "widgets/MenuButton.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace doduvadiv::app {

namespace {


// Names and other text are set as plain text, so markup in them is shown literally. The colour is
// resolved from the parent's palette at the time of the call.
QLabel *commentLabel(const QString &text, const QFont &font, NamedColor color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    SharingInk::set(label, color, parent->palette());
    return label;
}

// Takes Return and the keypad's Enter. Control is tested as one bit, so Ctrl+Shift+Enter commits
// too.
bool isCommitKey(const QKeyEvent *event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & Qt::ControlModifier);
}

} // namespace

// ---- GrowingField ----

GrowingField::GrowingField(QWidget *parent) : QPlainTextEdit(parent) {
    // Tab moves on to the next control instead of typing a tab, which keeps the buttons within
    // reach of the keyboard.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With a fixed vertical policy the height is exactly what sizeHint() says.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        // A scroll bar only once the field has stopped growing.
        const bool full = document()->documentLayout()->documentSize().height() > 8;
        setVerticalScrollBarPolicy(full ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // Makes the parent layout ask for sizeHint() again; without it the field would keep its
        // old height as lines are added.
        updateGeometry();
    });
}

int GrowingField::lines() const {
    // Wrapped lines, counted by the layout (block count alone misses wrapping).
    return qBound(1, int(document()->documentLayout()->documentSize().height()), 8);
}

QSize GrowingField::sizeHint() const {
    const int line = fontMetrics().lineSpacing();
    // The document margin and the frame each occur above and below the text. Three lines of 20 px
    // with a margin of 4 and a frame of 1 give 60 + 8 + 2 = 70 px.
    const int frame = int(document()->documentMargin() * 2) + frameWidth() * 2;
    return QSize(200, lines() * line + frame);
}

void GrowingField::keyPressEvent(QKeyEvent *event) {
    if (isCommitKey(event)) {
        // The key is used up even when no commit function is set, so it never reaches the text
        // editor.
        if (commit)
            commit();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- CommentBody ----

CommentBody::CommentBody(QWidget *parent) : QTextEdit(parent) {
    // The body reads as part of the page: no frame, background or scroll bars. It needs no
    // scrolling because its height is fixed to that of the whole text, rounded up: 37.2 px of text
    // makes a 38 px widget, and an empty text still gets 1 px.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    // The layout follows the viewport's width; the height follows the layout.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF &size) { setFixedHeight(qMax(1, int(std::ceil(size.height())))); });
}

// ---- CommentsSection ----

CommentsSection::CommentsSection(std::shared_ptr<SharedRecapState> state, QWidget *parent)
    : QWidget(parent), m_state(std::move(state)) {
    setObjectName(QStringLiteral("commentsSection"));
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(14);
    auto *title = new QLabel(tr("Comments"), this);
    title->setFont(TextStyles::headline());
    c->addWidget(title);
    m_empty = commentLabel(tr("No comments yet. Ask a question, add context, or mention someone with @."),
                    TextStyles::callout(), NamedColor::SecondaryLabel, this);
    m_empty->setWordWrap(true);
    c->addWidget(m_empty);
    KeyedRows<Discussion::Comment> *comments = m_state->commentRows();
    // The first function makes the widget for a row, the second refills an existing one. Both look
    // the comment up by row number when called and compare its id with m_editing, so a row made
    // anew during an edit opens its editor again.
    m_rows = LazyRows::column(
        comments, KeyedRows<Discussion::Comment>::RecordRole, INT_MAX,
        [this, comments](int row, QWidget *parent) -> QWidget * {
            const Discussion::Comment &comment = comments->rows()[size_t(row)];
            auto *w = new CommentRow(*this, comment, parent);
            // The constructor leaves author, time, body and menu blank; this call fills them.
            w->setComment(comment, m_editing == comment.id);
            return w;
        },
        [this, comments](QWidget *w, int row) {
            const Discussion::Comment &comment = comments->rows()[size_t(row)];
            static_cast<CommentRow *>(w)->setComment(comment, m_editing == comment.id);
        },
        this);
    c->addWidget(m_rows);

    auto *composer = new QVBoxLayout;
    composer->setSpacing(6);
    m_suggestionRow = new QWidget(this);
    auto *sr = new QHBoxLayout(m_suggestionRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(6);
    // Suggestion buttons are inserted by index ahead of this stretch, which keeps them at the
    // left.
    sr->addStretch(1);
    m_suggestionRow->hide();
    composer->addWidget(m_suggestionRow);
    auto *input = new QHBoxLayout;
    input->setSpacing(8);
    m_field = new GrowingField(this);
    m_field->setObjectName(QStringLiteral("commentField"));
    m_field->setAccessibleName(tr("Comment"));
    m_field->setPlaceholderText(tr("Add a comment. Type @ to mention someone."));
    m_field->commit = [this] { send(); };
    // Aligned to the bottom like the Send button, so the button stays level with the last line as
    // the field grows.
    input->addWidget(m_field, 1, Qt::AlignBottom);
    m_send = new QPushButton(tr("Send"), this);
    m_send->setToolTip(tr("Send (Ctrl+Enter)"));
    // Keeps a plain Enter from pressing the button if the section sits in a dialog.
    m_send->setAutoDefault(false);
    input->addWidget(m_send, 0, Qt::AlignBottom);
    composer->addLayout(input);
    composer->addWidget(commentLabel(tr("Everyone who can see this recap can read comments. Ctrl+Enter sends."),
                              TextStyles::caption(), NamedColor::TertiaryLabel, this));
    c->addLayout(composer);

    connect(m_send, &QPushButton::clicked, this, &CommentsSection::send);
    // Each change of the draft updates both the Send button and the mention suggestions.
    connect(m_field, &QPlainTextEdit::textChanged, this, &CommentsSection::refresh);
    connect(m_state.get(), &SharedRecapState::threadChanged, this, &CommentsSection::refresh);
    connect(m_state.get(), &SharedRecapState::sendingChanged, this, &CommentsSection::refresh);
    // The draft is cleared here and not in send(), so a send that does not go through leaves the
    // text in the field.
    connect(m_state.get(), &SharedRecapState::commentSent, this, [this] { m_field->clear(); });
    connect(m_state.get(), &SharedRecapState::editSaved, this, [this](const QString &id) {
        // Another comment may have been opened for editing since the save began; its editor stays
        // open.
        if (m_editing == id)
            cancelEdit();
    });
    refresh();
}

std::vector<Teams::Person> CommentsSection::people() const { return m_state->mentionable(); }
std::optional<QString> CommentsSection::mentionQuery() const { return SharingRules::mentionQuery(draft()); }
QString CommentsSection::handle(const Teams::Person &person) { return SharingRules::handle(person); }
QString CommentsSection::draft() const { return m_field->toPlainText(); }
void CommentsSection::setDraft(const QString &text) { m_field->setPlainText(text); }

std::vector<Teams::Person> CommentsSection::suggestions() const {
    if (!m_state->thread())
        return {};
    const std::optional<QString> query = mentionQuery();
    // No query means the draft is not in the middle of a mention. A query that is present but
    // empty still goes to the rules.
    return query ? SharingRules::suggestions(people(), *query) : std::vector<Teams::Person>{};
}

void CommentsSection::insert(const Teams::Person &person) {
    const std::optional<QString> next = SharingRules::insertMention(draft(), person);
    if (!next)
        return;
    // When a suggestion is clicked, person refers into m_offered, and this call replaces m_offered
    // by way of textChanged. So person is read before this line and must not be used after it.
    m_field->setPlainText(*next);
    // setPlainText() leaves the cursor at the start; it is moved so that typing goes on after the
    // mention.
    m_field->moveCursor(QTextCursor::End);
    m_field->setFocus(Qt::OtherFocusReason);
}

void CommentsSection::highlighted(const Discussion::Comment &comment, QTextDocument &into) const {
    // Replaces the whole document, so marks from an earlier body do not linger.
    into.setPlainText(comment.body);
    const std::vector<Teams::Person> everyone =
        m_state->thread() ? m_state->thread()->people : std::vector<Teams::Person>{};
    // Holds only a colour and a weight. Merged into the text, it leaves the other character
    // properties as they are.
    QTextCharFormat mention;
    mention.setForeground(NamedColors::color(NamedColor::Accent, palette()));
    mention.setFontWeight(QFont::DemiBold);
    QTextCursor cursor(&into);
    for (const auto &[start, length] : SharingRules::mentionRanges(comment.body, comment.mentions, everyone)) {
        // The first call drops the anchor and the second selects up to the end: start 4 and length
        // 5 select positions 4 to 9.
        cursor.setPosition(int(start));
        cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(mention);
    }
}

void CommentsSection::send() {
    const QString text = Text::trimmed(draft());
    // The Send button is disabled in these cases, but Ctrl+Enter gets here without the button, so
    // they are checked again. Refusing while a send is running keeps the same draft from going out
    // twice.
    if (text.isEmpty() || m_state->sending() || !m_state->thread())
        return;
    m_state->send(text);
}

void CommentsSection::save(const Discussion::Comment &comment) {
    CommentRow *r = row(comment.id);
    // The new text exists only in the row's edit field. If the row has no widget at the moment, or
    // the field holds nothing but blanks, no request is made and the editor stays open.
    const QString text = r ? Text::trimmed(r->editField()->toPlainText()) : QString();
    if (!text.isEmpty())
        m_state->saveEdit(comment.id, text);
}

void CommentsSection::remove(const Discussion::Comment &comment) { m_state->deleteComment(comment.id); }

void CommentsSection::edit(const Discussion::Comment &comment) {
    // There is one id, so one comment is edited at a time. Opening another closes the first
    // editor, and its unsaved text is overwritten when it is opened again.
    m_editing = comment.id;
    // Shows and fills the edit field before it is given the focus.
    refreshRows();
    if (CommentRow *r = row(comment.id))
        r->editField()->setFocus(Qt::OtherFocusReason);
}

void CommentsSection::cancelEdit() {
    m_editing.reset();
    refreshRows();
}

CommentRow *CommentsSection::row(const QString &commentID) const {
    // Only rows that have a widget now are searched, so callers must expect null for a comment
    // that is in the thread. The cast relies on the column above making nothing but CommentRows.
    for (QWidget *w : m_rows->liveWidgets())
        if (auto *r = static_cast<CommentRow *>(w); r->comment().id == commentID)
            return r;
    return nullptr;
}


void CommentsSection::refreshRows() {
    for (QWidget *w : m_rows->liveWidgets()) {
        auto *r = static_cast<CommentRow *>(w);
        // Each row gets its own comment back, so only the editing flag can differ and the body
        // text is not set again.
        r->setComment(r->comment(), m_editing == r->comment().id);
    }
}

void CommentsSection::refresh() {
    const std::optional<Discussion::Thread> &thread = m_state->thread();
    // Without a thread the hint stays hidden, since it is not yet known whether there are
    // comments.
    m_empty->setVisible(thread && thread->comments.empty());
    m_send->setEnabled(thread && !m_state->sending() && !Text::trimmed(draft()).isEmpty());
    refreshSuggestions();
}

void CommentsSection::refreshSuggestions() {
    std::vector<Teams::Person> offered = suggestions();
    // This runs on each keystroke and state change; an unchanged offer ends here and leaves the
    // buttons alone.
    if (offered == m_offered)
        return;
    m_offered = std::move(offered);
    // Six buttons made once and refilled: a keystroke makes no widgets.
    auto *row = static_cast<QHBoxLayout *>(m_suggestionRow->layout());
    // The pool grows to the largest number offered so far and never shrinks: with two buttons and
    // five people, buttons 2 to 4 are added.
    while (m_suggestionButtons.size() < m_offered.size()) {
        const int index = int(m_suggestionButtons.size());
        auto *b = new QPushButton(m_suggestionRow);
        b->setAutoDefault(false);
        // Clicking a suggestion must not take the focus away from the comment field.
        b->setFocusPolicy(Qt::NoFocus);
        auto *h = new QHBoxLayout(b);
        h->setContentsMargins(6, 2, 8, 2);
        h->setSpacing(4);
        auto *avatar = new Initials(QString(), b);
        avatar->setFixedSize(19, 19);
        h->addWidget(avatar);
        h->addWidget(commentLabel(QString(), TextStyles::callout(), NamedColor::Label, b));
        // The button remembers its position, not a person, because it is refilled as the offer
        // changes. The person is looked up at the click, and the bound covers a button beyond the
        // current offer.
        connect(b, &QPushButton::clicked, this, [this, index] {
            if (size_t(index) < m_offered.size())
                insert(m_offered[size_t(index)]);
        });
        row->insertWidget(index, b);
        m_suggestionButtons.push_back(b);
    }
    for (size_t i = 0; i < m_suggestionButtons.size(); ++i) {
        QPushButton *b = m_suggestionButtons[i];
        // Surplus buttons are hidden and kept for a longer offer later.
        if (i >= m_offered.size()) {
            b->hide();
            continue;
        }
        const QString name = m_offered[i].displayName();
        b->findChild<Initials *>()->setText(name);
        b->findChild<QLabel *>()->setText(name);
        b->setAccessibleName(name);
        // A push button's own size hint counts its text and icon, not a layout placed inside it,
        // so the minimum comes from that layout.
        b->setMinimumSize(b->layout()->sizeHint());
        b->show();
    }
    m_suggestionRow->setVisible(!m_offered.empty());
}

QList<QPushButton *> CommentsSection::suggestionButtons() const {
    QList<QPushButton *> out;
    // Buttons are filled from index 0, so the first ones, as many as there are people offered, are
    // those in use.
    for (size_t i = 0; i < m_offered.size() && i < m_suggestionButtons.size(); ++i)
        out << m_suggestionButtons[i];
    return out;
}

// ---- CommentRow ----

CommentRow::CommentRow(CommentsSection &section, Discussion::Comment comment, QWidget *parent)
    : QWidget(parent), m_section(section), m_comment(std::move(comment)) {
    setObjectName(QStringLiteral("commentRow"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    m_avatar = new Initials(m_comment.author.displayName(), this);
    h->addWidget(m_avatar, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    m_author = commentLabel(QString(), TextStyles::callout(QFont::DemiBold), NamedColor::Label, this);
    head->addWidget(m_author);
    m_time = commentLabel(QString(), TextStyles::caption(), NamedColor::SecondaryLabel, this);
    head->addWidget(m_time);
    m_edited = commentLabel(tr("edited"), TextStyles::caption(), NamedColor::TertiaryLabel, this);
    head->addWidget(m_edited);
    head->addStretch(1);
    m_menuButton = new QToolButton(this);
    m_menuButton->setText(QStringLiteral("\u22EF"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    hideMenuArrow(m_menuButton);
    m_menuButton->setMenu(new QMenu(m_menuButton));
    head->addWidget(m_menuButton);
    col->addLayout(head);
    m_body = new CommentBody(this);
    col->addWidget(m_body);
    // The editor shares the column with the body; setComment() shows one and hides the other.
    m_editor = new QWidget(this);
    auto *ec = new QVBoxLayout(m_editor);
    ec->setContentsMargins(0, 0, 0, 0);
    ec->setSpacing(6);
    m_editField = new GrowingField(m_editor);
    m_editField->setAccessibleName(tr("Comment"));
    m_editField->commit = [this] {
        // The shortcut obeys the same condition as the button, so a blank edit is not saved.
        // m_save is created further down, which works because it is read only when the key is
        // pressed.
        if (m_save->isEnabled())
            m_section.save(m_comment);
    };
    ec->addWidget(m_editField);
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("Cancel"), m_editor);
    m_save = new QPushButton(tr("Save"), m_editor);
    m_save->setToolTip(tr("Save (Ctrl+Enter)"));
    for (QPushButton *b : {m_cancel, m_save}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    ec->addLayout(buttons);
    col->addWidget(m_editor);
    h->addLayout(col, 1);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_section.cancelEdit(); });
    connect(m_save, &QPushButton::clicked, this, [this] { m_section.save(m_comment); });
    connect(m_editField, &QPlainTextEdit::textChanged, this,
            [this] { m_save->setEnabled(!Text::trimmed(m_editField->toPlainText()).isEmpty()); });
}

void CommentRow::setComment(const Discussion::Comment &comment, bool editing, bool repaint) {
    // Both comparisons need the old values, so they come before the members are overwritten.
    const bool bodyChanged = comment.body != m_comment.body || comment.mentions != m_comment.mentions;
    // True only as the editor goes from closed to open. An update that arrives during the edit
    // therefore leaves the typed text alone.
    const bool opening = editing && !m_editing;
    m_comment = comment;
    m_editing = editing;
    const QString who = comment.author.displayName();
    static_cast<Initials *>(m_avatar)->setText(who);
    m_author->setText(comment.mine ? tr("You") : who);
    const std::optional<QDateTime> created = comment.createdDate();
    // A comment without a usable creation date shows no time at all.
    m_time->setVisible(created.has_value());
    if (created)
        m_time->setText(DateStyle::relativeNamed(*created, m_section.now()));
    m_edited->setVisible(comment.edited.has_value());
    QMenu *menu = m_menuButton->menu();
    // The menu is built again each time because the rights may have changed. Its actions read
    // m_comment when triggered and so pass on the latest version.
    menu->clear();
    if (comment.mine)
        connect(menu->addAction(tr("Edit")), &QAction::triggered, this, [this] { m_section.edit(m_comment); });
    if (comment.canDelete) {
        QAction *del = menu->addAction(tr("Delete"));
        connect(del, &QAction::triggered, this, [this] { m_section.remove(m_comment); });
    }
    // With neither entry the button would open an empty menu.
    m_menuButton->setVisible(comment.mine || comment.canDelete);
    // Setting the text again would drop the reader's selection, so it is skipped when nothing
    // changed. A new row already holds the same comment and is caught by its empty document. The
    // mention colour is stored in the text, so repaint exists to force it.
    if (bodyChanged || repaint || m_body->document()->isEmpty())
        m_section.highlighted(comment, *m_body->document());
    m_body->setVisible(!editing);
    m_editor->setVisible(editing);
    if (opening) {
        // Starts from the stored text, not from an abandoned edit. Filling the field also fires
        // textChanged, which sets whether Save is enabled.
        m_editField->setPlainText(comment.body);
        m_editField->moveCursor(QTextCursor::End);
    }
}

QString CommentRow::authorText() const { return m_author->text(); }
// Asks whether the label would show if the row did, so the answer holds even before the row is on
// screen.
QString CommentRow::timeText() const { return m_time->isVisibleTo(this) ? m_time->text() : QString(); }
bool CommentRow::editedShown() const { return m_edited->isVisibleTo(this); }

QStringList CommentRow::menuTexts() const {
    QStringList out;
    for (QAction *a : m_menuButton->menu()->actions())
        out << a->text();
    return out;
}

} // namespace doduvadiv::app
