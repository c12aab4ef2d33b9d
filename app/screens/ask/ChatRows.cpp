/*
 * Builds the conversation's rows: the question bubble, the answer with its offers and notes, and
 * the status line. A row is filled by bind, which may be called again on the same widget as the
 * line grows or changes; chips and connect buttons are then reused. UserBubble has no layout and
 * takes both its height and its placement from layoutFor, while AnswerBubble stacks its parts in a
 * column layout. The answer's copy, save and canvas actions keep only the line's id and look the
 * line up in the model when used, so they act on its present state.
 */
#include "screens/ask/ChatRows.h"

#include "model/AppModel.h"
#include "model/ask/AskRules.h"
#include "model/navigation/MainNavigation.h"
#include "richtext/MarkdownView.h"
#include "richtext/MenuTextView.h"
#include "screens/ask/AnswerActions.h"
#include "screens/ask/AttachmentChip.h"
#include "widgets/BusyIndicator.h"
#include "widgets/FlowLayout.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/ShowThrough.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// A note's symbol in the secondary text colour, drawn again when the palette changes.
class NoteSymbol : public QLabel {
public:
    NoteSymbol(QString symbol, int size, QWidget *parent) : QLabel(parent), m_symbol(std::move(symbol)), m_size(size) {
        setFixedSize(size, size);
        draw();
    }

protected:
    void changeEvent(QEvent *event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            draw();
    }

private:
    void draw() {
        setPixmap(Symbols::pixmap(m_symbol, m_size, NamedColors::color(NamedColor::SecondaryLabel, palette()),
                                  devicePixelRatioF()));
    }
    QString m_symbol;
    int m_size;
};

// layoutFor adds these pads around the measured text and resizeEvent takes the same ones off, so
// the text view gets the width it was measured for. Change them here only, or lines may wrap
// differently from the measured height.
constexpr int bubblePadX = 14;
constexpr int bubblePadY = 9;
constexpr int chipSpacing = 6;

QColor tinted(NamedColor name, const QPalette &pal, float alpha) {
    QColor c = NamedColors::color(name, pal);
    c.setAlphaF(alpha);
    return c;
}

void setColor(QLabel *label, NamedColor name) {
    // Only the text role of the label's palette is replaced; its other colours stay.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, NamedColors::color(name, label->palette()));
    label->setPalette(pal);
}

// The question's text as typed: selectable, the shared context menu, no Markdown.
class QuestionText : public MenuTextView {
public:
    explicit QuestionText(QWidget *parent) : MenuTextView(parent) {
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFont(Fonts::system(14));
        document()->setDocumentMargin(0);
        showThrough(this);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    // Measures on a separate document, so the visible one is not laid out again and keeps its
    // selection. The width is the text's natural one, rounded up with one pixel to spare so that
    // rounding does not cause a wrap, but never above the given width: a natural 120.4 gives 122,
    // while 900 in a width of 480 gives 480 and wraps. The font and zero margin must match those
    // set in the constructor.
    QSizeF measure(qreal width) const {
        QTextDocument copy;
        copy.setDefaultFont(font());
        copy.setDocumentMargin(0);
        copy.setPlainText(toPlainText());
        const qreal natural = copy.idealWidth();
        copy.setTextWidth(std::min<qreal>(width, std::ceil(natural) + 1));
        return {std::min<qreal>(width, std::ceil(natural) + 1), std::ceil(copy.size().height())};
    }
};
} // namespace

// ---- question -------------------------------------------------------------------

UserBubble::UserBubble(ChatRowContext context, QWidget *parent)
    : QWidget(parent), m_c(std::move(context)), m_text(new QuestionText(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void UserBubble::bind(const ChatLine &line) {
    const std::vector<ChatAttachment> files = line.attachments.value_or(std::vector<ChatAttachment>{});
    const QString root = m_c.model ? m_c.model->folder() : QString();
    // Chips are matched to files by position: surplus ones are deleted from the end, missing ones
    // are added, and the kept ones get their new file below. A line without attachments ends with
    // no chips.
    while (m_chips.size() > qsizetype(files.size()))
        delete m_chips.takeLast();
    while (m_chips.size() < qsizetype(files.size())) {
        auto *chip = new AttachmentChip(root, {}, this);
        // A child added to a parent already on screen stays hidden until shown, and no layout here
        // does that.
        chip->show();
        m_chips << chip;
    }
    for (size_t i = 0; i < files.size(); ++i)
        m_chips[qsizetype(i)]->setFile(files[i]);
    // Setting the text again would drop the reader's selection, so equal text is left alone.
    if (m_text->toPlainText() != line.text)
        m_text->setPlainText(line.text);
    updateGeometry();
    // New chips or text can leave the row's size as it was, and then no resize event comes. The
    // handler is therefore called directly; it does not use its argument, so null will do.
    if (width() > 0)
        resizeEvent(nullptr);
    update();
}

QString UserBubble::text() const { return m_text->toPlainText(); }

// Computes the places without moving anything, so that heightForWidth and resizeEvent share one
// result. At a width of 600 the room is min(520, 508) = 508, which leaves 480 for the text. Text
// measured at 122 then makes a bubble 150 wide starting at x = 450. In a very narrow row the room
// stops at 40, so the text width stays positive.
UserBubble::Geometry UserBubble::layoutFor(int width) const {
    Geometry g;
    const int avail = std::max(40, std::min(width - leftGap, maxTextWidth + 2 * bubblePadX));
    int y = 0;
    if (!m_chips.isEmpty()) {
        QList<QSize> sizes;
        for (AttachmentChip *c : m_chips)
            sizes << c->sizeHint();
        // The chips are measured first, then placed in a box of just that width against the right
        // edge. A flow of 200 x 32 in a row of 600 starts at x = 400 and puts the bubble at y =
        // 38.
        const QSize flow = FlowLayout::measure(sizes, avail, chipSpacing);
        const QRect bounds(width - flow.width(), 0, flow.width(), flow.height());
        g.chips = FlowLayout::place(sizes, bounds, chipSpacing);
        y = flow.height() + 6;
    }
    // The cast holds because the constructor creates m_text as a QuestionText; the member has the
    // base type since that class is local to this source.
    const QSizeF text = static_cast<const QuestionText *>(m_text)->measure(avail - 2 * bubblePadX);
    const int w = int(text.width()) + 2 * bubblePadX;
    const int h = int(text.height()) + 2 * bubblePadY;
    g.bubble = QRect(width - w, y, w, h);
    g.height = y + h;
    return g;
}

int UserBubble::heightForWidth(int width) const { return layoutFor(width).height; }
// The height depends on the width, so the hint gives the height for a sample width of 600; layouts
// get the real one from heightForWidth.
QSize UserBubble::sizeHint() const { return {600, heightForWidth(600)}; }

void UserBubble::resizeEvent(QResizeEvent *) {
    const Geometry g = layoutFor(width());
    for (int i = 0; i < m_chips.size() && i < g.chips.size(); ++i)
        m_chips[i]->setGeometry(g.chips[i]);
    // Kept for paintEvent, which draws the background at the place last laid out.
    m_bubble = g.bubble;
    m_text->setGeometry(g.bubble.adjusted(bubblePadX, bubblePadY, -bubblePadX, -bubblePadY));
}

void UserBubble::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(m_bubble), 14, 14);
    p.fillPath(path, tinted(NamedColor::Label, palette(), 0.08f));
}

// ---- answer ----------------------------------------------------------------------

AnswerBubble::AnswerBubble(ChatRowContext context, QWidget *parent)
    : QWidget(parent), m_c(std::move(context)), m_markdown(new MarkdownView(this)), m_connectRow(new QWidget(this)),
      m_connectLayout(new QHBoxLayout(m_connectRow)), m_canvasRow(new QWidget(this)), m_canvasLabel(new QLabel(m_canvasRow)),
      m_canvasBusy(new BusyIndicator(10, m_canvasRow)), m_canvasButton(new QPushButton(m_canvasRow)),
      m_task(new QLabel(this)), m_remembered(new QLabel(this)), m_actions(new AnswerActions(*m_c.model, this)) {
    // The model must exist when the row is built, because AnswerActions takes it by reference.
    // Later uses check the pointer, as the model may go before the row does.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 40, 0);
    column->setSpacing(8);
    m_markdown->setScale(1.0);
    m_markdown->setSoftBreaks(true);
    TextSource source;
    // These entries are set once and serve whatever line is bound later, since their handlers find
    // it through m_id.
    source.messageActions = {
        MessageAction{tr("Copy whole answer"), [this] { copyWholeAnswer(); }},
        MessageAction{tr("Save to Artifacts as a document"), [this] { saveToArtifacts(false); }},
        MessageAction{tr("Save to Artifacts as a presentation"), [this] { saveToArtifacts(true); }},
    };
    m_markdown->setSource(source);
    column->addWidget(m_markdown);

    m_connectLayout->setContentsMargins(0, 0, 0, 0);
    m_connectLayout->setSpacing(8);
    // The stretch stays last: bind inserts each button at the index equal to the number of buttons
    // so far, which is just before it, and so they keep to the left in order.
    m_connectLayout->addStretch(1);
    column->addWidget(m_connectRow);

    auto *canvas = new QHBoxLayout(m_canvasRow);
    canvas->setContentsMargins(0, 2, 0, 0);
    canvas->setSpacing(8);
    m_canvasLabel->setFont(TextStyles::caption());
    setColor(m_canvasLabel, NamedColor::SecondaryLabel);
    m_canvasButton->setCursor(Qt::PointingHandCursor);
    canvas->addWidget(m_canvasBusy);
    canvas->addWidget(m_canvasLabel);
    canvas->addWidget(m_canvasButton);
    canvas->addStretch(1);
    column->addWidget(m_canvasRow);
    connect(m_canvasButton, &QPushButton::clicked, this, [this] {
        const std::optional<ChatLine> line = current();
        if (!line || !m_c.model)
            return;
        WorkspaceItems *items = m_c.model->workspaceItems();
        const auto &archive = m_c.model->data()->archive();
        // Checked again on the click, not taken from the last bind: the canvas may have been
        // removed or made since. An id whose item is no longer in the archive counts as no canvas,
        // and a new one is asked for.
        const bool exists = line->canvasID && std::any_of(archive.begin(), archive.end(), [&](const ArchiveItem &a) {
                                return a.id == *line->canvasID;
                            });
        if (exists) {
            items->setArchiveFocus(*line->canvasID);
            if (m_c.nav)
                m_c.nav->setSection(MainNavigation::Section::Archive);
        } else {
            items->makeCanvas(line->id);
        }
    });

    for (auto [l, symbol] : {std::pair{m_task, QStringLiteral("checklist")}, {m_remembered, QStringLiteral("brain")}}) {
        l->setFont(TextStyles::caption());
        l->setTextFormat(Qt::PlainText);
        setColor(l, NamedColor::SecondaryLabel);
        // The note's symbol before it, in the same colour; the row shows and hides with the note.
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(new NoteSymbol(symbol, QFontMetrics(l->font()).height() - 3, row));
        // The label moves from the bubble into the row, which makes the row its parentWidget. bind
        // relies on that to show or hide symbol and text together.
        l->setParent(row);
        line->addWidget(l, 1);
        row->setVisible(false);
        column->addWidget(row);
    }
    column->addWidget(m_actions);
    column->addStretch(0);
}

// Searches the chat for the bound id and returns a copy, which stays valid if the chat changes
// while the caller works. Empty when the model is gone or the line is no longer there.
std::optional<ChatLine> AnswerBubble::current() const {
    if (!m_c.model)
        return std::nullopt;
    for (const ChatLine &l : m_c.model->askChat()->chat())
        if (l.id == m_id)
            return l;
    return std::nullopt;
}

void AnswerBubble::bind(const ChatLine &line) {
    // The id is taken before anything else, so the handlers refer to the new line even when bind
    // returns early without a model.
    m_id = line.id;
    // While an answer is being written bind may come often; Markdown that has not changed is not
    // set again.
    if (m_markdown->markdown() != line.text)
        m_markdown->setMarkdown(line.text);
    if (!m_c.model)
        return;
    AskChat *chat = m_c.model->askChat();
    const std::vector<ChatLine> &lines = chat->chat();
    const bool producing = AskRules::beingProduced(line, lines, chat->chatting());
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());

    // Connect offers.
    const QStringList names = line.connect.value_or(QStringList());
    // Buttons are reused by position, so one button can stand for different sources over time. Its
    // handler therefore reads the name from the sourceName property on the click instead of
    // capturing it.
    while (m_connectButtons.size() > names.size())
        delete m_connectButtons.takeLast();
    while (m_connectButtons.size() < names.size()) {
        auto *b = new QPushButton(m_connectRow);
        b->setCursor(Qt::PointingHandCursor);
        m_connectLayout->insertWidget(m_connectButtons.size(), b);
        connect(b, &QPushButton::clicked, this, [this, b] {
            if (m_c.model)
                m_c.model->askSources()->connectSource(b->property("sourceName").toString());
        });
        m_connectButtons << b;
    }
    const QStringList connectedNames = m_c.model->askSources()->connectedSourceNames();
    for (int i = 0; i < names.size(); ++i) {
        // A source already connected keeps its button, but disabled and without the link icon.
        const bool on = AskRules::connected(names[i], connectedNames);
        QPushButton *b = m_connectButtons[i];
        b->setProperty("sourceName", names[i]);
        b->setText(AskRules::connectLabel(names[i], on));
        b->setIcon(on ? QIcon() : Symbols::icon(QStringLiteral("link"), secondary));
        b->setEnabled(!on);
    }
    m_connectRow->setVisible(!names.isEmpty());

    // Canvas offer.
    const auto &archive = m_c.model->data()->archive();
    // A canvasID alone is not enough: its item must still be in the archive for the canvas to
    // count as existing.
    const bool exists = line.canvasID && std::any_of(archive.begin(), archive.end(), [&](const ArchiveItem &a) {
                            return a.id == *line.canvasID;
                        });
    const bool making = m_c.model->workspaceItems()->makingCanvas().contains(line.id);
    const AskRules::CanvasOffer offer = AskRules::canvasOffer(line, lines, chat->chatting(), exists, making);
    // The offer decides which parts show: None hides the whole row, Making shows spinner and
    // label, Open the button alone, and Offer label and button.
    m_canvasRow->setVisible(offer != AskRules::CanvasOffer::None);
    m_canvasBusy->setVisible(offer == AskRules::CanvasOffer::Making);
    m_canvasButton->setVisible(offer == AskRules::CanvasOffer::Open || offer == AskRules::CanvasOffer::Offer);
    // The icon is made again only when its colour differs from the last one. The stored colour
    // starts out invalid, so the first bind sets the icon.
    if (secondary != m_canvasIconColor) {
        m_canvasButton->setIcon(Symbols::icon(QStringLiteral("square.grid.2x2"), secondary));
        m_canvasIconColor = secondary;
    }
    m_canvasLabel->setVisible(offer != AskRules::CanvasOffer::Open);
    if (offer == AskRules::CanvasOffer::Open) {
        m_canvasButton->setText(tr("Open canvas"));
        m_canvasButton->setToolTip(QString());
    } else if (offer == AskRules::CanvasOffer::Making) {
        m_canvasLabel->setText(tr("Making a canvas\u2026"));
    } else {
        // None ends up here as well; its texts are set but the row is hidden.
        m_canvasLabel->setText(tr("Turn this into a canvas?"));
        m_canvasButton->setText(tr("Make canvas"));
        m_canvasButton->setToolTip(tr("An interactive page with checklists you can tick and sections you can open, "
                                      "saved in Artifacts"));
    }

    // Task and memory notes.
    m_task->parentWidget()->setVisible(line.taskUpdated.has_value());
    if (line.taskUpdated)
        m_task->setText(AskRules::taskUpdatedLabel(*line.taskUpdated));
    const QStringList facts = line.remembered.value_or(QStringList());
    m_remembered->parentWidget()->setVisible(!facts.isEmpty());
    m_remembered->setText(AskRules::rememberedLabel(facts.size()));
    m_remembered->setToolTip(AskRules::rememberedTooltip(facts));

    // The actions wait until there is text and it is no longer being produced. They get the line
    // even while hidden, so they are up to date when they appear.
    m_actions->setVisible(!line.text.isEmpty() && !producing);
    m_actions->setLine(line);
    updateGeometry();
}

// Goes through the layout so that the column's margins count, including the 40 kept free at the
// right, which narrows the Markdown and can make it taller.
int AnswerBubble::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// Joins what the row shows with a space, for example "Turn this into a canvas? Make canvas" for an
// open offer, or the button's text alone once the canvas exists.
QString AnswerBubble::canvasText() const {
    if (m_canvasRow->isHidden())
        return {};
    QStringList parts;
    if (!m_canvasLabel->isHidden())
        parts << m_canvasLabel->text();
    if (!m_canvasButton->isHidden())
        parts << m_canvasButton->text();
    return parts.join(QLatin1Char(' '));
}

void AnswerBubble::copyWholeAnswer() {
    const std::optional<ChatLine> line = current();
    if (!line)
        return;
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    // This is the line's stored text, Markdown marks included, not the rendered text.
    clipboard->setText(line->text);
}

void AnswerBubble::saveToArtifacts(bool presentation) {
    const std::optional<ChatLine> line = current();
    if (!line || !m_c.model)
        return;
    // The question before this answer is looked up by the line's id and saved along with the text.
    const QString question = AskRules::previousQuestion(m_c.model->askChat()->chat(), line->id);
    m_c.model->workspaceItems()->saveToArchive(line->text,
                                               presentation ? ArchiveItem::Kind::Presentation : ArchiveItem::Kind::Document,
                                               question, {}, std::nullopt);
}

// ---- status -----------------------------------------------------------------------

StatusRow::StatusRow(QWidget *parent) : QWidget(parent), m_label(new QLabel(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label->setFont(TextStyles::callout());
    m_label->setTextFormat(Qt::PlainText);
    setColor(m_label, NamedColor::SecondaryLabel);
    // No pointer to the spinner is kept: the row owns it and bind changes only the text.
    row->addWidget(new BusyIndicator(12, this));
    row->addWidget(m_label);
    row->addStretch(1);
}

void StatusRow::bind(const QString &text) { m_label->setText(text); }
QString StatusRow::text() const { return m_label->text(); }

} // namespace doduvadiv::app
