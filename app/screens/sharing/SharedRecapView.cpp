/*
 * Shows one shared recap and its comments, following a SharedRecapState. The constructor stacks
 * three pages (spinner, failure text, scrolling recap), connects the state's signals and then
 * starts the load, whose outcome arrives through those signals and not as a result. A changed
 * recap goes through buildRecap, which discards and remakes the recap's own widgets, and then
 * refresh, which picks the page and writes the problem text. The comments section and the problem
 * row are made once and stay through rebuilds. The load and the action rows share ownership of the
 * state, so it can outlive the page.
 */
#include "screens/sharing/SharedRecapView.h"

#include "widgets/LazyRows.h"
#include "screens/sharing/ActionItemRow.h"
#include "screens/sharing/CommentsSection.h"
#include "screens/sharing/SharingInk.h"

#include "model/AppModel.h"
#include "model/meetings/Format.h"
#include "model/workspace/AccountSession.h"
#include "model/team/MemberRuleRuns.h"
#include "model/team/TeamInbox.h"
#include "base/DateStyle.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardParts.h"
#include "widgets/Chip.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/NamedColors.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/TextStyles.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// Caps the recap, the divider, the comments and the problem row alike, so they keep one common
// width limit in a wide window.
constexpr int recapPageWidth = 820;

// Recap text comes from another person's share, so it is set as plain text: a title such as
// "<b>Plan</b>" appears literally and is not rendered as markup.
QLabel *recapText(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Leading edge of the page, whatever the text's own direction.
    label->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    return label;
}

QLabel *recapHeading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(TextStyles::headline());
    return label;
}

// Installs the column on `w` itself. The zero margins keep nested boxes flush with the edge of the
// box around them.
QVBoxLayout *recapColumn(QWidget *w, int spacing) {
    auto *c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(spacing);
    return c;
}

// The clock callback holds a guarded pointer because the state may outlive the model; once the
// model is gone it falls back to the system time in UTC.
std::shared_ptr<SharedRecapState> recapStateFor(AppModel &model, QString id) {
    QPointer<AppModel> m(&model);
    return std::make_shared<SharedRecapState>(
        SharedRecapState::Neighbours{model.account(), model.inbox(), model.memberRules(),
                                     [m] { return m ? m->now() : QDateTime::currentDateTimeUtc(); }},
        std::move(id));
}

} // namespace

// Order matters here: the widgets exist before the signals are connected, and the signals are
// connected before the load starts, so no outcome can arrive at a half-built page.
SharedRecapView::SharedRecapView(AppModel &model, QString id, QWidget *parent)
    : QWidget(parent), m_model(&model), m_state(recapStateFor(model, std::move(id))), m_stack(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("sharedRecapView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    m_spinner = new QWidget(m_stack);
    auto *sc = new QVBoxLayout(m_spinner);
    sc->setContentsMargins(40, 40, 40, 40);
    sc->addWidget(new BusyIndicator(20, m_spinner), 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinner);

    m_failed = new QWidget(m_stack);
    auto *fc = new QVBoxLayout(m_failed);
    fc->addStretch(1);
    fc->addWidget(CardParts::symbol(QStringLiteral("exclamationmark.triangle"), 36,
                                    NamedColors::color(NamedColor::SecondaryLabel, palette()), m_failed),
                  0, Qt::AlignHCenter);
    m_failedText = new QLabel(m_failed);
    m_failedText->setTextFormat(Qt::PlainText);
    m_failedText->setWordWrap(true);
    m_failedText->setAlignment(Qt::AlignCenter);
    m_failedText->setFont(Fonts::system(17, QFont::DemiBold));
    fc->addWidget(m_failedText);
    fc->addStretch(1);
    m_stack->addWidget(m_failed);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_page = new QWidget(m_scroll);
    m_page->setAutoFillBackground(false);
    auto *pc = new QVBoxLayout(m_page);
    pc->setContentsMargins(24, 24, 24, 24);
    pc->setSpacing(16);
    m_recapBox = new QWidget(m_page);
    m_recapBox->setMaximumWidth(recapPageWidth);
    m_recap = recapColumn(m_recapBox, 16);
    pc->addWidget(m_recapBox);
    auto *divider = new QFrame(m_page);
    divider->setFrameShape(QFrame::HLine);
    divider->setMaximumWidth(recapPageWidth);
    pc->addSpacing(4);
    pc->addWidget(divider);
    pc->addSpacing(4);
    m_comments = new CommentsSection(m_state, m_page);
    m_comments->setMaximumWidth(recapPageWidth);
    pc->addWidget(m_comments);
    m_problem = new TeamProblemRow(QString(), m_page);
    m_problem->setMaximumWidth(recapPageWidth);
    pc->addWidget(m_problem);
    pc->addStretch(1);
    m_scroll->setWidget(m_page);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);

    // Rebuilds first, so that when refresh turns the stack to the scroll page the new parts are
    // already in it.
    connect(m_state.get(), &SharedRecapState::sharedChanged, this, [this] {
        buildRecap();
        refresh();
    });
    // Handing each row its own item again makes it redraw against the new discussion. Only rows
    // that exist as widgets need this; others read the state when they are built.
    connect(m_state.get(), &SharedRecapState::threadChanged, this, [this] {
        // The menus and boxes follow the discussion even where an item's assignment stayed.
        if (m_items)
            for (QWidget *w : m_items->liveWidgets())
                static_cast<ActionItemRow *>(w)->setItem(static_cast<ActionItemRow *>(w)->item());
    });
    connect(m_state.get(), &SharedRecapState::problemChanged, this, &SharedRecapView::refresh);
    // Puts the page in its starting look, since the signals report only later changes.
    refresh();

    // The task captures the state and not `this`, so a load still winding down after the page is
    // destroyed never touches the page.
    std::shared_ptr<SharedRecapState> state = m_state;
    m_load = TaskHandle::start([state](CancelToken cancel) -> QCoro::Task<void> {
        auto loading = state->load(cancel);
        co_await std::move(loading);
    });
}

SharedRecapView::~SharedRecapView() { m_load.cancel(); }

// A recap wins over a problem. With both set, the look stays Shown and the message appears in the
// row under the comments; with a problem alone it is Failed; with neither it is Loading.
SharedRecapView::Look SharedRecapView::look() const {
    if (m_state->shared())
        return Look::Shown;
    return m_state->problem() ? Look::Failed : Look::Loading;
}

// Writes the problem to both the failure page and the inline row; the page chosen by the stack
// decides which one the user sees. Safe to call repeatedly, as it derives everything from the
// state.
void SharedRecapView::refresh() {
    const Look now = look();
    m_stack->setCurrentWidget(now == Look::Shown ? static_cast<QWidget *>(m_scroll)
                              : now == Look::Failed ? m_failed
                                                    : m_spinner);
    m_failedText->setText(m_state->problem().value_or(QString()));
    m_problem->setProblem(m_state->problem().value_or(QString()));
    m_problem->setVisible(m_state->problem().has_value());
}

// Null on an empty list lets buildRecap leave out the box and the heading entry with a single
// test. The symbol also selects the mark's size: 5 for the dot, 11 for others.
QWidget *SharedRecapView::list(const QString &title, const QStringList &items, const QString &symbol,
                               QWidget *parent) {
    if (items.isEmpty())
        return nullptr;
    auto *box = new QWidget(parent);
    auto *c = recapColumn(box, 6);
    c->addWidget(recapHeading(title, box));
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, parent->palette());
    const int size = symbol == u"circle.fill" ? 5 : 11;
    for (const QString &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel *mark = nullptr;
        if (symbol == u"circle.fill") {
            // A filled dot, drawn: no icon theme names one this small.
            QPixmap dot(size * 2, size * 2);
            // The pixmap is 10 by 10 device pixels; a ratio of 2 makes it 5 by 5 in layout units.
            // The painter works in those units too, so the ellipse of 5 fills the pixmap and stays
            // sharp on dense screens.
            dot.setDevicePixelRatio(2);
            // A new pixmap's contents are undefined, so it is cleared before the dot is drawn.
            dot.fill(Qt::transparent);
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(secondary);
            p.drawEllipse(QRectF(0, 0, size, size));
            mark = new QLabel(box);
            mark->setPixmap(dot);
        } else {
            mark = CardParts::symbol(symbol, size, secondary, box);
        }
        mark->setObjectName(QStringLiteral("bullet"));
        mark->setFixedSize(size, size);
        row->addWidget(mark, 0, Qt::AlignTop);
        row->addWidget(recapText(item, TextStyles::body(), box), 1);
        c->addLayout(row);
    }
    return box;
}

void SharedRecapView::buildRecap() {
    // The recap's parts go and come back whole: a reload that changed it is rare.
    while (QLayoutItem *item = m_recap->takeAt(0)) {
        // Deferred deletion keeps a widget alive until control returns to the event loop, in case
        // the rebuild was set off from one of its own handlers.
        if (QWidget *w = item->widget())
            w->deleteLater();
        // takeAt hands over the layout item, and deleting the item does not delete its widget, so
        // each is disposed of separately.
        delete item;
    }
    // Cleared before the early return below: the accessors and the threadChanged handler test
    // these members, and must not reach widgets that are waiting to be deleted.
    m_chips.clear();
    m_headings.clear();
    m_keyPoints.clear();
    m_termLines.clear();
    m_title = nullptr;
    m_summary = nullptr;
    m_items = nullptr;
    m_transcript = nullptr;
    m_transcriptToggle = nullptr;
    if (!m_state->shared())
        return;
    // References into the state, good for this call only. The callbacks below capture the state or
    // its rows instead, and fillTranscript reads the recap afresh.
    const Shares::Full &shared = *m_state->shared();
    const Shares::Recap &recap = shared.recap;
    QWidget *box = m_recapBox;

    m_title = recapText(recap.title, Fonts::system(26, QFont::Bold), box);
    m_recap->addWidget(m_title);

    auto *chips = new QWidget(box);
    auto *cr = new QHBoxLayout(chips);
    cr->setContentsMargins(0, 0, 0, 0);
    cr->setSpacing(8);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    // Adds to the row and to m_chips together. chipTexts casts every entry to Chip, so nothing
    // else may go into that list.
    auto chip = [&](const QString &text, const QString &symbol) {
        auto *c = new Chip(text, secondary, symbol, chips);
        cr->addWidget(c, 0, Qt::AlignVCenter);
        m_chips << c;
    };
    if (const std::optional<QDateTime> start = recap.startDate())
        chip(DateStyle::abbreviatedWithTime(start->toLocalTime()), QStringLiteral("calendar"));
    // Tests whether a length is present, not its value: a present 0 still gives "0 min".
    if (recap.minutes)
        chip(tr("%1 min").arg(*recap.minutes), QStringLiteral("clock"));
    chip(tr("Shared by %1").arg(shared.owner.displayName()), QStringLiteral("person"));
    cr->addStretch(1);
    m_recap->addWidget(chips);

    if (!recap.summary.isEmpty()) {
        m_summary = recapText(recap.summary, TextStyles::body(), box);
        m_recap->addWidget(m_summary);
    }
    if (QWidget *points = list(tr("Key points"), recap.keyPoints, QStringLiteral("circle.fill"), box)) {
        m_recap->addWidget(points);
        m_headings << tr("Key points");
        m_keyPoints = recap.keyPoints;
    }
    if (!recap.actionItems.isEmpty()) {
        auto *itemsBox = new QWidget(box);
        auto *c = recapColumn(itemsBox, 6);
        c->addWidget(recapHeading(tr("Action items"), itemsBox));
        m_headings << tr("Action items");
        KeyedRows<SharedActionItem> *rows = m_state->itemRows();
        std::shared_ptr<SharedRecapState> state = m_state;
        // The first callback makes the widget for a row; the second gives an existing widget the
        // record now at its row. Because the first makes only ActionItemRow, the casts here, in
        // itemRow and in the threadChanged handler hold.
        m_items = LazyRows::column(
            rows, KeyedRows<SharedActionItem>::RecordRole, INT_MAX,
            [rows, state](int row, QWidget *parent) -> QWidget * {
                return new ActionItemRow(state, rows->rows()[size_t(row)], parent);
            },
            [rows](QWidget *w, int row) { static_cast<ActionItemRow *>(w)->setItem(rows->rows()[size_t(row)]); },
            itemsBox);
        c->addWidget(m_items);
        m_recap->addWidget(itemsBox);
    }
    if (!recap.terms.empty()) {
        auto *termsBox = new QWidget(box);
        auto *c = recapColumn(termsBox, 6);
        c->addWidget(recapHeading(tr("Terms explained"), termsBox));
        m_headings << tr("Terms explained");
        for (const Shares::Recap::Term &t : recap.terms) {
            // Bold term, plain meaning: formats on plain text, never markup.
            auto *line = new QTextEdit(termsBox);
            line->setReadOnly(true);
            line->setFrameShape(QFrame::NoFrame);
            line->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            line->viewport()->setAutoFillBackground(false);
            // Removes the document's default margin so the terms start at the same edge as the
            // labels above.
            line->document()->setDocumentMargin(0);
            QTextCursor cursor(line->document());
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            cursor.insertText(t.term, bold);
            // The explicit default format stops the bold of the term from carrying over into the
            // meaning.
            cursor.insertText(QStringLiteral(" \u2014 ") + t.meaning, QTextCharFormat());
            line->setFixedHeight(line->fontMetrics().lineSpacing() + 4);
            line->setLineWrapMode(QTextEdit::NoWrap);
            c->addWidget(line);
            // Keeps the same text as the line shows, so termLines need not read it back from the
            // widgets.
            m_termLines << t.term + QStringLiteral(" \u2014 ") + t.meaning;
        }
        m_recap->addWidget(termsBox);
    }
    if (!recap.transcript.empty()) {
        auto *tBox = new QWidget(box);
        auto *c = recapColumn(tBox, 6);
        m_transcriptToggle = new QToolButton(tBox);
        m_transcriptToggle->setText(tr("Transcript"));
        m_transcriptToggle->setCheckable(true);
        m_transcriptToggle->setAutoRaise(true);
        m_transcriptToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_transcriptToggle->setArrowType(Qt::RightArrow);
        m_transcriptToggle->setFont(TextStyles::headline());
        c->addWidget(m_transcriptToggle);
        m_transcript = new QTextEdit(tBox);
        m_transcript->setReadOnly(true);
        m_transcript->setMinimumHeight(260);
        m_transcript->hide();
        c->addWidget(m_transcript);
        // An empty document doubles as the "not filled yet" mark, so closing and reopening does
        // not add the text twice. A rebuild makes a new, empty editor, which is then filled from
        // the current recap at its next opening.
        connect(m_transcriptToggle, &QToolButton::toggled, this, [this](bool open) {
            m_transcriptToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            // Filled the first time it opens: a long transcript costs nothing until then.
            if (open && m_transcript->document()->isEmpty())
                fillTranscript();
            m_transcript->setVisible(open);
        });
        m_recap->addWidget(tBox);
    }
}

// Builds the whole transcript in one pass, one text block per line: time, then the speaker if
// known, then the words. It appends nothing but also clears nothing, so it must be called on an
// empty document.
void SharedRecapView::fillTranscript() {
    if (!m_state->shared() || !m_transcript)
        return;
    QTextDocument *doc = m_transcript->document();
    QTextCursor cursor(doc);
    QTextCharFormat time;
    // Fixed-width digits keep the times in one column.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::caption().pointSizeF());
    time.setFont(mono);
    time.setForeground(NamedColors::color(NamedColor::TertiaryLabel, palette()));
    QTextCharFormat speaker;
    speaker.setFontWeight(QFont::Bold);
    const QTextCharFormat plain;
    // Groups the insertions into one edit, so the document is not laid out again after every piece
    // of a long transcript.
    cursor.beginEditBlock();
    bool first = true;
    for (const Shares::Recap::Line &line : m_state->shared()->recap.transcript) {
        // A new document already has one empty block. Breaking before every line but the first
        // turns three lines into two breaks and three blocks, with no blank line at the top.
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.insertText(Format::clock(line.time) + QStringLiteral("  "), time);
        // Without a speaker the colon goes too, and the words follow the time directly.
        if (!line.speaker.isEmpty())
            cursor.insertText(line.speaker + QStringLiteral(": "), speaker);
        cursor.insertText(line.text, plain);
    }
    cursor.endEditBlock();
    // The editor's own cursor is separate from the one used for inserting; moving it to the start
    // makes the transcript open at its first line.
    m_transcript->moveCursor(QTextCursor::Start);
}

QString SharedRecapView::titleText() const { return m_title ? m_title->text() : QString(); }

QStringList SharedRecapView::chipTexts() const {
    QStringList out;
    for (QWidget *w : m_chips)
        out << static_cast<Chip *>(w)->text();
    return out;
}

QString SharedRecapView::summaryText() const { return m_summary ? m_summary->text() : QString(); }
// The transcript's heading is the toggle button's text and is not kept in m_headings; it is
// appended last, as on the page.
QStringList SharedRecapView::headings() const {
    QStringList out = m_headings;
    if (m_transcriptToggle)
        out << m_transcriptToggle->text();
    return out;
}
QStringList SharedRecapView::keyPoints() const { return m_keyPoints; }
QStringList SharedRecapView::termLines() const { return m_termLines; }
// The label is also written while the recap is shown, so the look decides whether its text counts
// as a failure.
QString SharedRecapView::failedText() const { return look() == Look::Failed ? m_failedText->text() : QString(); }

// Visibility is judged relative to this page, so it works before the page is on screen. In the
// Failed look the row sits on the stack's hidden scroll page, so this gives null and failedText
// carries the message.
std::optional<QString> SharedRecapView::problemShown() const {
    if (!m_problem->isVisibleTo(this) && !(look() == Look::Shown && m_state->problem()))
        return std::nullopt;
    return m_problem->problem();
}

ActionItemRow *SharedRecapView::itemRow(int index) const {
    return m_items ? static_cast<ActionItemRow *>(m_items->widgetForRow(index)) : nullptr;
}

// Other events stop after the base class. A palette change needs three passes, because colours
// were fixed in the recap's parts, in the inked labels and in the comment rows when those were
// made.
void SharedRecapView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    // Chips and symbols keep the colour they were drawn in: the recap's parts are drawn again.
    buildRecap();
    SharingInk::follow(this);
    // Each live row is given its own comment again to redraw it; the second argument says whether
    // it is the one being edited.
    for (QWidget *w : m_comments->rows()->liveWidgets())
        static_cast<CommentRow *>(w)->setComment(static_cast<CommentRow *>(w)->comment(), m_comments->editing() ==
                                                 static_cast<CommentRow *>(w)->comment().id, true);
}

// Looks the colour up from the current palette at every paint, so a palette change leaves no
// stored background to update.
void SharedRecapView::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), HomeColors::color(HomeColor::Background, palette()));
}

} // namespace doduvadiv::app
