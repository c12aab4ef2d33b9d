/*
 * Keeps the card where a question is typed in step with the model and the screen around it.
 * Changes of the draft, the chat, the scope, the meetings, the memory and one setting all lead to
 * refresh(), which reads the whole state again and rewrites the widgets. User actions go the other
 * way: typing, sending, picking files and picking a scope leave as signals, while removing a chip
 * or pasting an image goes straight to the chat. The screen's input and skipped names have no
 * signal connected here, so a change of them shows at the next refresh().
 */
#include "screens/ask/ComposerCard.h"

#include "model/AppModel.h"
#include "screens/ask/AskLook.h"
#include "model/ask/AskRules.h"
#include "model/ask/AttachmentProcessor.h"
#include "richtext/ComposerField.h"
#include "screens/ask/AttachmentChip.h"
#include "widgets/FlowLayout.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/ShowThrough.h"
#include "widgets/MenuButton.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// Caps the meetings in the scope menu. With the entry for all meetings and the separator, the menu
// holds 22 actions at most.
constexpr int maxScopeMeetings = 20;
// The accent glow around the card, painted in its margin: a blur effect would
// draw the whole card again off screen on every change of a chip.
constexpr int glow = 6;

// White arrow on the accent colour when it can send, a muted arrow on a faint circle otherwise.
class RoundSend : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Draws the whole button without calling the base class, so the style's frame, hover and
    // pressed looks do not appear. Only the enabled state picks the colours.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isEnabled();
        const QColor fill = on ? NamedColors::color(NamedColor::Accent, palette())
                               : AskLook::withAlpha(NamedColors::color(NamedColor::Label, palette()), 0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // The inset of half a pixel keeps the smoothed edge inside the widget: a button of 28 gets
        // a circle of 27.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        const QColor arrow = on ? QColor(Qt::white) : NamedColors::color(NamedColor::SecondaryLabel, palette());
        const QPixmap pixmap = Symbols::pixmap(QStringLiteral("arrow.up"), 13, arrow, devicePixelRatioF());
        // Whole-number division: (28 - 13) / 2 is 7, so the arrow has 7 pixels before it and 8
        // after. The target is in logical units, which keeps it at 13 on dense screens too.
        p.drawPixmap(QRect(QPoint((width() - 13) / 2, (height() - 13) / 2), QSize(13, 13)), pixmap);
    }
};
} // namespace

// The screen is kept by reference and must outlive the card. The members are made here for both
// forms, except the badge and its icon, which stay null in the compact one.
ComposerCard::ComposerCard(Screen &screen, bool expanded, QWidget *parent)
    : QWidget(parent), m_screen(screen), m_expanded(expanded), m_chipBox(new QWidget(this)), m_skipped(new QLabel(this)),
      m_field(new ComposerField(this)), m_attach(new QToolButton(this)), m_scope(new QToolButton(this)),
      m_send(new RoundSend(this)) {
    AppModel &model = screen.model();
    auto *column = new QVBoxLayout(this);
    // Each margin includes the glow, since the visible card is painted that far inside the widget.
    // Expanded, the top is 14 + 6 = 20; compact, it is 8 + 6 = 14.
    column->setContentsMargins(16 + glow, (expanded ? 14 : 8) + glow, (expanded ? 12 : 8) + glow, (expanded ? 14 : 8) + glow);
    column->setSpacing(10);
    // Not kept in a member: refreshChips() reaches it as the layout of m_chipBox.
    new FlowLayout(m_chipBox, 6);
    column->addWidget(m_chipBox);
    m_skipped->setFont(TextStyles::caption());
    // File names may hold characters that look like markup; plain text shows them as they are.
    m_skipped->setTextFormat(Qt::PlainText);
    m_skipped->setWordWrap(true);
    column->addWidget(m_skipped);

    m_field->setFont(Fonts::system(14));
    m_field->setMaxLines(8);
    m_field->setFrameShape(QFrame::NoFrame);
    showThrough(m_field);
    m_field->setMinimumHeight(expanded ? 40 : 22);
    m_field->pasteFiles = [this](const QMimeData *data) { return m_screen.pasteFiles(data); };
    connect(m_field, &ComposerField::textEdited, this, &ComposerCard::inputEdited);
    connect(m_field, &ComposerField::sendRequested, this, &ComposerCard::sendRequested);

    m_attach->setAutoRaise(true);
    m_attach->setCursor(Qt::PointingHandCursor);
    m_attach->setIconSize(QSize(14, 14));
    m_attach->setToolTip(tr("Add files, images, audio or video (or drag them here)"));
    m_attach->setAccessibleName(tr("Add files"));
    connect(m_attach, &QToolButton::clicked, this, &ComposerCard::pickFilesRequested);

    m_scope->setAutoRaise(true);
    m_scope->setFont(TextStyles::callout());
    // The button has no action of its own, so a click opens the menu at once.
    m_scope->setPopupMode(QToolButton::InstantPopup);
    hideMenuArrow(m_scope);
    m_scope->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_scope->setToolTip(tr("What Ask answers from. Picking another starts a new chat."));
    m_scope->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // setMenu() does not take ownership, so the button is made the menu's parent.
    auto *menu = new QMenu(m_scope);
    m_scope->setMenu(menu);
    // The menu stays empty until it is first opened and is filled anew each time, so it needs no
    // update when meetings change.
    connect(menu, &QMenu::aboutToShow, this, &ComposerCard::buildScopeMenu);

    m_send->setFixedSize(28, 28);
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setAccessibleName(tr("Send"));
    connect(m_send, &QToolButton::clicked, this, &ComposerCard::sendRequested);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // Expanded, the field has a line to itself above the controls. Compact, it shares the row and
    // takes the spare width through its stretch of 1.
    if (expanded) {
        column->addWidget(m_field);
        m_badge = new QLabel(this);
        m_badge->setFont(TextStyles::caption());
        m_badgeIcon = new QLabel(this);
        row->addWidget(m_attach);
        row->addWidget(m_scope);
        row->addStretch(1);
        // The symbol sits tight against its text: one badge, not two controls.
        auto *badge = new QHBoxLayout;
        badge->setSpacing(3);
        badge->addWidget(m_badgeIcon);
        badge->addWidget(m_badge);
        row->addLayout(badge);
        row->addWidget(m_send);
    } else {
        row->addWidget(m_field, 1);
        row->addWidget(m_scope);
        row->addWidget(m_attach);
        row->addWidget(m_send);
    }
    column->addLayout(row);

    AskChat *chat = model.askChat();
    connect(chat, &AskChat::chatDraftChanged, this, &ComposerCard::refresh);
    connect(chat, &AskChat::chattingChanged, this, &ComposerCard::refresh);
    connect(chat, &AskChat::chatScopeChanged, this, &ComposerCard::refresh);
    connect(model.meetings(), &MeetingList::meetingsChanged, this, &ComposerCard::refresh);
    connect(model.memory(), &WorkspaceMemory::mirnChanged, this, &ComposerCard::refresh);
    connect(model.settings(), &AppSettings::useMirnChanged, this, &ComposerCard::refresh);
    // The texts, icons and enabled state that depend on the model were left open above; this first
    // call fills them.
    refresh();
}

// Goes through m_chipOrder because the hash has no order of its own. refreshChips() changes both
// together, so each id in the order has its chip in the hash.
QList<AttachmentChip *> ComposerCard::chips() const {
    QList<AttachmentChip *> out;
    for (const QString &id : m_chipOrder)
        out << m_chips.value(id);
    return out;
}

// Compares the ids first and refills the layout only when they differ. Going from drafts A, B to
// B, C empties the layout, deletes the chip of A, reuses that of B and makes one for C.
void ComposerCard::refreshChips() {
    const std::vector<ChatAttachment> &draft = m_screen.model().askChat()->chatDraft();
    QList<QString> order;
    for (const ChatAttachment &a : draft)
        order << a.id;
    if (order != m_chipOrder) {
        // Chips keep their widgets by id; the flow is filled again in draft order.
        QLayout *flow = m_chipBox->layout();
        // takeAt() hands over the layout item, which has to be deleted here. That frees the item
        // only; the chip widget lives on under m_chipBox.
        while (flow->count() > 0)
            delete flow->takeAt(0);
        // erase() already returns the next entry, so the iterator advances by hand only when the
        // chip is kept.
        for (auto it = m_chips.begin(); it != m_chips.end();) {
            if (!order.contains(it.key())) {
                delete it.value();
                it = m_chips.erase(it);
            } else {
                ++it;
            }
        }
        for (const ChatAttachment &a : draft) {
            // A reference into the hash: an unknown id inserts a null entry, and assigning to chip
            // below stores the new widget there.
            AttachmentChip *&chip = m_chips[a.id];
            if (!chip) {
                // The callback runs long after this loop, when the attachment it refers to may be
                // gone, so it captures a copy of the id.
                const QString id = a.id;
                chip = new AttachmentChip(m_screen.model().folder(), [this, id] {
                    m_screen.model().askChat()->removeDraftAttachment(id);
                }, m_chipBox);
            }
            flow->addWidget(chip);
        }
        m_chipOrder = order;
    }
    // Runs even when the ids are unchanged, so an attachment that changed under the same id still
    // reaches its chip.
    for (const ChatAttachment &a : draft)
        m_chips.value(a.id)->setFile(a);
    m_chipBox->setVisible(!draft.empty());
    m_chipBox->updateGeometry();
}

// Can be called at any time and as often as needed, since it derives everything from the current
// state. Colours are looked up on each call, which lets changeEvent() use it for a new palette.
void ComposerCard::refresh() {
    AppModel &model = m_screen.model();
    AskChat *chat = model.askChat();
    const QPalette &pal = palette();
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, pal);
    refreshChips();

    const QStringList skipped = m_screen.skipped();
    m_skipped->setVisible(!skipped.isEmpty());
    m_skipped->setText(AskRules::skippedNotice(skipped));
    QPalette orange = m_skipped->palette();
    orange.setColor(QPalette::WindowText, NamedColors::color(NamedColor::Orange, pal));
    m_skipped->setPalette(orange);

    const MeetingRecord *scope = m_screen.scopeMeeting();
    m_field->setPlaceholder(AskRules::placeholder(m_expanded, scope != nullptr));
    // The screen owns the text. An edit leaves as inputEdited and this line puts back what input()
    // holds, so the screen must store the edit before the next refresh.
    m_field->setText(m_screen.input());
    m_attach->setIcon(Symbols::icon(QStringLiteral("paperclip"), secondary));
    m_scope->setText(scope ? scope->displayTitle() : tr("All meetings"));
    QPalette scopePal = m_scope->palette();
    scopePal.setColor(QPalette::ButtonText, secondary);
    m_scope->setPalette(scopePal);

    // Null in the compact form, which has no badge.
    if (m_badge) {
        const bool mirn = model.memory()->memorySource() == MemorySource::Mirn;
        const QColor tertiary = NamedColors::color(NamedColor::TertiaryLabel, pal);
        // A colour with alpha: through the palette (a rich-text colour name would drop it).
        m_badge->setTextFormat(Qt::PlainText);
        m_badge->setText(AskRules::memoryBadgeText(mirn));
        QPalette badgePal = m_badge->palette();
        badgePal.setColor(QPalette::WindowText, tertiary);
        m_badge->setPalette(badgePal);
        // Scales the symbol with the text: a font size of 11 gives 12.65, rounded to 13.
        const int size = qRound(Fonts::size(m_badge->font()) * 1.15);
        m_badgeIcon->setPixmap(Symbols::pixmap(QStringLiteral("brain"), size, tertiary, devicePixelRatioF()));
        m_badgeIcon->setToolTip(AskRules::memoryBadgeTooltip(mirn));
        m_badge->setToolTip(AskRules::memoryBadgeTooltip(mirn));
        m_badge->setAccessibleName(AskRules::memoryBadgeText(mirn));
    }
    const bool can = m_screen.canSend();
    m_send->setEnabled(can);
    m_send->setToolTip(AskRules::sendTooltip(chat->draftIsProcessing()));
    // An unchanged enabled state asks for no repaint by itself, so one is requested here.
    m_send->update();
}

// clear() deletes the actions the menu owns, so action pointers from an earlier build must not be
// kept.
void ComposerCard::buildScopeMenu() {
    QMenu *menu = m_scope->menu();
    menu->clear();
    menu->addAction(tr("All meetings and history"), this, [this] { Q_EMIT newChatRequested(std::nullopt); });
    menu->addSeparator();
    const MeetingSnapshotPtr visible = m_screen.model().workspaceItems()->visibleMeetings();
    int n = 0;
    for (const MeetingRecord &m : visible->meetings) {
        // The count rises after the comparison: meetings 1 to 20 pass with n from 0 to 19, and the
        // 21st stops the loop.
        if (n++ >= maxScopeMeetings)
            break;
        const QString id = m.id;
        QAction *a = menu->addAction(AskRules::scopeEntry(m.displayTitle(), m.startedAt));
        connect(a, &QAction::triggered, this, [this, id] { Q_EMIT newChatRequested(id); });
    }
}

// Builds the menu first, as it may be empty or out of date when it has not just been opened.
// Keeping the separator as an entry makes the positions match chooseScopeEntry(): 0 is all
// meetings, 1 the separator, 2 the first meeting.
QStringList ComposerCard::scopeEntries() {
    buildScopeMenu();
    QStringList out;
    for (QAction *a : m_scope->menu()->actions())
        out << (a->isSeparator() ? QString() : a->text());
    return out;
}

// The index counts in a menu built at this moment. Outside the range value() gives null and
// nothing happens; the separator has no handler, so choosing it does nothing either.
void ComposerCard::chooseScopeEntry(int index) {
    buildScopeMenu();
    if (QAction *a = m_scope->menu()->actions().value(index))
        a->trigger();
}

void ComposerCard::paste(const QMimeData *data) {
    if (!data)
        return;
    bool tookFile = false;
    // Each local file goes out as a list of one: two copied files give two signals. Web addresses
    // are passed over and do not keep an image from being used.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile()) {
            Q_EMIT filesDropped({url.toLocalFile()});
            tookFile = true;
        }
    // A clipboard can hold a file and a picture of it together; once a file was taken, the image
    // is left out so that it is not added twice.
    if (tookFile || !data->hasImage())
        return;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return;
    // The image has to become an attachment in the model's folder before processing can start.
    // When the import gives none, the draft stays as it is.
    if (const std::optional<ChatAttachment> a = AttachmentProcessor::importImage(image, m_screen.model().folder()))
        m_screen.model().askChat()->startProcessing(*a);
}

// Reached when the card has the focus or a focused child passes the key on. The field has its own
// way for files, the pasteFiles hook set in the constructor.
void ComposerCard::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Paste)) {
        paste(QApplication::clipboard()->mimeData());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ComposerCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_expanded ? 16 : 22;
    // The extra half pixel puts the one-pixel edge line on pixel centres, so it stays sharp at
    // normal scale.
    const QRectF card = QRectF(rect()).adjusted(glow + 0.5, glow + 0.5, -glow - 0.5, -glow - 0.5);
    const QColor accent = NamedColors::color(NamedColor::Accent, palette());
    p.setBrush(Qt::NoBrush);
    for (int i = glow; i >= 1; --i) {
        // Fades outwards: ring 1, next to the card, has an alpha of 0.16 * 6 / 7 / 2, about 0.069,
        // and ring 6 about 0.011. The pen of 1.5 is wider than the step of 1, so the rings overlap
        // without gaps.
        p.setPen(QPen(AskLook::withAlpha(accent, 0.16f * float(glow + 1 - i) / float(glow + 1) / 2), 1.5));
        p.drawRoundedRect(card.adjusted(-i, -i, i, i), radius + i, radius + i);
    }
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    p.fillPath(path, palette().color(QPalette::Base));
    p.setPen(QPen(AskLook::withAlpha(NamedColors::color(NamedColor::Accent, palette()), 0.45f), 1));
    p.drawPath(path);
}

// Icons, the badge symbol and the child palettes hold colours worked out earlier, so a repaint
// alone would keep the old ones.
void ComposerCard::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
