/*
 * Gives a chat answer its row of buttons (elaborate, copy as text or image, rate up or down) and
 * the popover that asks why an answer was bad. setLine() binds the row to an answer, and refresh()
 * derives the icons and the enabled state from that line, the last copy and the chat's state. The
 * reason and note live in AnswerActions; WhatWasWrong edits them through its setters and reads
 * them back in its own refresh(). A bad rating is recorded in submit(), not when the popover
 * opens.
 */
#include "screens/ask/AnswerActions.h"

#include "model/AppModel.h"
#include "screens/ask/AskLook.h"
#include "richtext/AnswerImage.h"
#include "widgets/FlowLayout.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include "base/Text.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// A borderless 26 × 24 icon button whose help is also its accessible name.
QToolButton *iconButton(const QString &help, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFixedSize(26, 24);
    b->setIconSize(QSize(14, 14));
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(help);
    b->setAccessibleName(help);
    return b;
}

// A reason chip: a capsule tinted by whether it is the chosen reason.
class ReasonChip : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Set by WhatWasWrong::refresh(), which must also call update(), since a plain field does not
    // trigger a repaint.
    bool chosen = false;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = chosen ? AskLook::withAlpha(NamedColors::color(NamedColor::Accent, palette()), 0.25f)
                                   : AskLook::withAlpha(NamedColors::color(NamedColor::Label, palette()), 0.06f);
        // The half pixel inset keeps the smoothed edge inside the widget. Half the remaining
        // height as radius makes the ends round: a chip 24 high gives 23 and a radius of 11.5.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(NamedColors::color(NamedColor::Label, palette()));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    // Leaves 10 pixels on each side of the text and 4 above and below. The popover measures its
    // rows with this before the chips are laid out, so the text and the padding must match what
    // paintEvent() draws.
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text()) + 20, m.height() + 8};
    }
};
} // namespace

// ---- popover ----------------------------------------------------------------

WhatWasWrong::WhatWasWrong(AnswerActions &actions)
    : QFrame(&actions, Qt::Popup), m_actions(actions), m_note(new QPlainTextEdit(this)),
      m_send(new QPushButton(tr("Send"), this)), m_tryAgain(new QPushButton(tr("Try again"), this)) {
    // As a Qt::Popup window the frame closes by itself on a click outside, which ends in
    // hideEvent().
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(340);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *title = new QLabel(tr("What was wrong?"), this);
    title->setFont(TextStyles::headline());
    column->addWidget(title);

    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 6);
    // The chips are added in the order of allReasons, and refresh() relies on that to match chip i
    // with reason i.
    for (AnswerFeedback::Reason reason : AnswerFeedback::allReasons) {
        auto *chip = new ReasonChip(chips);
        chip->setText(AnswerActions::label(reason));
        chip->setFont(TextStyles::callout());
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QToolButton::clicked, this, [this, reason] {
            // A click on the chosen reason clears it, so at most one reason is set and none is
            // allowed.
            m_actions.setReason(m_actions.reason() == reason ? std::nullopt : std::optional(reason));
            refresh();
        });
        flow->addWidget(chip);
        m_chips << chip;
    }
    // The chips wrap inside the popover's fixed width; their box is as tall as the rows they need.
    QList<QSize> sizes;
    for (QToolButton *chip : std::as_const(m_chips))
        sizes << chip->sizeHint();
    // The width is 340 less the two margins of 16, so 308, and the spacing of 6 is the one given
    // to the layout. If these numbers differ from the layout's, the chips may wrap into more rows
    // than the box has room for.
    chips->setFixedHeight(FlowLayout::measure(sizes, 340 - 32, 6).height());
    column->addWidget(chips);

    m_note->setPlaceholderText(tr("Anything else? (optional)"));
    m_note->setTabChangesFocus(true);
    const int line = m_note->fontMetrics().lineSpacing();
    // The note field may be between two and four text lines high, with 12 pixels added for its
    // surroundings.
    m_note->setMinimumHeight(2 * line + 12);
    m_note->setMaximumHeight(4 * line + 12);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] { m_actions.setNote(m_note->toPlainText()); });
    column->addWidget(m_note);

    auto *caption = new QLabel(tr("Doduvadiv uses this to shape your next answers."), this);
    caption->setFont(TextStyles::caption());
    caption->setWordWrap(true);
    QPalette pal = caption->palette();
    pal.setColor(QPalette::WindowText, NamedColors::color(NamedColor::SecondaryLabel, palette()));
    caption->setPalette(pal);
    column->addWidget(caption);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_send);
    m_tryAgain->setDefault(true);
    buttons->addWidget(m_tryAgain);
    column->addLayout(buttons);
    connect(m_send, &QPushButton::clicked, this, [this] { m_actions.submit(false); });
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_actions.submit(true); });
    refresh();
}

void WhatWasWrong::refresh() {
    for (int i = 0; i < m_chips.size(); ++i) {
        // The cast holds because the constructor puts nothing but ReasonChip objects into m_chips.
        auto *chip = static_cast<ReasonChip *>(m_chips[i]);
        chip->chosen = m_actions.reason() == AnswerFeedback::allReasons[size_t(i)];
        chip->setAccessibleDescription(chip->chosen ? tr("Chosen") : QString());
        chip->update();
    }
    // Typing already stores the text through setNote(), so the two are normally equal. Setting
    // equal text again would move the cursor to the start and drop the undo history.
    if (m_note->toPlainText() != m_actions.note())
        m_note->setPlainText(m_actions.note());
}

void WhatWasWrong::hideEvent(QHideEvent *event) {
    // Dismissed by a click elsewhere: nothing recorded, the choice kept.
    m_actions.setAskingWhy(false);
    QFrame::hideEvent(event);
}

// ---- row ----------------------------------------------------------------------

AnswerActions::AnswerActions(AppModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model), m_elaborate(new QPushButton(tr("Elaborate"), this)),
      m_copy(iconButton(tr("Copy answer"), this)), m_image(iconButton(tr("Copy as image"), this)),
      m_up(iconButton(tr("Good answer"), this)), m_down(iconButton(tr("Bad answer"), this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(4);
    m_elaborate->setFont(TextStyles::callout());
    m_elaborate->setToolTip(tr("Ask for more detail on this answer"));
    m_elaborate->setCursor(Qt::PointingHandCursor);
    m_elaborate->setFlat(true);
    row->addWidget(m_elaborate);
    row->addSpacing(6);
    row->addWidget(m_copy);
    row->addWidget(m_image);
    row->addWidget(m_up);
    row->addWidget(m_down);
    row->addStretch(1);
    connect(m_elaborate, &QPushButton::clicked, this, &AnswerActions::elaborate);
    connect(m_copy, &QToolButton::clicked, this, &AnswerActions::copyText);
    connect(m_image, &QToolButton::clicked, this, &AnswerActions::copyImage);
    connect(m_up, &QToolButton::clicked, this, &AnswerActions::rateUp);
    connect(m_down, &QToolButton::clicked, this, &AnswerActions::rateDown);
    // Elaborate is available only while no chat is running, so the button has to follow this
    // signal.
    connect(model.askChat(), &AskChat::chattingChanged, this, &AnswerActions::refresh);
    refresh();
}

// Other leaves the switch and shares the final return, which also covers a value outside the
// listed reasons.
QString AnswerActions::label(Reason reason) {
    switch (reason) {
    case Reason::WrongFacts:
        return tr("Wrong facts");
    case Reason::MissedPoint:
        return tr("Missed the point");
    case Reason::TooLong:
        return tr("Too long");
    case Reason::NotDetailed:
        return tr("Not detailed enough");
    case Reason::Other:
        break;
    }
    return tr("Something else");
}

// Called again with the same id, as when an answer grows while it streams, this keeps the copy
// mark, the reason, the note and an open popover.
void AnswerActions::setLine(const ChatLine &line) {
    if (line.id != m_line.id) {
        // A reused row starts afresh for another answer.
        m_copied.reset();
        m_reason.reset();
        m_note.clear();
        if (m_popover)
            m_popover->hide();
    }
    m_line = line;
    refresh();
}

// Nothing in the row shows the reason, so there is no refresh here; the popover updates its chips
// after calling this.
void AnswerActions::setReason(std::optional<Reason> reason) { m_reason = reason; }

void AnswerActions::elaborate() {
    if (!m_model || m_model->askChat()->chatting())
        return;
    m_model->askPipeline()->ask(elaborateQuestion, tr("Elaborate"), false, {}, true, std::nullopt);
}

void AnswerActions::copyText() {
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_line.text);
    flash(QStringLiteral("text"));
}

void AnswerActions::copyImage() {
    // The image is made before the clipboard is touched, so when rendering gives nothing, the
    // user's clipboard keeps its content and no checkmark appears.
    const std::optional<QImage> image = AnswerImage::render(m_line.text, imageWidth);
    if (!image)
        return;
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    auto *data = new QMimeData;
    data->setImageData(*image);
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    clipboard->setMimeData(data);
    flash(QStringLiteral("image"));
}

// Works as a toggle: an answer rated up loses its rating, while an unrated one or one rated down
// becomes rated up. No reason or note goes with it.
void AnswerActions::rateUp() {
    if (!m_model)
        return;
    const bool up = m_line.rating == ChatLine::Rating::Up;
    m_model->askChat()->rate(m_line.id, up ? std::nullopt : std::optional(ChatLine::Rating::Up), std::nullopt,
                             std::nullopt);
}

void AnswerActions::rateDown() {
    if (!m_model)
        return;
    // A second click on a bad rating removes it at once, without asking. Otherwise the popover
    // opens first and the rating waits for submit(), so closing the popover leaves the answer as
    // it was.
    if (m_line.rating == ChatLine::Rating::Down) {
        m_model->askChat()->rate(m_line.id, std::nullopt, std::nullopt, std::nullopt);
        return;
    }
    setAskingWhy(true);
}

void AnswerActions::setAskingWhy(bool asking) {
    if (asking == m_askingWhy)
        return;
    // The flag must change before the popover is hidden. Hiding runs WhatWasWrong::hideEvent(),
    // which calls this method with false again, and that inner call then returns at the first
    // test.
    m_askingWhy = asking;
    if (asking) {
        // The popover is built on first use and kept, so it has to be refreshed on each opening to
        // show the current reason and note. The size is adjusted before the move because the
        // position depends on the width.
        if (!m_popover)
            m_popover = new WhatWasWrong(*this);
        m_popover->refresh();
        m_popover->adjustSize();
        // Under the button, its arrow side on the button's bottom edge.
        const QPoint below = m_down->mapToGlobal(QPoint(m_down->width() / 2, m_down->height()));
        // Centres the popover on the button with a gap of 2 pixels. With a button 26 wide and a
        // popover of 340, the left edge lies 13 - 170 = -157 from the button's left edge.
        m_popover->move(below.x() - m_popover->width() / 2, below.y() + 2);
        m_popover->show();
    } else if (m_popover && m_popover->isVisible()) {
        m_popover->hide();
    }
}

void AnswerActions::submit(bool retry) {
    if (!m_model)
        return;
    // A note of nothing but spaces counts as no note.
    const QString trimmed = Text::trimmed(m_note);
    const std::optional<QString> note = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    // The id, reason and note are copied because the members are cleared below, before retry()
    // needs them. The copied id also keeps both calls on the same answer if the row is bound to
    // another one in between.
    const QString id = m_line.id;
    const std::optional<Reason> reason = m_reason;
    QPointer<AppModel> model = m_model;
    model->askChat()->rate(id, ChatLine::Rating::Down, reason, note);
    setAskingWhy(false);
    m_reason.reset();
    m_note.clear();
    // Empties the popover's chips and text field too, now that the members are cleared; otherwise
    // the sent note would stay in the field.
    if (m_popover)
        m_popover->refresh();
    // The retry comes after the rating, with the same reason and note. The model is tested again
    // because calls have been made since the first test.
    if (retry && model)
        model->askChat()->retry(id, reason, note);
}

void AnswerActions::flash(const QString &kind) {
    m_copied = kind;
    refresh();
    QTimer::singleShot(flashMs, this, [this, kind] {
        // A later copy of the other kind wins: after text and then image, the timer for text finds
        // "image" and leaves its checkmark alone. If setLine() has cleared the mark meanwhile,
        // nothing happens.
        if (m_copied == kind) {
            m_copied.reset();
            refresh();
        }
    });
}

// Maps the current state to an icon name without storing anything, so refresh() can compare the
// names with those last shown. A button outside the four gives an empty name.
QString AnswerActions::symbolOf(QToolButton *button) const {
    if (button == m_copy)
        return m_copied == QStringLiteral("text") ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    if (button == m_image)
        return m_copied == QStringLiteral("image") ? QStringLiteral("checkmark") : QStringLiteral("photo");
    if (button == m_up)
        return m_line.rating == ChatLine::Rating::Up ? QStringLiteral("hand.thumbsup.fill") : QStringLiteral("hand.thumbsup");
    if (button == m_down)
        return m_line.rating == ChatLine::Rating::Down ? QStringLiteral("hand.thumbsdown.fill")
                                                       : QStringLiteral("hand.thumbsdown");
    return {};
}

void AnswerActions::refresh() {
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    // A streamed answer rebinds its row on every chunk: icons and the style sheet are
    // set again only when they would look different (a style sheet repolishes the button).
    QStringList symbols;
    // This list and the one in the loop below must keep the same order, since the names are
    // matched to the buttons by position.
    for (QToolButton *b : {m_copy, m_image, m_up, m_down})
        symbols << symbolOf(b);
    // The colour is compared as well as the names, because it is drawn into the icons: a palette
    // change needs new icons even when the names stay the same.
    if (symbols != m_shownSymbols || secondary != m_shownSecondary) {
        int i = 0;
        for (QToolButton *b : {m_copy, m_image, m_up, m_down})
            b->setIcon(Symbols::icon(symbols[i++], secondary));
        m_shownSymbols = symbols;
    }
    // Once the model is gone the button stays disabled.
    m_elaborate->setEnabled(m_model && !m_model->askChat()->chatting());
    const QColor border = AskLook::withAlpha(NamedColors::color(NamedColor::Label, palette()), 0.2f);
    const QString sheet = QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 11px; padding: 4px 12px;"
                                         " color: %2; background: transparent; }")
                              .arg(border.name(QColor::HexArgb), secondary.name(QColor::HexArgb));
    if (sheet != m_elaborate->styleSheet())
        m_elaborate->setStyleSheet(sheet);
    m_shownSecondary = secondary;
}

void AnswerActions::changeEvent(QEvent *event) {
    // The icons and the style sheet hold fixed colours taken from the palette, so they do not
    // follow a theme change by themselves.
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
