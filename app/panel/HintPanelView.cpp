/*
 * Builds the contents of the hint panel and keeps them in step with the live meeting. The
 * constructor stacks header, caption, banner, filter, card area and chat from top to bottom,
 * connects the model's signals to the refresh methods, and then calls those once for the starting
 * state. refreshList() is the centre of the card area: it turns the answer rows, the hint rows,
 * the chosen filter and a card limit into an ordered list of cards, reusing the widgets by id. The
 * limit starts small for a quick first paint, rises to a page right after, and grows by a page as
 * the user scrolls near the end.
 */
#include "panel/HintPanelView.h"

#include "model/kit/Counted.h"
#include "panel/CardStack.h"
#include "panel/LiveChat.h"
#include "panel/ShrinkingColumn.h"

#include "model/AppModel.h"
#include "model/live/AnswerListModel.h"
#include "model/live/HintListModel.h"
#include "model/settings/AppSettings.h"
#include "model/meetings/Format.h"
#include "widgets/AnswerCard.h"
#include "widgets/CardParts.h"
#include "widgets/HintCard.h"
#include "widgets/OverlayScrollers.h"
#include "richtext/HintMenu.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/MenuButton.h"


#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>

namespace doduvadiv::app {

using namespace CardParts;

// The live caption: two lines always reserved, cut at the head so the newest
// words stay in view.
class CaptionLine : public QWidget {
public:
    explicit CaptionLine(QWidget *parent) : QWidget(parent) {
        setFont(TextStyles::caption());
        // The height is fixed from the font, so the widgets below don't shift as the caption grows
        // from one line to two. A line spacing of 14 px gives 29 px.
        setFixedHeight(fontMetrics().lineSpacing() * 2 + 1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const QString &text() const { return m_text; }
    void setText(const QString &text) {
        if (text == m_text)
            return;
        m_text = text;
        // A width is never negative, so -1 matches none and makes the next shown() measure again.
        m_shownFor = -1;
        update();
    }
    // The tail of the text that fits in two lines at the current width.
    QString shown() {
        // The cut text is kept for the width it was measured at, because finding it lays the text
        // out several times and every repaint asks for it.
        if (m_shownFor != width()) {
            m_shown = tail(width());
            m_shownFor = width();
        }
        return m_shown;
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(NamedColors::color(NamedColor::SecondaryLabel, palette()));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown());
    }
    void resizeEvent(QResizeEvent *) override { m_shownFor = -1; }

private:
    // Counts the lines the text takes at this width, but gives up at the third. The result is
    // therefore at most 3, which is enough to tell that the text doesn't fit.
    int linesAt(const QString &text, int width) const {
        QTextLayout layout(text, font());
        layout.beginLayout();
        int lines = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (++lines > 2)
                break;
        }
        layout.endLayout();
        return lines;
    }
    QString tail(int width) const {
        // Without a width there is nothing to measure against, so the last 200 characters are
        // returned uncut by line.
        if (width <= 0 || m_text.isEmpty())
            return m_text.right(200);
        // Two lines never hold more than this; a long caption is cut before measuring.
        const QString flat = m_text.right(600).simplified();
        // A text that fits whole is shown without the leading ellipsis.
        if (linesAt(flat, width) <= 2)
            return flat;
        // Binary search for how many characters to drop, measured with the ellipsis in place. If
        // 40 of 100 is the least that fits, it tries 50 (fits), 25 and 38 (too long), 44, 41 and
        // 40 (fit), then 39 (too long), and ends with low at 40. It counts on a shorter tail not
        // needing more lines than a longer one.
        qsizetype low = 0, high = flat.size();
        while (low < high) { // the fewest characters dropped that fit
            const qsizetype mid = (low + high) / 2;
            if (linesAt(QStringLiteral("…") + flat.mid(mid), width) <= 2)
                high = mid;
            else
                low = mid + 1;
        }
        // The cut is by character, so the first word after the ellipsis may be a partial one.
        return QStringLiteral("…") + flat.mid(low);
    }

    QString m_text;
    QString m_shown;
    int m_shownFor = -1;
};

namespace {
// A round badge behind the application mark, green while live.
class StatusBadge : public QLabel {
public:
    explicit StatusBadge(QWidget *parent) : QLabel(parent) { setFixedSize(28, 28); }
    void setLive(bool live) {
        if (live == m_live)
            return;
        m_live = live;
        update();
    }

protected:
    // The 16 px mark is drawn at 6, 6, which centres it in the 28 px badge: (28 - 16) / 2 = 6.
    // Circle and mark share one tint, the circle at 18% opacity.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tint = NamedColors::color(m_live ? NamedColor::Green : NamedColor::SecondaryLabel, palette());
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(tint, 0.18));
        p.drawEllipse(QRectF(rect()));
        const QPixmap mark = Symbols::pixmap(m_live ? QStringLiteral("MenuBarIconActive") : QStringLiteral("MenuBarIcon"),
                                             16, tint, devicePixelRatioF());
        p.drawPixmap(6, 6, mark);
    }

private:
    bool m_live = false;
};

// A box with rounded corners filled with one colour.
class Box : public QWidget {
public:
    // The fill is a function rather than a colour: it is asked at each paint with the current
    // palette, so a switch between light and dark shows at the next repaint.
    Box(std::function<QColor(const QPalette &)> fill, int radius, QWidget *parent)
        : QWidget(parent), m_fill(std::move(fill)), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill(palette()));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    std::function<QColor(const QPalette &)> m_fill;
    int m_radius;
};

// One segment of the filter. The chosen one is filled with the accent colour (as
// the settings' segmented choices are), so the choice reads at a glance.
class FilterSegment : public QPushButton {
public:
    // Without focus, a click on a segment leaves the keyboard where it was, for instance in the
    // question field. WA_Hover makes Qt repaint on enter and leave, which the underMouse() test in
    // paintEvent() depends on.
    explicit FilterSegment(QWidget *parent) : QPushButton(parent) {
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setFont(TextStyles::caption());
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Measures with the regular weight even when the segment is checked, so choosing a segment
    // doesn't change its width.
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text()) + 2 * padding, m.height() + 8};
    }
    // Allows a segment to shrink to its padding alone, 24 px, in a narrow panel; paintEvent() then
    // elides the label.
    QSize minimumSizeHint() const override { return {2 * padding, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        const QColor label = NamedColors::color(NamedColor::Label, palette());
        p.setPen(Qt::NoPen);
        if (isChecked()) {
            p.setBrush(NamedColors::color(NamedColor::Accent, palette()));
            p.drawRoundedRect(r, 5, 5);
        } else if (underMouse()) {
            p.setBrush(withAlpha(label, 0.06));
            p.drawRoundedRect(r, 5, 5);
        }
        QFont f = font();
        if (isChecked())
            f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(isChecked() ? QColor(Qt::white) : label);
        // Takes off only 6 px on each side, half the padding, which leaves spare room for the
        // heavier weight of a checked label. A label 40 px wide asks for a 64 px segment and gets
        // 52 px to draw in.
        const QRect inner = rect().adjusted(padding / 2, 0, -padding / 2, 0);
        p.drawText(inner, Qt::AlignCenter, QFontMetrics(f).elidedText(text(), Qt::ElideRight, inner.width()));
    }

private:
    static constexpr int padding = 12;
};

// The button carries an icon and no text, so the tooltip is what tells the user its purpose.
QToolButton *headerButton(const QString &symbol, const QString &toolTip, QWidget *parent) {
    QToolButton *b = button(symbol, QString(), toolTip, NamedColors::color(NamedColor::SecondaryLabel), parent);
    b->setIconSize(QSize(16, 16));
    return b;
}
} // namespace

// These strings are what the settings store, and storedShows() compares against the same ones.
// Changing one here alone would make a saved choice read back as All.
QString HintPanelView::rawValue(Shows shows) {
    switch (shows) {
    case Shows::Questions: return QStringLiteral("questions");
    case Shows::Terms: return QStringLiteral("terms");
    case Shows::All: break;
    }
    return QStringLiteral("all");
}

// An empty or unknown stored value falls through to All.
HintPanelView::Shows HintPanelView::storedShows() {
    const QString raw = AppSettings::panelShows();
    if (raw == QLatin1String("questions"))
        return Shows::Questions;
    if (raw == QLatin1String("terms"))
        return Shows::Terms;
    return Shows::All;
}

// The widgets have to exist before the signals are connected and the refresh methods run, since
// those use them without checking. The signals tell only of later changes, so the refresh calls at
// the end fill in the present state.
HintPanelView::HintPanelView(AppModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_shows(storedShows()),
      m_hintRows(model->live()->hintModel()), m_answerRows(model->live()->answerModel()) {
    setMinimumSize(320, 260);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 34, 14, 14);
    column->setSpacing(12);
    buildHeader(column);
    buildCaption(column);
    buildBanner(column);
    buildFilter(column);
    buildCards(column);
    m_chat = new LiveChat(model, this);
    column->addWidget(m_chat);

    // Only the interval is set here; refreshHeader() starts the clock when there is a current
    // meeting and stops it when there is none.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &HintPanelView::refreshClock);
    LiveMeeting *live = model->live();
    connect(live, &LiveMeeting::currentChanged, this, [this] {
        refreshHeader();
        // The empty list's words follow the meeting's start and end.
        if (m_model && m_model->live()->isActive() != m_listActive)
            refreshList();
    });
    connect(live, &LiveMeeting::lastEndedChanged, this, [this] {
        refreshHeader();
        refreshBanner();
    });
    // Cards arrive, leave or are replaced row by row; a changed row changes its card only.
    for (QAbstractItemModel *rows : {static_cast<QAbstractItemModel *>(m_hintRows), static_cast<QAbstractItemModel *>(m_answerRows)}) {
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { refreshList(Moved::Rows); });
        connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { refreshList(Moved::Rows); });
        // Hints and answers are replaced together: the cards are rebuilt once both are in step.
        connect(rows, &QAbstractItemModel::modelReset, this, [this] {
            // A reset that arrives while either model is out of step is passed over, so the list
            // is never rebuilt from a mix of new and old rows here.
            if (m_hintRows->inStep() && m_answerRows->inStep())
                refreshList(Moved::All);
        });
    }
    connect(m_hintRows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        // A row that is filtered out or past the card limit has no card, and value() gives null
        // for it. Nothing is lost, as refreshList() reads the row afresh when it makes the card.
        for (int row = from.row(); row <= to.row(); ++row)
            if (HintCard *card = m_hintCards.value(m_hintRows->idAt(row)))
                card->setHint(m_hintRows->hint(row));
    });
    connect(m_answerRows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from) {
        // Answers change one at a time (a streamed update).
        if (AnswerCard *card = m_answerCards.value(m_answerRows->idAt(from.row())))
            card->setAnswer(m_answerRows->answer(from.row()));
    });
    for (auto signal : {&LiveMeeting::lastEndedSavedChanged, &LiveMeeting::playingSampleChanged})
        connect(live, signal, this, &HintPanelView::refreshBanner);
    connect(live, &LiveMeeting::statusChanged, this, &HintPanelView::refreshClock);
    connect(live, &LiveMeeting::personalReasonChanged, this, &HintPanelView::refreshHeader);
    connect(live, &LiveMeeting::captionChanged, this, &HintPanelView::refreshCaption);
    connect(model->settings(), &AppSettings::answerModeChanged, this, &HintPanelView::refreshAnswerMode);
    connect(model->termResearch(), &TermResearch::researchingChanged, this, &HintPanelView::refreshResearching);
    refreshHeader();
    refreshCaption();
    refreshBanner();
    refreshAnswerMode();
    // The first build makes only as many cards as the first paint needs; later builds use a full
    // page.
    m_limit = firstPaintCards;
    refreshList();
    m_limit = pageSize;
    // Has to follow refreshList(), which clears the flag. A list with exactly firstPaintCards rows
    // sets it too; the extra refresh then finds the same order and leaves the cards alone.
    m_pageCut = m_order.size() == firstPaintCards;
}

void HintPanelView::buildHeader(QVBoxLayout *column) {
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_badge = new StatusBadge(this);
    header->addWidget(m_badge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    m_title = line(QString(), TextStyles::headline(), NamedColors::color(NamedColor::Label, palette()), this);
    titles->addWidget(m_title);
    auto *subline = new QHBoxLayout;
    subline->setSpacing(6);
    m_elapsed = text(QString(), Fonts::monospaced(11), secondary, false, this);
    m_dot = text(QStringLiteral("·"), TextStyles::caption(), secondary, false, this);
    m_status = line(QString(), TextStyles::caption(), secondary, this);
    subline->addWidget(m_elapsed);
    subline->addWidget(m_dot);
    // The status takes the spare width, so the elapsed time and the dot keep their natural size.
    subline->addWidget(m_status, 1);
    titles->addLayout(subline);
    header->addLayout(titles, 1);

    m_personal = button(QStringLiteral("briefcase"), QStringLiteral("Work"), QString(), secondary, this);
    m_personal->setFont(TextStyles::caption(QFont::Medium));
    m_personal->setPopupMode(QToolButton::InstantPopup);
    hideMenuArrow(m_personal);
    auto *menu = new QMenu(m_personal);
    m_personal->setMenu(menu);
    // The menu is filled anew each time it opens, so the check mark follows the current meeting.
    // Without a meeting it stays empty.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        if (!m_model || !m_model->live()->current())
            return;
        // A meeting with no choice recorded counts as work, as it does in refreshHeader().
        const bool personal = m_model->live()->current()->personal.value_or(false);
        menu->addSection(QStringLiteral("Meeting"));
        for (const bool value : {false, true}) {
            QAction *a = menu->addAction(Symbols::icon(value ? QStringLiteral("person") : QStringLiteral("briefcase"),
                                                       NamedColors::color(NamedColor::Label)),
                                         value ? QStringLiteral("Personal") : QStringLiteral("Work"));
            a->setCheckable(true);
            a->setChecked(value == personal);
            connect(a, &QAction::triggered, this, [this, value] {
                if (m_model)
                    m_model->meetingContext()->setMeetingPersonal(value, QString());
            });
        }
    });

    m_answerMode = headerButton(QStringLiteral("questionmark.bubble.fill"), QString(), this);
    // Only the setting is changed here; the button's look follows through answerModeChanged and
    // refreshAnswerMode().
    connect(m_answerMode, &QToolButton::clicked, this, [this] {
        if (m_model)
            m_model->settings()->setAnswerMode(!m_model->settings()->answerMode());
    });
    m_history = headerButton(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Meeting history"), this);
    connect(m_history, &QToolButton::clicked, this, [this] {
        // Opens the main window without naming a meeting, where the banner's Open button passes an
        // id.
        if (m_model)
            m_model->mainWindow().show(std::nullopt);
    });
    m_minimize = headerButton(QStringLiteral("arrow.down.right.and.arrow.up.left"),
                              QStringLiteral("Minimize to a small listening pill. Doduvadiv keeps listening; click the "
                                             "pill to come back."),
                              this);
    m_minimize->setAccessibleName(QStringLiteral("Minimize"));
    // The view only passes the click on. Whoever owns the window connects to the signal and does
    // the switch to the pill.
    connect(m_minimize, &QToolButton::clicked, this, &HintPanelView::minimizeRequested);
    m_startStop = headerButton(QStringLiteral("record.circle"), QStringLiteral("Start listening"), this);
    m_startStop->setIconSize(QSize(20, 20));
    connect(m_startStop, &QToolButton::clicked, this, [this] {
        if (!m_model)
            return;
        // The state is read at the moment of the click, so the action follows the meeting even if
        // it started or ended by itself in the meantime.
        if (m_model->live()->isActive())
            m_model->live()->stop(QStringLiteral("Stopped manually"), false, true);
        else
            m_model->live()->startLive(QStringLiteral("manual"));
    });
    // The buttons close together, as a group beside the titles.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (QToolButton *b : {m_personal, m_answerMode, m_history, m_minimize, m_startStop})
        buttons->addWidget(b);
    header->addLayout(buttons);
    column->addLayout(header);
}

// In a narrow panel the Work or Personal button drops its text and leaves that width to the title.
// The style is set only when it differs, because setting it makes the header lay itself out again.
void HintPanelView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const Qt::ToolButtonStyle style = width() < compactBelow ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
    if (m_personal->toolButtonStyle() != style)
        m_personal->setToolButtonStyle(style);
}

// The row is shown only while a meeting is live; refreshHeader() switches it.
void HintPanelView::buildCaption(QVBoxLayout *column) {
    m_captionRow = new Box([](const QPalette &p) { return withAlpha(NamedColors::color(NamedColor::Label, p), 0.04); }, 8, this);
    auto *row = new QHBoxLayout(m_captionRow);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    row->addWidget(symbol(QStringLiteral("quote.opening"), 10, NamedColors::color(NamedColor::TertiaryLabel, palette()),
                          m_captionRow),
                   0, Qt::AlignTop);
    m_caption = new CaptionLine(m_captionRow);
    row->addWidget(m_caption, 1);
    column->addWidget(m_captionRow);
}

void HintPanelView::buildBanner(QVBoxLayout *column) {
    m_banner = new Box([](const QPalette &p) { return withAlpha(NamedColors::color(NamedColor::Green, p), 0.08); }, 10, this);
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(symbol(QStringLiteral("checkmark.seal.fill"), 18, NamedColors::color(NamedColor::Green, palette()), m_banner));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_bannerHeadline = text(QString(), TextStyles::callout(QFont::DemiBold), NamedColors::color(NamedColor::Label, palette()),
                            false, m_banner);
    m_bannerDetail = line(QString(), TextStyles::caption(), NamedColors::color(NamedColor::SecondaryLabel, palette()), m_banner);
    texts->addWidget(m_bannerHeadline);
    texts->addWidget(m_bannerDetail);
    row->addLayout(texts, 1);
    m_open = new QToolButton(m_banner);
    m_open->setText(QStringLiteral("Open"));
    m_open->setFocusPolicy(Qt::NoFocus);
    // The ended meeting is looked up at the click, so the button opens the latest one, not the one
    // that was there when the banner was built.
    connect(m_open, &QToolButton::clicked, this, [this] {
        if (m_model && m_model->live()->lastEnded())
            m_model->mainWindow().show(m_model->live()->lastEnded()->id);
    });
    row->addWidget(m_open);
    column->addWidget(m_banner);
}

void HintPanelView::buildFilter(QVBoxLayout *column) {
    // A light track holding the three segments.
    m_filter = new Box([](const QPalette &p) { return withAlpha(NamedColors::color(NamedColor::Label, p), 0.06); }, 7, this);
    m_filter->setToolTip(QStringLiteral("Show both, or focus on questions for you or on terms"));
    auto *row = new QHBoxLayout(m_filter);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    m_filterGroup = new QButtonGroup(m_filter);
    for (const Shows s : {Shows::All, Shows::Questions, Shows::Terms}) {
        auto *segment = new FilterSegment(m_filter);
        segment->setChecked(s == m_shows);
        // The enum value serves as the button's id. refreshList() sets the labels by the ids 0, 1
        // and 2 in the order All, Questions, Terms, so the enum has to keep those values.
        m_filterGroup->addButton(segment, int(s));
        row->addWidget(segment, 1);
    }
    // idClicked comes from the user's clicks only, so the setChecked() call in setShows() doesn't
    // lead back into it.
    connect(m_filterGroup, &QButtonGroup::idClicked, this, [this](int id) { setShows(Shows(id)); });
    column->addWidget(m_filter);
}

// Three widgets compete for the same stretch of the column: the empty state, the message for a
// filter without matches, and the scrolling cards. refreshList() shows exactly one of them at a
// time.
void HintPanelView::buildCards(QVBoxLayout *column) {
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    auto *empty = new ShrinkingColumn(QMargins(20, 0, 20, 0), 10, this);
    m_empty = empty;
    m_emptySymbol = new QLabel(m_empty);
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    m_emptyTitle = text(QString(), TextStyles::callout(QFont::Medium), NamedColors::color(NamedColor::Label, palette()), true,
                        m_empty);
    m_emptySubtitle = text(QString(), TextStyles::caption(), secondary, true, m_empty);
    for (QLabel *l : {m_emptyTitle, m_emptySubtitle})
        l->setAlignment(Qt::AlignCenter);
    // Short of room the picture goes first, then the subtitle.
    empty->addPart(m_emptySymbol, 2);
    empty->addPart(m_emptyTitle, 0);
    empty->addPart(m_emptySubtitle, 1);
    column->addWidget(m_empty, 1);

    // The message sits at the top of the card area and a spacer takes the
    // rest, so the controls around keep their size.
    m_filteredBox = new QWidget(this);
    // Like the cards, it takes the room the others leave, asking none.
    m_filteredBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *filtered = new QVBoxLayout(m_filteredBox);
    filtered->setContentsMargins(0, 0, 0, 0);
    filtered->setSpacing(0);
    m_filtered = text(QString(), TextStyles::callout(), secondary, true, m_filteredBox);
    m_filtered->setAlignment(Qt::AlignCenter);
    filtered->addWidget(m_filtered);
    filtered->addStretch(1);
    column->addWidget(m_filteredBox, 1);

    m_scroll = new QScrollArea(this);
    // The stack takes the viewport's width, so the cards wrap their text to the panel and scroll
    // only up and down.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A thin bar over the cards' edge while they scroll tells there is more below.
    OverlayScrollers::apply(m_scroll);
    // No floor of its own: at the smallest panel the cards scroll in what the header, caption, filter and
    // question field leave, rather than lie over the question field.
    m_scroll->setMinimumHeight(1);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack = new CardStack;
    m_stack->setAutoFillBackground(false);
    // The scroll area takes ownership of the stack, and the cards are children of the stack.
    m_scroll->setWidget(m_stack);
    column->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // Counts only the rows the filter lets through, as these are the ones a larger limit could
        // bring in.
        const qsizetype total = (m_shows != Shows::Terms ? m_answerRows->rowCount() : 0) +
                                (m_shows != Shows::Questions ? m_hintRows->rowCount() : 0);
        // Loads the next page 400 px before the end: with a maximum of 1000, from 600 on. Once the
        // limit covers every row, scrolling no longer rebuilds the list.
        if (value >= bar->maximum() - 400 && total > m_limit) {
            m_limit += pageSize;
            refreshList();
        }
    });
}

// The choice is stored even when it is the one already shown; only the rebuild is skipped then.
// The card limit stays as it is, so a list that was scrolled far keeps its larger limit under the
// new filter.
void HintPanelView::setShows(Shows shows) {
    AppSettings::setPanelShows(rawValue(shows));
    if (shows == m_shows)
        return;
    m_shows = shows;
    // Needed when the call doesn't come from a click on the segment, which would have checked the
    // button already.
    if (QAbstractButton *b = m_filterGroup->button(int(shows)))
        b->setChecked(true);
    refreshList();
}

QString HintPanelView::title() const { return m_title->text(); }
QList<QWidget *> HintPanelView::headerControls() const {
    return {m_badge, m_personal, m_answerMode, m_history, m_minimize, m_startStop};
}
// isHidden() tells whether the label itself was hidden, not whether it is on screen, so the answer
// is right while the whole panel is hidden. The other accessors below use it for the same reason.
QString HintPanelView::subline() const {
    return m_elapsed->isHidden() ? m_status->text() : m_elapsed->text() + QStringLiteral(" · ") + m_status->text();
}
QString HintPanelView::statusShown() const { return m_status->shownText(); }
QString HintPanelView::chosenFilterTitle() const {
    return m_filterGroup->checkedButton() ? m_filterGroup->checkedButton()->text() : QString();
}
// Gives the caption as it is drawn, cut at the head for the current width, not the full text.
QString HintPanelView::captionText() const { return m_caption->shown(); }
bool HintPanelView::captionShown() const { return !m_captionRow->isHidden(); }
bool HintPanelView::bannerShown() const { return !m_banner->isHidden(); }
QString HintPanelView::bannerHeadline() const { return m_bannerHeadline->text(); }
QString HintPanelView::bannerDetail() const { return m_bannerDetail->text(); }
bool HintPanelView::filterShown() const { return !m_filter->isHidden(); }
QStringList HintPanelView::filterTitles() const {
    QStringList titles;
    for (QAbstractButton *b : m_filterGroup->buttons())
        titles.append(b->text());
    return titles;
}
// The labels keep their last words while hidden, so the hidden state has to be tested to avoid
// returning old text.
QString HintPanelView::emptyTitle() const { return m_empty->isHidden() ? QString() : m_emptyTitle->text(); }
QString HintPanelView::emptySubtitle() const { return m_empty->isHidden() ? QString() : m_emptySubtitle->text(); }
QString HintPanelView::emptySymbol() const { return m_empty->isHidden() ? QString() : m_emptySymbolName; }
QString HintPanelView::filteredMessage() const { return m_filteredBox->isHidden() ? QString() : m_filtered->text(); }
QStringList HintPanelView::cardOrder() const { return m_order; }

// Also refreshes the clock and the banner, since both depend on whether a meeting is running. It
// must therefore not be called from either of them.
void HintPanelView::refreshHeader() {
    if (!m_model)
        return;
    LiveMeeting *live = m_model->live();
    const std::optional<MeetingRecord> &current = live->current();
    static_cast<StatusBadge *>(m_badge)->setLive(m_model->live()->isActive());
    QString title;
    // The first match wins: the meeting's own title, "Listening" for one started by hand, the
    // app's name with " call" (an app "Phone" gives "Phone call"), the last ended meeting's title,
    // then the program's name.
    if (current && !current->title.isEmpty())
        title = current->title;
    else if (current && current->app == QLatin1String("manual"))
        title = QStringLiteral("Listening");
    else if (current)
        title = current->app + QStringLiteral(" call");
    else if (live->lastEnded())
        title = live->lastEnded()->displayTitle();
    else
        title = QStringLiteral("Doduvadiv");
    // Line breaks and runs of spaces become single spaces, because the title has one line.
    m_title->setText(title.simplified());

    m_personal->setVisible(current.has_value());
    // The button is hidden without a meeting, so its old text and tooltip can stay.
    if (current) {
        const bool personal = current->personal.value_or(false);
        m_personal->setText(personal ? QStringLiteral("Personal") : QStringLiteral("Work"));
        setSymbol(m_personal, personal ? QStringLiteral("person") : QStringLiteral("briefcase"),
                  NamedColors::color(NamedColor::SecondaryLabel, palette()));
        m_personal->setAccessibleName(personal ? QStringLiteral("Personal meeting") : QStringLiteral("Work meeting"));
        const QString reason = live->personalReason();
        m_personal->setToolTip(
            !personal ? QStringLiteral("Work meeting: terms are looked up in your work tools and memory.")
            : reason.isEmpty()
                ? QStringLiteral("Personal meeting: explained from general knowledge, nothing looked up in your work tools.")
                : QStringLiteral("Personal meeting (") + reason +
                      QStringLiteral("): explained from general knowledge, nothing looked up in your work tools."));
    }
    const bool active = m_model->live()->isActive();
    setSymbol(m_startStop, active ? QStringLiteral("stop.circle.fill") : QStringLiteral("record.circle"),
              active ? withAlpha(NamedColors::color(NamedColor::Red, palette()), 0.85)
                     : NamedColors::color(NamedColor::Label, palette()));
    m_startStop->setToolTip(active ? QStringLiteral("Stop listening and save") : QStringLiteral("Start listening"));
    m_startStop->setAccessibleName(m_startStop->toolTip());
    // Starting a running QTimer begins its interval again, so frequent header refreshes would keep
    // pushing the next tick back. Hence the check.
    if (current && !m_clock.isActive())
        m_clock.start();
    else if (!current)
        m_clock.stop();
    refreshClock();
    const bool captionRow = active;
    // True only when the row's state has to change: hidden while a meeting is live, or shown while
    // none is. Otherwise the layout is left alone.
    if (m_captionRow->isHidden() == captionRow)
        m_captionRow->setVisible(captionRow);
    refreshBanner();
}

// Runs on each tick of the clock and whenever the status changes. The elapsed time is computed
// from the start each time, so a late or missed tick causes no drift: 90,500 ms after the start
// gives 90.5 seconds.
void HintPanelView::refreshClock() {
    if (!m_model)
        return;
    const std::optional<MeetingRecord> &current = m_model->live()->current();
    m_elapsed->setVisible(current.has_value());
    m_dot->setVisible(current.has_value());
    if (current)
        m_elapsed->setText(Format::clock(double(current->startedAt.msecsTo(m_model->now())) / 1000.0));
    m_status->setText(m_model->live()->status().simplified());
}

void HintPanelView::refreshCaption() {
    if (m_model)
        m_caption->setText(m_model->live()->caption());
}

void HintPanelView::refreshBanner() {
    if (!m_model)
        return;
    LiveMeeting *live = m_model->live();
    const std::optional<MeetingRecord> &ended = live->lastEnded();
    // A running meeting takes precedence, so the banner for the previous one goes away as soon as
    // listening starts again.
    const bool shown = ended && !m_model->live()->isActive();
    m_banner->setVisible(shown);
    if (!shown)
        return;
    const bool saved = live->lastEndedSaved();
    m_bannerHeadline->setText(saved ? QStringLiteral("Meeting saved")
                              : live->playingSample() ? QStringLiteral("Sample finished")
                                                      : QStringLiteral("Replay finished"));
    const QString hints = counted(qint64(ended->hints.size()), u"hint", u"hints");
    if (saved) {
        // Without a recorded end, the duration is counted up to now.
        const QDateTime end = ended->endedAt.value_or(m_model->now());
        m_bannerDetail->setText(hints + QStringLiteral(" · ") +
                                Format::duration(double(ended->startedAt.msecsTo(end)) / 1000.0) + QStringLiteral(" · ") +
                                ended->endReason.value_or(QString()));
    } else {
        m_bannerDetail->setText(hints + QStringLiteral(" · Not saved to your meetings"));
    }
    // Open is offered only for a saved meeting; a sample or replay that wasn't saved has no entry
    // to go to.
    m_open->setVisible(saved);
}

void HintPanelView::refreshAnswerMode() {
    if (!m_model)
        return;
    const bool on = m_model->settings()->answerMode();
    setSymbol(m_answerMode, on ? QStringLiteral("questionmark.bubble.fill") : QStringLiteral("questionmark.bubble"),
              NamedColors::color(on ? NamedColor::Blue : NamedColor::SecondaryLabel, palette()));
    // When on, the tooltip describes the present state; when off, it says what a click does.
    // Screen readers get the same words through the accessible name.
    m_answerMode->setToolTip(on ? QStringLiteral("Answer mode is on: questions for you bring up context and reminders")
                                : QStringLiteral("Turn on answer mode: context and reminders when you're asked something"));
    m_answerMode->setAccessibleName(m_answerMode->toolTip());
}

// The meeting's id is passed only when no meeting is live and one has ended, which ties the result
// to the ended meeting. During a live meeting the id stays empty.
void HintPanelView::expand(const Hint &hint) {
    if (!m_model)
        return;
    m_model->telemetry().event(QStringLiteral("hint_opened"), {});
    std::optional<QString> meetingID;
    if (!m_model->live()->isActive() && m_model->live()->lastEnded())
        meetingID = m_model->live()->lastEnded()->id;
    m_model->termResearch()->research(hint, meetingID);
}

// Chooses the meeting as expand() does, but hands over the whole record. It stays empty during a
// live meeting or when none has ended.
void HintPanelView::fillHintMenu(QMenu *menu, const Hint &hint) const {
    if (!m_model)
        return;
    std::optional<MeetingRecord> meeting;
    if (!m_model->live()->isActive())
        meeting = m_model->live()->lastEnded();
    HintMenu::fill(menu, hint, meeting, TextActions::Origin::Panel);
}

void HintPanelView::paintEvent(QPaintEvent *) {
    // The rest of the first page, below the fold, once the panel is on screen.
    if (m_pageCut)
        QTimer::singleShot(0, this, [this] {
            if (m_pageCut)
                refreshList();
        });
}

// Works out which cards should be there, makes the ones that are lacking, and hands the stack the
// new order together with the cards to drop. `moved` tells why it runs: Rows means rows came or
// went, so kept cards need no new content, while All means the lists were replaced, so kept cards
// are given their rows again.
void HintPanelView::refreshList(Moved moved) {
    if (!m_model)
        return;
    const int hintCount = m_hintRows->rowCount();
    const int answerCount = m_answerRows->rowCount();
    const bool active = m_model->live()->isActive();
    // The list moves on its spring when hints or answers arrive, leave or are replaced, not when
    // one's text changes; nor at the first build, nor off screen.
    const bool animate = moved != Moved::Nothing && m_listBuilt && isVisible();
    // Kept so that currentChanged can tell whether the meeting has started or ended since the list
    // was built.
    m_listActive = active;
    m_listBuilt = true;
    // This run uses the full limit, so a shortened first page is no longer pending.
    m_pageCut = false;
    ++m_listRebuilds;

    const bool anything = hintCount > 0 || answerCount > 0;
    // The filter stays up during a live meeting even before the first hint or answer arrives.
    m_filter->setVisible(anything || m_model->live()->isActive());
    // The counts are of all rows, whatever the filter or card limit: three answers read "Questions
    // · 3" even while only terms are shown.
    const QStringList titles{QStringLiteral("All"),
                             answerCount == 0 ? QStringLiteral("Questions")
                                              : QStringLiteral("Questions · ") + QString::number(answerCount),
                             hintCount == 0 ? QStringLiteral("Terms") : QStringLiteral("Terms · ") + QString::number(hintCount)};
    for (int i = 0; i < 3; ++i)
        m_filterGroup->button(i)->setText(titles[i]);

    const bool showHints = m_shows != Shows::Questions;
    const bool showAnswers = m_shows != Shows::Terms;
    // Tells a filter without matches from a list without any rows. With the filter on terms, two
    // answers and no hints, `anything` and `nothingShown` are both true, so the message appears in
    // place of the cards.
    const bool nothingShown = (!showHints || hintCount == 0) && (!showAnswers || answerCount == 0);
    m_empty->setVisible(!anything);
    m_filteredBox->setVisible(anything && nothingShown);
    m_scroll->setVisible(anything && !nothingShown);
    if (!anything) {
        m_emptySymbolName = active ? QStringLiteral("ear") : Format::sparkles;
        m_emptySymbol->setPixmap(Symbols::pixmap(m_emptySymbolName, 30, NamedColors::color(NamedColor::TertiaryLabel, palette()),
                                                 devicePixelRatioF()));
        m_emptyTitle->setText(active ? QStringLiteral("Listening for unfamiliar terms")
                                     : QStringLiteral("Hints show up here during meetings"));
        m_emptySubtitle->setText(active ? QStringLiteral("Terms you probably don't know will pop up with a short explanation.")
                                        : QStringLiteral("Doduvadiv starts on its own when a call uses your mic."));
    }
    // Under All this text can't be seen, since some row then means some card; it is needed only
    // for the other two choices.
    m_filtered->setText(m_shows == Shows::Questions ? QStringLiteral("No questions for you yet. Terms are still being collected.")
                                                    : QStringLiteral("No terms yet. Questions are still being collected."));

    // Cards by id, kept while their rows stay; answers above hints. A replaced list may hold
    // new versions of the same rows.
    QStringList order;
    QSet<QString> keepAnswers, keepHints;
    // Answers use up the limit before hints do: with a limit of 10 and 4 answers, at most 6 hints
    // get a card. Ids are noted for kept and new cards alike, and whatever isn't noted is removed
    // further down.
    for (int row = 0; showAnswers && row < answerCount && order.size() < m_limit; ++row) {
        const SuggestedAnswer &a = m_answerRows->answer(row);
        order.append(a.id);
        keepAnswers.insert(a.id);
        if (AnswerCard *card = m_answerCards.value(a.id)) {
            if (moved == Moved::All)
                card->setAnswer(a);
            continue;
        }
        // The callback runs long after this loop, so it takes a copy of the id and not the loop's
        // reference to the row.
        const QString id = a.id;
        QPointer<HintPanelView> self(this);
        m_answerCards.insert(id, new AnswerCard(a, [self, id] {
                                 if (self && self->m_model)
                                     self->m_model->answerControls()->dismissAnswer(id);
                             }, m_stack));
    }
    const QSet<QString> &researching = m_model->termResearch()->researching();
    // Cards are made as the list is scrolled to them: a long meeting's list costs only what is near.
    for (int row = 0; showHints && row < hintCount && order.size() < m_limit; ++row) {
        const Hint &h = m_hintRows->hint(row);
        order.append(h.id);
        keepHints.insert(h.id);
        if (HintCard *card = m_hintCards.value(h.id)) {
            if (moved == Moved::All)
                card->setHint(h);
            continue;
        }
        const QString id = h.id;
        QPointer<HintPanelView> self(this);
        // Looks the hint up by id at the time of the click, so the action works on its newest
        // version and not on the one the card was made with. A hint that has left the panel gives
        // nothing, and the click is ignored.
        auto current = [self, id]() -> std::optional<Hint> {
            if (!self || !self->m_model)
                return std::nullopt;
            for (const Hint &h : self->m_model->live()->panelHints())
                if (h.id == id)
                    return h;
            return std::nullopt;
        };
        HintCard::Callbacks callbacks{
            .onExpand = [self, current] {
                if (const std::optional<Hint> h = current(); h && self)
                    self->expand(*h);
            },
            .onKnown = [self, current] {
                if (const std::optional<Hint> h = current(); h && self && self->m_model)
                    self->m_model->knownTerms()->markKnown(*h);
            },
            .onUnknown = {},
        };
        auto *card = new HintCard(h, true, callbacks, m_stack);
        // refreshResearching() runs only when the set changes and reaches only cards that exist by
        // then, so a new card is told its state here.
        card->setResearching(researching.contains(id));
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, card, [self, card](const QPoint &at) {
            if (!self)
                return;
            // A new menu is made for each request and deletes itself when closed. popup() returns
            // at once, unlike exec(), so the menu can't live on the stack. The hint comes from the
            // card, which setHint() keeps up to date.
            auto *menu = new QMenu(card);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            self->fillHintMenu(menu, card->hint());
            menu->popup(card->mapToGlobal(at));
        });
        m_hintCards.insert(id, card);
    }
    // Cards leave the list before they are deleted; with the spring they fade out as pictures.
    QList<CardStack::Leaving> leaving;
    // A card leaves for one of three reasons: its row is gone, the filter excludes it, or newer
    // rows pushed it past the limit. erase() returns the next entry, so the iterator is advanced
    // only in the other branch.
    for (auto it = m_answerCards.begin(); it != m_answerCards.end();) {
        if (!keepAnswers.contains(it.key())) {
            leaving.append({it.value(), CardStack::Leave::MoveUpAndFade});
            it = m_answerCards.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_hintCards.begin(); it != m_hintCards.end();) {
        if (!keepHints.contains(it.key())) {
            leaving.append({it.value(), CardStack::Leave::Fade});
            it = m_hintCards.erase(it);
        } else {
            ++it;
        }
    }
    // When the order is the same and no card leaves, the stack isn't touched, so a refresh that
    // only changes texts causes no new arrangement.
    if (order != m_order || !leaving.isEmpty()) {
        QList<QWidget *> cards;
        cards.reserve(order.size());
        // Each id in the order has a card by now, found or made in the loops above, so the second
        // lookup doesn't yield null.
        for (const QString &id : order)
            if (AnswerCard *a = m_answerCards.value(id))
                cards.append(a);
            else
                cards.append(m_hintCards.value(id));
        m_stack->setCards(cards, animate, leaving);
        for (const CardStack::Leaving &l : std::as_const(leaving))
            delete l.card;
        // Kept for the comparison at the next refresh, and returned by cardOrder().
        m_order = order;
    }
}

void HintPanelView::refreshResearching() {
    if (!m_model)
        return;
    const QSet<QString> &researching = m_model->termResearch()->researching();
    // Goes through all hint cards rather than just the ones in the set, so that cards whose
    // research has finished are switched off too.
    for (auto it = m_hintCards.begin(); it != m_hintCards.end(); ++it)
        it.value()->setResearching(researching.contains(it.key()));
}

} // namespace doduvadiv::app
