/*
 * Shows the live chat under the cards: a history box that mirrors the rows of the chat model, and
 * a composer row for typing the next question. Typed text goes to m_input and on to the model as a
 * draft, send() passes the question to askLive(), and the lines come back through the chat model's
 * signals, which add, refill or remove row widgets. Handlers change m_open, m_input or the rows
 * and then call refresh(), which derives visibility, button states, height and scrolling from that
 * state and the models. m_rows, the chat model and the front of the rows layout must keep the same
 * order, since one row number indexes them all.
 */
#include "panel/LiveChat.h"

#include "model/AppModel.h"
#include "model/live/AnswerListModel.h"
#include "model/live/LiveChatModel.h"
#include "richtext/ChatMarkdown.h"
#include "richtext/ComposerField.h"
#include "richtext/RichSelectableText.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardParts.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace doduvadiv::app {

namespace {
// A rounded box filled with the label colour at a low opacity.
class Tinted : public QWidget {
public:
    Tinted(qreal opacity, QWidget *parent) : QWidget(parent), m_opacity(opacity) {}

protected:
    // The colour is looked up at each paint, so a changed palette shows at the next repaint with
    // nothing stored to update.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(CardParts::withAlpha(NamedColors::color(NamedColor::Label, palette()), m_opacity));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    qreal m_opacity;
};

bool blank(const QString &text) { return text.trimmed().isEmpty(); }
} // namespace

// The model must not be null here, because its chat and answer models are fetched at once; the
// later handlers do allow for m_model having become null.
LiveChat::LiveChat(AppModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_lines(model->live()->chatModel()), m_answers(model->live()->answerModel()) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());

    m_history = new Tinted(0.04, this);
    auto *historyLayout = new QVBoxLayout(m_history);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(m_history);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsBox = new QWidget;
    m_rowsBox->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(10, 10, 10, 10);
    m_rowsLayout->setSpacing(8);
    m_progress = new QWidget(m_rowsBox);
    auto *progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(6);
    progress->addWidget(new BusyIndicator(10, m_progress));
    m_progressLabel = CardParts::text(QString(), TextStyles::caption(), secondary, false, m_progress);
    progress->addWidget(m_progressLabel, 1);
    // The progress line and the stretch stay behind the message rows. Rows are inserted at their
    // model index, so with 3 rows the progress line sits at layout index 3.
    m_rowsLayout->addWidget(m_progress);
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_rowsBox);
    historyLayout->addWidget(m_scroll);
    // As tall as its conversation within its bounds: the card list above
    // gives way, the answer is not cut to the minimum.
    m_history->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_history->setFixedHeight(historyMinimum);
    m_history->hide();
    column->addWidget(m_history);

    auto *composerRow = new Tinted(0.06, this);
    auto *row = new QHBoxLayout(composerRow);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);
    row->addWidget(CardParts::symbol(QStringLiteral("sparkles"), 11, secondary, composerRow), 0, Qt::AlignVCenter);
    m_composer = new ComposerField(composerRow);
    m_composer->setMaxLines(4);
    m_composer->setFont(Fonts::system(12));
    row->addWidget(m_composer, 1);
    m_toggle = CardParts::button(QStringLiteral("chevron.up"), QString(), QStringLiteral("Show answers"), secondary, composerRow);
    m_send = CardParts::button(QStringLiteral("arrow.up.circle.fill"), QString(), QStringLiteral("Send"),
                               NamedColors::color(NamedColor::Accent, palette()), composerRow);
    m_send->setIconSize(QSize(18, 18));
    row->addWidget(m_toggle);
    row->addWidget(m_send);
    column->addWidget(composerRow);

    connect(m_composer, &ComposerField::textEdited, this, [this](const QString &text) {
        m_input = text;
        if (m_model)
            m_model->liveQuestions()->draftChanged(text);
        refresh();
    });
    connect(m_composer, &ComposerField::sendRequested, this, &LiveChat::send);
    connect(m_send, &QToolButton::clicked, this, &LiveChat::send);
    connect(m_toggle, &QToolButton::clicked, this, [this] { setOpen(!m_open); });

    LiveMeeting *live = model->live();
    // Starting values come from the models, so what exists already is not taken for a change: an
    // answer already running does not count as a newly started one, and the present first card not
    // as a new card.
    m_lineCount = m_lines->rowCount();
    m_chatting = model->liveQuestions()->liveChatting();
    if (m_answers->rowCount() > 0)
        m_firstAnswer = m_answers->idAt(0);
    connect(m_lines, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        for (int row = first; row <= last; ++row) {
            QWidget *widget = makeRow(m_lines->line(row));
            // The same index serves the list and the layout; a row put in only one of them would
            // shift every later lookup.
            m_rows.insert(row, widget);
            m_rowsLayout->insertWidget(row, widget);
        }
        refresh();
    });
    // Changed lines are refilled in their existing widget. Its kind was picked by role in
    // makeRow(), so a line has to keep its role for as long as its row lives.
    connect(m_lines, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row)
            fillRow(m_rows[row], m_lines->line(row));
        refresh();
    });
    connect(m_lines, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        // Goes from the last row to the first so that the indexes still to be removed stay valid.
        // Deleting a widget also takes it out of the layout.
        for (int row = last; row >= first; --row)
            delete m_rows.takeAt(row);
        refresh();
    });
    connect(m_lines, &QAbstractItemModel::modelReset, this, [this] {
        // m_lineCount still holds the count from the last refresh, so this test must come before
        // refresh() overwrites it. Going from 6 lines to 0 closes the history; going from 0 to 0
        // leaves m_open as it was.
        if (m_lines->rowCount() == 0 && m_lineCount > 0)
            m_open = false; // a new meeting began
        rebuildRows();
        refresh();
    });
    connect(model->liveQuestions(), &LiveQuestions::liveChattingChanged, this, [this] {
        const bool chatting = m_model && m_model->liveQuestions()->liveChatting();
        // Only the step from idle to chatting opens the history. A repeated signal while the same
        // answer runs does not reopen one that was closed meanwhile.
        if (chatting && !m_chatting)
            m_open = true; // an answer started, whoever asked
        m_chatting = chatting;
        refresh();
    });
    connect(model->liveQuestions(), &LiveQuestions::liveChatStatusChanged, this, &LiveChat::refresh);
    // Compares ids, not counts: a card added below the first leaves the history open. Emptying the
    // list resets m_firstAnswer, so the next card counts as different even if it has the earlier
    // id.
    auto answersMoved = [this] {
        const std::optional<QString> first =
            m_answers->rowCount() > 0 ? std::optional<QString>(m_answers->idAt(0)) : std::nullopt;
        // A different first answer closes the history so its card stays in view; an emptied list does not.
        if (first && first != m_firstAnswer)
            m_open = false;
        m_firstAnswer = first;
        refresh();
    };
    connect(m_answers, &QAbstractItemModel::rowsInserted, this, answersMoved);
    connect(m_answers, &QAbstractItemModel::rowsRemoved, this, answersMoved);
    connect(m_answers, &QAbstractItemModel::modelReset, this, answersMoved);
    connect(live, &LiveMeeting::currentChanged, this, [this] {
        if (m_model)
            m_composer->setPlaceholderText(m_model->live()->isActive() ? QStringLiteral("Ask about this call…")
                                                               : QStringLiteral("Ask about this meeting…"));
    });
    // Set once by hand, since the signal above reports later changes only.
    m_composer->setPlaceholderText(model->live()->isActive() ? QStringLiteral("Ask about this call…")
                                                     : QStringLiteral("Ask about this meeting…"));
    rebuildRows();
    refresh();
}

// Takes the same steps as typing does, and writes the text into the composer as well, so field,
// draft and buttons agree.
void LiveChat::setInput(const QString &text) {
    m_input = text;
    m_composer->setText(text);
    if (m_model)
        m_model->liveQuestions()->draftChanged(text);
    refresh();
}

void LiveChat::send() {
    const QString question = m_input.trimmed();
    // Blank input stays as typed; while an answer runs the question would be dropped, so it stays too.
    if (question.isEmpty() || !m_model || m_model->liveQuestions()->liveChatting())
        return;
    // The question was copied out of m_input beforehand, so handlers that run during this call
    // cannot alter it. The input is cleared only after it was handed over.
    m_model->liveQuestions()->askLive(question);
    m_input.clear();
    m_composer->setText(QString());
    m_open = true;
    refresh();
}

void LiveChat::setOpen(bool open) {
    m_open = open;
    refresh();
}

// Asks for the box's own hidden flag, so the answer holds even while the panel around it is not on
// screen.
bool LiveChat::historyShown() const { return !m_history->isHidden(); }

// Leaves out rows hidden for having no text, but still lists the others while the history itself
// is closed.
QStringList LiveChat::historyTexts() const {
    QStringList texts;
    for (QWidget *row : m_rows)
        if (!row->isHidden())
            texts.append(row->property("lineText").toString());
    return texts;
}

QString LiveChat::progressText() const { return m_progress->isHidden() ? QString() : m_progressLabel->text(); }

QWidget *LiveChat::makeRow(const ChatLine &line) {
    QWidget *row = nullptr;
    if (line.role == ChatLine::Role::User) {
        auto *label = CardParts::text(QString(), TextStyles::caption(QFont::DemiBold),
                                      NamedColors::color(NamedColor::SecondaryLabel, palette()), true, m_rowsBox);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        row = label;
    } else {
        row = new RichSelectableText(m_rowsBox);
    }
    fillRow(row, line);
    return row;
}

void LiveChat::fillRow(QWidget *row, const ChatLine &line) {
    // An unset property reads as empty text, so a new row with an empty line would look already
    // filled; the "built" mark forces that first fill. Later calls with unchanged text skip
    // rendering the Markdown again.
    if (row->property("lineText").toString() != line.text || row->property("built").isNull()) {
        row->setProperty("lineText", line.text);
        row->setProperty("built", true);
        if (auto *rich = qobject_cast<RichSelectableText *>(row))
            rich->setContent(ChatMarkdown::render(line.text));
        else if (auto *label = qobject_cast<QLabel *>(row))
            label->setText(line.text);
    }
    // An answer line without text yet stays hidden, and the progress line stands in for it until
    // the first characters arrive.
    row->setVisible(line.role == ChatLine::Role::User || !line.text.isEmpty());
}

// Removes the row widgets only; the progress line and the stretch are not in m_rows and stay, so
// inserting from index 0 puts the new rows ahead of them.
void LiveChat::rebuildRows() {
    qDeleteAll(m_rows);
    m_rows.clear();
    for (int row = 0; row < m_lines->rowCount(); ++row) {
        m_rows.append(makeRow(m_lines->line(row)));
        m_rowsLayout->insertWidget(row, m_rows.last());
    }
}

void LiveChat::refresh() {
    if (!m_model)
        return;
    const int count = m_lines->rowCount();
    const QString lastText = count > 0 ? m_lines->line(count - 1).text : QString();
    const bool chatting = m_model->liveQuestions()->liveChatting();
    const std::optional<QString> &status = m_model->liveQuestions()->liveChatStatus();
    // While chatting, a status always shows. Without one, the line shows until the last row has
    // text: an empty last row gives "Thinking…", and "Hel" hides it.
    const bool progress = chatting && (status || count == 0 || lastText.isEmpty());
    m_progress->setVisible(progress);
    m_progressLabel->setText(status.value_or(QStringLiteral("Thinking…")));
    // m_open is only the wish: with no lines and no running answer the box stays hidden even when
    // open.
    m_history->setVisible(m_open && (count > 0 || chatting));
    fitHistory();

    const bool inputEmpty = m_input.isEmpty();
    // The two buttons never show together. Empty input while idle gives the toggle, or neither
    // when there are no lines; typed text or a running answer gives the send button. Two spaces
    // show it disabled.
    m_toggle->setVisible(inputEmpty && !chatting && count > 0);
    CardParts::setSymbol(m_toggle, m_open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"),
                         NamedColors::color(NamedColor::SecondaryLabel, palette()));
    m_toggle->setToolTip(m_open ? QStringLiteral("Hide answers") : QStringLiteral("Show answers"));
    m_send->setVisible(!inputEmpty || chatting);
    // Off for input of only spaces and line breaks too: sending it would do nothing.
    m_send->setEnabled(!blank(m_input) && !chatting);

    // The value -1 tells an empty list from a list whose last line is empty, which has length 0.
    // Text growing from 5 to 8 characters scrolls down; a refresh that changes neither count nor
    // length leaves the reader's scroll position alone.
    const qsizetype lastLength = count == 0 ? -1 : lastText.size();
    if (count != m_lineCount || lastLength != m_lastLength) {
        m_lineCount = count;
        m_lastLength = lastLength;
        scrollToEnd();
    }
}

int LiveChat::historyHeight() const { return m_history->height(); }

void LiveChat::fitHistory() {
    // The rows' width inside the scroll area, less a scroll bar's room.
    const int width = std::max(1, m_history->width() - m_scroll->verticalScrollBar()->sizeHint().width());
    // Wrapped text gets taller as it gets narrower, so the height is asked for at this width.
    // Hidden rows take no part, which is why refresh() sets the progress line's visibility first.
    const int content = m_rowsLayout->hasHeightForWidth() ? m_rowsLayout->totalHeightForWidth(width)
                                                          : m_rowsLayout->totalSizeHint().height();
    const int height = std::clamp(content, historyMinimum, historyMaximum);
    // Setting the height only when it differs avoids needless layout passes, as this runs on every
    // refresh and resize.
    if (m_history->height() != height || m_history->minimumHeight() != height)
        m_history->setFixedHeight(height);
}

void LiveChat::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A new width wraps the rows differently, so their height has to be measured again.
    fitHistory();
}

void LiveChat::scrollToEnd() {
    QPointer<QScrollArea> scroll(m_scroll);
    // Waits for the event loop, because the scroll bar's maximum grows only once the layout has
    // taken in the new text; scrolling at once would stop short of the end.
    QTimer::singleShot(0, m_scroll, [scroll] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}

} // namespace doduvadiv::app
