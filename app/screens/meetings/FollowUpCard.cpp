/*
 * Shows a meeting's follow-up draft in an editor and asks the model to draft, redraft or save it.
 * m_stored is the draft from the last MeetingRecord and m_text the markup in the editor:
 * takeStored() carries the first into the second, while edits go from the editor to m_text and on
 * to the model. The state is not kept but worked out by state() from m_stored and the model's set
 * of meetings being drafted, and refresh() sets what shows from it. After construction a new draft
 * comes in only through setMeeting(), so asking for one changes no text here.
 */
#include "screens/meetings/FollowUpCard.h"

#include "model/AppModel.h"
#include "richtext/CodeCard.h"
#include "richtext/FormattedMessageEditor.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardParts.h"
#include "widgets/CardSurface.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

FollowUpCard::FollowUpCard(AppModel &model, const MeetingRecord &meeting, QWidget *parent)
    : QWidget(parent), m_model(&model), m_id(meeting.id) {
    setObjectName(QStringLiteral("followUpCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Follow-up"), this);
    title->setFont(TextStyles::headline());
    header->addWidget(title);
    m_picker = new QWidget(this);
    auto *segments = new QHBoxLayout(m_picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // Makes one button of the style picker. The two are not in an exclusive group; refresh() sets
    // both check marks from the stored style.
    auto segment = [this, segments](const QString &text, FollowUpDraft::Style style) {
        auto *b = new QToolButton(m_picker);
        b->setText(QCoreApplication::translate("Localizable", text.toUtf8().constData()));
        b->setCheckable(true);
        b->setFont(TextStyles::caption());
        segments->addWidget(b);
        // A checkable button has already flipped when clicked arrives, so refresh() must put the
        // marks back first. With an Email draft stored, pressing Slack then asks for a Slack
        // draft, and pressing Email asks for nothing.
        connect(b, &QToolButton::clicked, this, [this, style] {
            refresh(); // the picker shows the stored style until a new draft arrives
            if (m_model && m_stored && m_stored->style != style)
                m_model->followUps()->draftFollowUp(m_id, style);
        });
        return b;
    };
    m_email = segment(QStringLiteral("Email"), FollowUpDraft::Style::Email);
    m_slack = segment(QStringLiteral("Slack"), FollowUpDraft::Style::Slack);
    header->addWidget(m_picker);
    header->addStretch(1);
    m_busy = new BusyIndicator(12, this);
    header->addWidget(m_busy);
    m_drafting = CardParts::text(QStringLiteral("Drafting\u2026"), TextStyles::caption(), NamedColor::SecondaryLabel, true, this);
    m_drafting->setWordWrap(false);
    header->addWidget(m_drafting);
    const QColor ink = palette().color(QPalette::ButtonText);
    m_draft = new QPushButton(Symbols::icon(QStringLiteral("envelope"), ink), QStringLiteral("Draft follow-up"), this);
    m_redraft = new QPushButton(Symbols::icon(QStringLiteral("arrow.clockwise"), ink), QStringLiteral("Redraft"), this);
    m_copy = new QPushButton(Symbols::icon(QStringLiteral("doc.on.doc"), ink), QStringLiteral("Copy"), this);
    for (QPushButton *b : {m_draft, m_redraft, m_copy}) {
        b->setFont(TextStyles::caption());
        header->addWidget(b);
    }
    column->addLayout(header);

    m_editor = new FormattedMessageEditor(this);
    m_editor->setSize(13.5);
    m_editor->setMinimumHeight(140);
    m_editor->setMaximumHeight(320);
    m_editor->setStyleSheet(QStringLiteral("FormattedMessageEditor { border: 1px solid palette(mid); border-radius: 8px; "
                                           "padding: 8px; background: palette(base); }"));
    column->addWidget(m_editor);
    m_note = CardParts::text(QStringLiteral("Drafted from the recap for you to edit and send. Doduvadiv never sends anything."),
                  TextStyles::caption(), NamedColor::TertiaryLabel, true, this);
    column->addWidget(m_note);
    m_explanation = CardParts::text(QStringLiteral("A ready-to-send recap for the attendees: decisions, who does what by when, and "
                                        "open questions."),
                         TextStyles::callout(), NamedColor::SecondaryLabel, true, this);
    column->addWidget(m_explanation);

    // Ctrl+Shift+C stands in for the desktop's copy-with-formatting; only while Copy shows.
    m_copyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    // The key works only while the focus is in this card or one of its children, such as the
    // editor.
    m_copyKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_copyKey, &QShortcut::activated, this, [this] {
        // Hiding the Copy button does not turn the shortcut off, so the state is checked on each
        // press.
        if (state() == State::Ready)
            copy();
    });
    connect(m_copy, &QPushButton::clicked, this, &FollowUpCard::copy);
    // The first draft names no style and leaves that to the model; Redraft below passes the stored
    // one, so the style stays as it is.
    connect(m_draft, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->followUps()->draftFollowUp(m_id);
    });
    connect(m_redraft, &QPushButton::clicked, this, [this] {
        if (m_model && m_stored)
            m_model->followUps()->draftFollowUp(m_id, m_stored->style);
    });
    connect(m_editor, &FormattedMessageEditor::messageEdited, this, [this](const QString &markup) {
        // m_text is set before the model is told. When the saved text comes back through
        // setMeeting(), takeStored() finds it equal and does not replace what the user is typing
        // in.
        m_text = markup;
        if (m_model)
            m_model->followUps()->editFollowUp(m_id, m_text);
    });
    connect(model.followUps(), &FollowUps::draftingFollowUpChanged, this, &FollowUpCard::refresh);
    connect(model.providers(), &ProviderSettings::providerChanged, this, &FollowUpCard::refresh);
    connect(model.providers(), &ProviderSettings::keyPresenceChanged, this, &FollowUpCard::refresh);
    connect(model.providers(), &ProviderSettings::keysKnownChanged, this, &FollowUpCard::refresh);
    // Comes last because takeStored() ends in refresh(), which needs every widget. With no draft,
    // the stored text and m_text are both empty, so the model is sent nothing.
    m_stored = meeting.followUp;
    takeStored();
}

void FollowUpCard::setMeeting(const MeetingRecord &meeting) {
    // Must run before m_stored is overwritten. The order of the tests matters too: once both sides
    // are known to agree on having a draft, a draft in `meeting` means m_stored has one, so
    // reading it is valid. A record that differs only in other fields leads to a plain refresh().
    const bool changed = meeting.followUp.has_value() != m_stored.has_value() ||
                         (meeting.followUp && (meeting.followUp->text != m_stored->text ||
                                               meeting.followUp->style != m_stored->style));
    m_stored = meeting.followUp;
    if (changed)
        takeStored();
    else
        refresh();
}

void FollowUpCard::takeStored() {
    const QString stored = m_stored ? m_stored->text : QString();
    // The editor is filled only when the text differs, and its mode is set before the message so
    // that it is in the right one when the text arrives.
    if (stored != m_text) {
        m_text = stored;
        m_editor->setSlack(m_stored && m_stored->style == FollowUpDraft::Style::Slack);
        m_editor->setMessage(m_text);
        // The echo of a stored text saves nothing.
        if (m_model)
            m_model->followUps()->editFollowUp(m_id, m_text);
    }
    // Covers a draft whose style changed while its text stayed the same, which the block above
    // skips.
    m_editor->setSlack(m_stored && m_stored->style == FollowUpDraft::Style::Slack);
    refresh();
}

// Two facts give four states: whether a draft is stored and whether one is being written. Without
// a model nothing counts as being written.
FollowUpCard::State FollowUpCard::state() const {
    const bool drafting = m_model && m_model->followUps()->draftingFollowUp().contains(m_id);
    if (m_stored)
        return drafting ? State::Redrafting : State::Ready;
    return drafting ? State::DraftingFirst : State::Empty;
}

void FollowUpCard::refresh() {
    const State s = state();
    const bool has = m_stored.has_value();
    const bool drafting = s == State::DraftingFirst || s == State::Redrafting;
    m_picker->setVisible(has);
    // Locked while a draft is being written, so the picker cannot ask for a second one meanwhile.
    m_picker->setEnabled(!drafting);
    m_email->setChecked(has && m_stored->style == FollowUpDraft::Style::Email);
    m_slack->setChecked(has && m_stored->style == FollowUpDraft::Style::Slack);
    m_busy->setVisible(drafting);
    m_drafting->setVisible(drafting);
    m_draft->setVisible(s == State::Empty);
    m_draft->setEnabled(m_model && m_model->providers()->isConfigured());
    m_redraft->setVisible(s == State::Ready);
    m_copy->setVisible(s == State::Ready);
    const QColor ink = palette().color(QPalette::ButtonText);
    // The label follows m_copied, so a refresh() caused by some signal shortly after a copy does
    // not wipe "Copied" early.
    m_copy->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->setIcon(Symbols::icon(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), ink));
    // During a redraft the old text stays in view. During a first draft both the editor and the
    // explanation are hidden, leaving the header with its indicator.
    m_editor->setVisible(has);
    m_note->setVisible(has);
    m_explanation->setVisible(s == State::Empty);
}

void FollowUpCard::copy() {
    // Cleared first, so if nothing gets copied the clipboard is empty and does not still hold
    // something older.
    QApplication::clipboard()->clear();
    // m_text follows each edit, so this copies the text as it stands now. The result decides
    // whether the button says "Copied".
    m_copied = CodeCard::copyFormatted(m_text);
    refresh();
    // Each press has its own reset; an earlier one is not cancelled.
    QTimer::singleShot(copiedMs, this, [this] {
        // The card is the timer's context object, so this does not run if the card is destroyed
        // before the time is up.
        m_copied = false;
        refresh();
    });
}

void FollowUpCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintCardSurface(p, QRectF(rect()), palette());
}

} // namespace doduvadiv::app
