/*
 * Puts together the Ask screen and keeps it in step with the chat: a start page while the chat is
 * empty, the conversation once it isn't. Clicks, typed text, pastes and drops become calls on the
 * chat, the ask pipeline or the navigation, and the signals of those models lead back to the
 * refresh methods, which read the state anew. Typed text, skipped file names, hover and the "See
 * all" switch live in the view itself, so changing them needs an explicit refresh. Two composers
 * share that state; the hidden one is only marked stale and catches up when its face is shown. The
 * constructor has to make the list models before the pages that use them.
 */
#include "screens/ask/ChatView.h"
#include "widgets/RecipeChips.h"

#include "model/AppModel.h"
#include "screens/ask/AskLook.h"
#include "model/ask/AttachmentProcessor.h"
#include "model/ask/ChatLineModel.h"
#include "model/ask/RecentsModel.h"
#include "model/navigation/MainNavigation.h"
#include "richtext/ComposerField.h"
#include "screens/ask/ChatRows.h"
#include "screens/ask/ComposerCard.h"
#include "widgets/Fonts.h"
#include "widgets/LazyRows.h"
#include "widgets/NamedColors.h"
#include "widgets/SpringFade.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// One picker for all views, made on the first call. While it holds no function, pickFiles opens
// the desktop's dialog instead.
ChatView::FilePicker &filePicker() {
    static ChatView::FilePicker picker;
    return picker;
}

// One row of the recents or of the starter questions: icon tile, title cut
// at the end, the age at the trailing edge; a faint fill while hovered.
class RecentRow : public QWidget {
public:
    // An id of nullopt marks a starter question: such a row neither reports hovering nor draws the
    // hover fill.
    RecentRow(ChatView &view, std::optional<QString> id, QString symbol, QString title, QString trailing,
              std::function<void()> action, QWidget *parent)
        : QWidget(parent), m_view(view), m_id(std::move(id)), m_symbol(std::move(symbol)), m_title(std::move(title)),
          m_trailing(std::move(trailing)), m_action(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt send the HoverEnter and HoverLeave events that event() relies on.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(m_title);
        setAccessibleDescription(m_trailing);
        setToolTip(m_title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString title() const { return m_title; }
    QString trailing() const { return m_trailing; }
    // The action may end in refreshRecents, which drops this very row, so nothing here may touch
    // the row's state after the call.
    void click() {
        if (m_action)
            m_action();
    }
    QSize sizeHint() const override { return {400, 36}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        // The hovered id is held by the view, not the row, so at most one id is lit, and a row
        // rebuilt with the same id is drawn lit again.
        if (m_id && m_view.hoveredRecent() == m_id) {
            QPainterPath bg;
            bg.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(bg, AskLook::withAlpha(NamedColors::color(NamedColor::Label, pal), 0.05f));
        }
        // Centred vertically: at the hinted height of 36 the tile starts at 4 and leaves 4 below.
        const QRectF tile(6, (height() - 28) / 2.0, 28, 28);
        QPainterPath tilePath;
        tilePath.addRoundedRect(tile, 7, 7);
        p.fillPath(tilePath, AskLook::withAlpha(NamedColors::color(NamedColor::Label, pal), 0.06f));
        // The pixmap is made for the screen's pixel ratio but measures 12 logical units, hence the
        // offset of 6 from the tile's centre below.
        const QPixmap icon = Symbols::pixmap(m_symbol, 12, NamedColors::color(NamedColor::SecondaryLabel, pal),
                                             devicePixelRatioF());
        p.drawPixmap(QPointF(tile.center().x() - 6, tile.center().y() - 6), icon);
        // Right edge still free for the title. In a row 400 wide it starts at 394; an age 20 wide
        // is drawn from 374 to 394, and the edge moves to 362, leaving a gap of 12 before the age.
        int right = width() - 6;
        if (!m_trailing.isEmpty()) {
            QFont f = TextStyles::callout();
            f.setStyleHint(QFont::SansSerif);
            p.setFont(f);
            p.setPen(NamedColors::color(NamedColor::TertiaryLabel, pal));
            const int w = QFontMetrics(f).horizontalAdvance(m_trailing);
            p.drawText(QRect(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, m_trailing);
            right -= w + 12;
        }
        const QFont body = TextStyles::body();
        p.setFont(body);
        p.setPen(NamedColors::color(NamedColor::Label, pal));
        // The tile ends at 6 + 28 = 34, so the title starts at 46.
        const int left = int(tile.right()) + 12;
        // simplified() turns line breaks and runs of spaces into single spaces, since the row has
        // one line. The lower bound of 0 covers a row too narrow for any title, where right falls
        // below left.
        const QString shown = QFontMetrics(body).elidedText(m_title.simplified(), Qt::ElideRight, std::max(0, right - left));
        p.drawText(QRect(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
    bool event(QEvent *e) override {
        // On moving between neighbours, the new row's enter may come before the old row's leave.
        // The leave therefore clears the hover only while it still names this row, or it would
        // wipe out the new one.
        if (e->type() == QEvent::HoverEnter && m_id)
            m_view.setHoveredRecent(m_id);
        else if (e->type() == QEvent::HoverLeave && m_id && m_view.hoveredRecent() == m_id)
            m_view.setHoveredRecent(std::nullopt);
        // The base class still has to see the event, because it also hands paint, mouse and key
        // events to their handlers.
        return QWidget::event(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        // Releasing outside the row cancels the click, as with an ordinary button.
        if (rect().contains(e->position().toPoint()))
            click();
    }
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
            click();
        else
            QWidget::keyPressEvent(e);
    }

private:
    ChatView &m_view;
    std::optional<QString> m_id;
    QString m_symbol;
    QString m_title;
    QString m_trailing;
    std::function<void()> m_action;
};

// The dashed frame and label shown while files are dragged over the screen.
class DropHighlight : public QWidget {
public:
    explicit DropHighlight(QWidget *parent) : QWidget(parent) {
        // The frame covers the whole screen, so mouse events have to pass through to the widgets
        // under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = NamedColors::color(NamedColor::Accent, palette());
        // The pen is 2 wide and centred on the path, so an inset of 11 puts the stroke between 10
        // and 12 from the edge.
        const QRectF r = QRectF(rect()).adjusted(11, 11, -11, -11);
        QPainterPath path;
        path.addRoundedRect(r, 14, 14);
        p.fillPath(path, AskLook::withAlpha(accent, 0.08f));
        QPen pen(accent, 2);
        pen.setDashPattern({4, 4}); // 8-point dashes and gaps at width 2
        p.setPen(pen);
        p.drawPath(path);
        const QString label = QCoreApplication::translate("ChatView", "Drop files to add them to the chat");
        const QFont font = TextStyles::title3(QFont::Medium);
        const QFontMetrics m(font);
        // Icon and text are centred as one block: 16 for the icon and 8 for the gap. A text 200
        // wide gives 224, so the icon starts 112 left of the centre and the text 88 left of it.
        const int w = m.horizontalAdvance(label) + 24;
        const QPoint c = rect().center();
        p.drawPixmap(QPoint(c.x() - w / 2, c.y() - 8),
                     Symbols::pixmap(QStringLiteral("paperclip"), 16, NamedColors::color(NamedColor::Label, palette()),
                                     devicePixelRatioF()));
        p.setFont(font);
        p.setPen(NamedColors::color(NamedColor::Label, palette()));
        // Two text heights tall around the centre, so vertical centring puts the text level with
        // the icon's middle.
        p.drawText(QRect(c.x() - w / 2 + 24, c.y() - m.height(), w, 2 * m.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   label);
    }
};

// A column at most `maxWidth` wide, centred in the width it is given.
QWidget *centred(QWidget *column, int maxWidth, QWidget *parent) {
    // The 1:100:1 stretches give the column nearly all the width until it reaches its maximum;
    // what is left over is then split between the sides. With 1000 available and a maximum of 700,
    // about 150 stays free on each side. The layout makes the holder the column's parent.
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(column, 100);
    row->addStretch(1);
    return holder;
}
} // namespace

// The unscoped starter questions are taken once and kept, so each later refresh shows the same
// list.
ChatView::ChatView(AppModel &model, MainNavigation &nav, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav), m_suggestions(AskRules::starterQuestions(false)) {
    setWindowTitle(tr("Ask"));
    setAcceptDrops(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 10, 16, 6);
    auto *title = new QLabel(tr("Ask"), bar);
    title->setFont(TextStyles::headline());
    barRow->addWidget(title);
    barRow->addStretch(1);
    m_newChat = new QToolButton(bar);
    m_newChat->setText(tr("New chat"));
    m_newChat->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_newChat->setAutoRaise(true);
    m_newChat->setCursor(Qt::PointingHandCursor);
    connect(m_newChat, &QToolButton::clicked, this, &ChatView::newChat);
    barRow->addWidget(m_newChat);
    outer->addWidget(bar);

    // Both models come before the pages: buildConversation hands m_lines to the rows, and the
    // refresh methods read m_recents.
    m_recents = new RecentsModel(model.askChat(), model.data(), this);
    m_lines = new ChatLineModel(model.askChat(), this);
    m_faces = new QStackedWidget(this);
    // The order fixes the indexes used elsewhere: 0 is the start page, 1 the conversation.
    m_faces->addWidget(buildStartPage());
    m_faces->addWidget(buildConversation());
    outer->addWidget(m_faces, 1);
    // Kept out of the layout so that it can lie over both pages; resizeEvent gives it its size.
    m_dropHighlight = new DropHighlight(this);

    AskChat *chat = model.askChat();
    connect(chat, &AskChat::chatChanged, this, &ChatView::refreshFace);
    // The scope changes both the greeting and the starter questions, and the composers read it
    // through scopeMeeting().
    connect(chat, &AskChat::chatScopeChanged, this, [this] {
        refreshStart();
        refreshComposers();
    });
    connect(chat, &AskChat::chatDraftChanged, this, &ChatView::refreshComposers);
    connect(chat, &AskChat::chattingChanged, this, &ChatView::refreshComposers);
    connect(m_recents, &QAbstractItemModel::modelReset, this, &ChatView::refreshRecents);
    connect(model.data(), &WorkspaceData::profileChanged, this, &ChatView::refreshStart);
    connect(model.meetings(), &MeetingList::meetingsChanged, this, &ChatView::refreshStart);
    // Answers show the canvas offer and the connect offers from neighbours' state.
    connect(model.data(), &WorkspaceData::archiveChanged, this, &ChatView::refreshConversation);
    connect(model.workspaceItems(), &WorkspaceItems::makingCanvasChanged, this, &ChatView::refreshConversation);
    connect(model.servers(), &SourcesAndServers::mcpServersChanged, this, &ChatView::refreshConversation);
    connect(model.servers(), &SourcesAndServers::sourcesChanged, this, &ChatView::refreshConversation);
    // Keeping the end in view: a new line or status with the default scroll, a growing answer at once.
    connect(m_lines, &QAbstractItemModel::rowsInserted, this, [this] { scrollToEnd(true); });
    // A chat replaced by one of another length too.
    m_lineCount = m_lines->rowCount();
    connect(m_lines, &QAbstractItemModel::modelReset, this, [this] {
        if (std::exchange(m_lineCount, m_lines->rowCount()) != m_lineCount)
            scrollToEnd(true);
    });
    // Rows added or removed one by one keep the count current too, so the next reset isn't
    // measured against an old number.
    connect(m_lines, &QAbstractItemModel::rowsInserted, this, [this] { m_lineCount = m_lines->rowCount(); });
    connect(m_lines, &QAbstractItemModel::rowsRemoved, this, [this] { m_lineCount = m_lines->rowCount(); });
    connect(m_lines, &ChatLineModel::lastTextGrew, this, [this] { scrollToEnd(false); });
    connect(chat, &AskChat::chatStatusChanged, this, [this] { scrollToEnd(true); });

    // Fills the start page even when a conversation is already there, as refreshFace does so only
    // for the start face. m_shownFace is still empty, so the first refreshFace runs in full.
    refreshStart();
    refreshFace();
}

ChatView::~ChatView() = default;

// Applies to every ChatView in the process. Passing an empty function brings back the desktop's
// dialog.
void ChatView::setFilePicker(FilePicker picker) { filePicker() = std::move(picker); }

QString ChatView::age(const QDateTime &date, const QDateTime &now) { return AskRules::age(date, now); }

// Made without a parent; the stacked widget takes ownership when the constructor adds it.
QWidget *ChatView::buildStartPage() {
    m_start = new QScrollArea;
    m_start->setWidgetResizable(true);
    m_start->setFrameShape(QFrame::NoFrame);
    m_start->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(32, 64, 32, 32);
    auto *column = new QWidget;
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(30);
    m_greeting = new QLabel(column);
    QFont serif = Fonts::system(30);
    serif.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
    serif.setStyleHint(QFont::Serif);
    m_greeting->setFont(serif);
    // The greeting carries a profile name or a meeting title, and either may contain characters
    // that automatic detection would take for markup.
    m_greeting->setTextFormat(Qt::PlainText);
    m_greeting->setWordWrap(true);
    // Room for two lines and a little more: with a line spacing of 40 the limit is 84, so a longer
    // greeting is cut off.
    m_greeting->setMaximumHeight(QFontMetrics(serif).lineSpacing() * 2 + 4);
    col->addWidget(m_greeting);
    m_bigComposer = composerCard(true, column);
    col->addWidget(m_bigComposer);
    col->addWidget(RecipeChips::forAskStart(*m_model, *m_nav, column));

    m_recentsBox = new QWidget(column);
    m_recentsLayout = new QVBoxLayout(m_recentsBox);
    m_recentsLayout->setContentsMargins(0, 0, 0, 0);
    m_recentsLayout->setSpacing(4);
    auto *header = new QWidget(m_recentsBox);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 4);
    m_recentsTitle = new QLabel(header);
    m_recentsTitle->setFont(TextStyles::callout());
    headerRow->addWidget(m_recentsTitle);
    headerRow->addStretch(1);
    m_seeAll = new QToolButton(header);
    m_seeAll->setAutoRaise(true);
    m_seeAll->setFont(TextStyles::callout());
    m_seeAll->setCursor(Qt::PointingHandCursor);
    // Over the recents' column, so rows made for the new list lie under it.
    m_recentsFade = new SpringFade(column, Spring{.response = 0.5, .damping = 0.85});
    // The change is passed to the fade as a function instead of being made first, so the fade
    // holds the moment when the rows are replaced.
    connect(m_seeAll, &QToolButton::clicked, this,
            [this] { m_recentsFade->change([this] { setShowAllRecents(!m_showAllRecents); }); });
    headerRow->addWidget(m_seeAll);
    m_recentsLayout->addWidget(header);
    // As tall as its rows: the page's spare height goes below it.
    m_recentsBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    col->addWidget(m_recentsBox);
    col->addStretch(1);
    pageLayout->addWidget(centred(column, 700, page), 1);
    m_start->setWidget(page);
    return m_start;
}

// Builds the scrolling rows with the compact composer under them. LazyRows makes and fills the row
// widgets through the delegate: kind picks the type, create makes the widget, bind fills it from
// the model.
QWidget *ChatView::buildConversation() {
    auto *face = new QWidget;
    auto *layout = new QVBoxLayout(face);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Captured by value below, because rows are created long after this function has returned.
    ChatRowContext context{m_model, m_nav};
    LazyRows::Delegate delegate;
    delegate.kind = [](const QModelIndex &i) { return i.data(ChatLineModel::KindRole).toInt(); };
    delegate.create = [context](int kind, QWidget *parent) -> QWidget * {
        switch (ChatLineModel::Kind(kind)) {
        case ChatLineModel::Kind::User:
            return new UserBubble(context, parent);
        case ChatLineModel::Kind::Assistant:
            return new AnswerBubble(context, parent);
        case ChatLineModel::Kind::Status:
            break;
        }
        // Status rows arrive here from the break above, and so does any kind value the switch
        // doesn't know.
        return new StatusRow(parent);
    };
    // The casts are unchecked and depend on create having made the widget for the same kind. A new
    // kind has to be added to both functions.
    delegate.bind = [](QWidget *w, const QModelIndex &i) {
        auto *lines = static_cast<const ChatLineModel *>(i.model());
        const ChatLine *line = lines->line(i.row());
        switch (lines->kind(i.row())) {
        case ChatLineModel::Kind::User:
            // Without a line the widget keeps what it showed before. A status row needs no
            // ChatLine, as its text comes from the model's role.
            if (line)
                static_cast<UserBubble *>(w)->bind(*line);
            break;
        case ChatLineModel::Kind::Assistant:
            if (line)
                static_cast<AnswerBubble *>(w)->bind(*line);
            break;
        case ChatLineModel::Kind::Status:
            static_cast<StatusRow *>(w)->bind(i.data(ChatLineModel::TextRole).toString());
            break;
        }
    };
    m_rows = new LazyRows(std::move(delegate), face);
    // Animates the scroll bar's value directly; scrollToEnd sets the start and end each time.
    m_scrollEase = new QPropertyAnimation(m_rows->verticalScrollBar(), "value", this);
    m_scrollEase->setDuration(350);
    m_scrollEase->setEasingCurve(QEasingCurve::InOutQuad);
    m_rows->setIdRole(ChatLineModel::IdRole);
    m_rows->setRowSpacing(22);
    m_rows->setMargins({32, 24, 32, 24});
    // 760 less the side margins of 32 each gives 696. The composer's column below uses the same
    // sum, so its edges line up with the rows.
    m_rows->setMaxContentWidth(760 - 64);
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setModel(m_lines);
    layout->addWidget(m_rows, 1);

    auto *region = new QWidget(face);
    auto *col = new QVBoxLayout(region);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    m_smallComposer = composerCard(false, region);
    col->addWidget(m_smallComposer);
    m_disclaimer = new QLabel(tr("Doduvadiv uses AI and can make mistakes. Check important facts."), region);
    m_disclaimer->setFont(TextStyles::caption2());
    m_disclaimer->setAlignment(Qt::AlignCenter);
    QPalette pal = m_disclaimer->palette();
    pal.setColor(QPalette::WindowText, NamedColors::color(NamedColor::TertiaryLabel, pal));
    m_disclaimer->setPalette(pal);
    col->addWidget(m_disclaimer);
    auto *holder = new QWidget(face);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(32, 6, 32, 12);
    holderLayout->addWidget(centred(region, 760 - 64, holder));
    layout->addWidget(holder);
    return face;
}

// Worked out from the chat on each call and never stored, so it may differ from m_shownFace until
// refreshFace has run. Without a model it is the start page.
ChatView::Face ChatView::face() const {
    return m_model && !m_model->askChat()->chat().empty() ? Face::Conversation : Face::Start;
}

void ChatView::refreshFace() {
    const Face now = face();
    // The chat changes with every streamed chunk: the bar is drawn again only when the face changes.
    if (m_shownFace == now)
        return;
    m_shownFace = now;
    m_newChat->setEnabled(now == Face::Conversation);
    m_newChat->setIcon(Symbols::icon(QStringLiteral("square.and.pencil"),
                                     NamedColors::color(NamedColor::SecondaryLabel, palette())));
    m_faces->setCurrentIndex(now == Face::Start ? 0 : 1);
    // The composer coming into view may have missed changes while hidden; refreshComposers left
    // the mark that is read and cleared here.
    if (ComposerCard *shown = now == Face::Start ? m_bigComposer : m_smallComposer;
        shown && shown->property("composerStale").toBool()) {
        shown->refresh();
        shown->setProperty("composerStale", false);
    }
    if (now == Face::Start) {
        // Brings the greeting and the ages up to date, as time has passed since the page was last
        // seen.
        refreshStart();
        // The start page asks for the field's focus each time it comes into view.
        m_bigComposer->field()->requestFocus();
    } else {
        m_smallComposer->field()->requestFocus();
    }
}

// Null when the model is gone, when the chat has no scope, or when no meeting is found for the
// scope's id, so callers have to check.
const MeetingRecord *ChatView::scopeMeeting() const {
    if (!m_model)
        return nullptr;
    const std::optional<QString> &scope = m_model->askChat()->chatScope();
    return scope ? m_model->meetings()->find(*scope) : nullptr;
}

QString ChatView::greetingText() const {
    const MeetingRecord *scope = scopeMeeting();
    return AskRules::greeting(m_model->data()->profile().name,
                              scope ? std::optional<QString>(scope->displayTitle()) : std::nullopt);
}

std::vector<ChatView::Recent> ChatView::recentItems() const { return m_recents->items(); }

QStringList ChatView::starterQuestions() const {
    return scopeMeeting() ? AskRules::starterQuestions(true) : m_suggestions;
}

// Decides from the typed text, the attachments and the two busy states. It informs the composers
// but doesn't guard send(), which checks the busy states itself because starter rows call it
// directly.
bool ChatView::canSend() const {
    AskChat *chat = m_model->askChat();
    return AskRules::canSend(m_input, chat->chatDraft().empty(), chat->chatting(), chat->draftIsProcessing());
}

void ChatView::refreshStart() {
    m_greeting->setText(greetingText());
    refreshRecents();
}

// Throws away all rows and builds them again, either from the recents or, when there are none,
// from the starter questions.
void ChatView::refreshRecents() {
    // A row may be running its own click (opening a chat lists the recents again): out of the
    // layout at once, deleted once it returns.
    for (QWidget *w : std::as_const(m_recentRows)) {
        w->hide();
        m_recentsLayout->removeWidget(w);
        w->deleteLater();
    }
    m_recentRows.clear();
    const std::vector<Recent> &items = m_recents->items();
    const QPalette &pal = palette();
    // One palette serves both widgets: the label draws with WindowText, the tool button with
    // ButtonText.
    QPalette muted = m_recentsTitle->palette();
    muted.setColor(QPalette::WindowText, NamedColors::color(NamedColor::SecondaryLabel, pal));
    muted.setColor(QPalette::ButtonText, NamedColors::color(NamedColor::SecondaryLabel, pal));
    m_recentsTitle->setPalette(muted);
    m_seeAll->setPalette(muted);
    m_recentsTitle->setText(items.empty() ? tr("Try asking") : tr("Recents"));
    // Five recents show no button, six do.
    m_seeAll->setVisible(items.size() >= 6);
    m_seeAll->setText(m_showAllRecents ? tr("Show less") : tr("See all"));
    if (items.empty()) {
        for (const QString &q : starterQuestions()) {
            auto *row = new RecentRow(*this, std::nullopt, QStringLiteral("sparkle"), q, QString(),
                                      [this, q] { send(q); }, m_recentsBox);
            m_recentsLayout->addWidget(row);
            row->show();
            m_recentRows << row;
        }
        return;
    }
    // Read once, so all ages in the list are measured from the same moment.
    const QDateTime now = m_model->now();
    const int shown = AskRules::recentRows(int(items.size()), m_showAllRecents);
    for (int i = 0; i < shown; ++i) {
        // A copy, because the click runs later, when the model's list may have changed or gone.
        const Recent r = items[size_t(i)];
        auto *row = new RecentRow(*this, r.id, r.symbol, r.title, age(r.date, now), [this, r] { openRecent(r); },
                                  m_recentsBox);
        m_recentsLayout->addWidget(row);
        // A child made after its parent became visible starts hidden.
        row->show();
        m_recentRows << row;
    }
}

// Call it after any change to the typed text or the skipped names, since the view has no signal
// for these.
void ChatView::refreshComposers() {
    // Only the shown face's composer: the other catches up when its face comes into view
    // (ten attachments added at once would otherwise build their chips twice).
    const bool start = m_faces->currentIndex() == 0;
    for (auto [composer, shown] : {std::pair{m_bigComposer, start}, {m_smallComposer, !start}}) {
        // A composer is null until its page has been built.
        if (!composer)
            continue;
        if (shown)
            composer->refresh();
        // Set on the hidden composer and cleared on the shown one; refreshFace reads it when the
        // faces change.
        composer->setProperty("composerStale", !shown);
    }
}

void ChatView::refreshConversation() {
    if (m_rows)
        m_rows->refresh();
}

// Three cases: an eased call starts a new animation from the current position; a plain call jumps
// to the end; a plain call during an animation only moves its target. For example, a scroll from
// 200 to 800 is under way when the answer grows and the maximum becomes 860: the animation goes on
// and ends at 860.
void ChatView::scrollToEnd(bool eased) {
    if (face() != Face::Conversation)
        return;
    // Waits for the next turn of the event loop, so that the change that caused the call is
    // finished before the maximum is read. With this as context, the call is dropped if the view
    // is destroyed first.
    QTimer::singleShot(0, this, [this, eased] {
        // Mostly laid out already for the same chunk: once is enough.
        if (m_rows->layoutPending())
            m_rows->layoutNow();
        QScrollBar *bar = m_rows->verticalScrollBar();
        // A scroll already easing keeps going to the new end; text growing
        // meanwhile moves the end with it.
        if (!eased && m_scrollEase->state() != QAbstractAnimation::Running) {
            bar->setValue(bar->maximum());
            return;
        }
        if (m_scrollEase->state() == QAbstractAnimation::Running && !eased) {
            m_scrollEase->setEndValue(bar->maximum());
            return;
        }
        m_scrollEase->stop();
        // Already at the end: an animation would run without moving anything, and later plain
        // calls would take it for a real scroll.
        if (bar->value() == bar->maximum())
            return;
        m_scrollEase->setStartValue(bar->value());
        m_scrollEase->setEndValue(bar->maximum());
        m_scrollEase->start();
    });
}

// The text is stored before the refresh because the composers read it back through input(). An
// unchanged text stops here, without a refresh or a call to the notes.
void ChatView::setInput(const QString &text) {
    if (text == m_input)
        return;
    m_input = text;
    refreshComposers();
    m_model->memoryNotes()->draftChanged(text);
}

void ChatView::setShowAllRecents(bool on) {
    if (on == m_showAllRecents)
        return;
    m_showAllRecents = on;
    refreshRecents();
}

void ChatView::setHoveredRecent(const std::optional<QString> &id) {
    if (id == m_hoveredRecent)
        return;
    m_hoveredRecent = id;
    // Both the row losing the fill and the one gaining it need painting, so all rows are updated.
    for (QWidget *w : std::as_const(m_recentRows))
        w->update();
}

void ChatView::send(const QString &text) {
    AskChat *chat = m_model->askChat();
    // While files are read or an answer is written, the typed question stays.
    if (chat->draftIsProcessing() || chat->chatting())
        return;
    // Must come before the input is cleared: when the composer sends, text refers to m_input
    // itself.
    m_model->askPipeline()->ask(text, std::nullopt, false, {}, false, std::nullopt);
    m_skipped.clear();
    setInput(QString());
    // setInput returns early when nothing was typed, as after a click on a starter question, so
    // the skipped names would otherwise stay on screen.
    refreshComposers();
}

// The old chat is kept before it is emptied, as afterwards there would be nothing to keep. Saving
// comes last, so that it covers the empty chat, the new scope and the cleared task. Text already
// typed stays in the composer.
void ChatView::startNewChat(const std::optional<QString> &scope) {
    AskChat *chat = m_model->askChat();
    chat->keepCurrentChat();
    chat->setChat({});
    chat->setChatDraft({});
    chat->setChatScope(scope);
    chat->setChatTaskID(std::nullopt);
    chat->saveChat();
}

// Stays with the present scope; the composer's own request can name another one.
void ChatView::newChat() { startNewChat(m_model->askChat()->chatScope()); }

void ChatView::addFiles(const QStringList &paths) {
    // Replaces the names from the batch before, so only the latest addition's skipped files are
    // shown.
    m_skipped = m_model->askChat()->addAttachments(paths);
    refreshComposers();
}

// Returns true when the data was taken as an attachment and false when there was nothing to
// attach. Local files come first, so a clipboard holding both files and an image adds the files.
// Web addresses are passed over here.
bool ChatView::pasteFiles(const QMimeData *data) {
    if (!data)
        return false;
    QStringList files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (!files.isEmpty()) {
        addFiles(files);
        return true;
    }
    if (!data->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // The data may announce an image that can't be converted, which gives a null QImage.
    if (image.isNull())
        return false;
    if (const std::optional<ChatAttachment> a = AttachmentProcessor::importImage(image, m_model->folder()))
        m_model->askChat()->startProcessing(*a);
    // True even if the import gave no attachment: the data was an image and has been dealt with.
    return true;
}

// Both composers are wired to the same slots, so text typed in one is also the other's text.
ComposerCard *ChatView::composerCard(bool expanded, QWidget *parent) {
    auto *card = new ComposerCard(*this, expanded, parent);
    connect(card, &ComposerCard::inputEdited, this, &ChatView::setInput);
    // Sends the view's text, not one carried by the signal, so m_input has to be up to date by
    // then.
    connect(card, &ComposerCard::sendRequested, this, [this] { send(input()); });
    connect(card, &ComposerCard::pickFilesRequested, this, &ChatView::pickFiles);
    connect(card, &ComposerCard::filesDropped, this, &ChatView::addFiles);
    connect(card, &ComposerCard::newChatRequested, this, &ChatView::startNewChat);
    return card;
}

void ChatView::pickFiles() {
    QStringList chosen;
    if (filePicker()) {
        chosen = filePicker()(this);
    } else {
        window()->raise();
        window()->activateWindow();
        chosen = QFileDialog::getOpenFileNames(this, tr("Add files, images, audio or video to the chat"));
    }
    // The dialog runs its own event loop, and the model may be destroyed meanwhile; the QPointer
    // is then null.
    if (chosen.isEmpty() || !m_model)
        return;
    addFiles(chosen);
}

void ChatView::openRecent(const Recent &recent) {
    if (recent.kind == Recent::Kind::Chat) {
        m_model->askChat()->openChat(recent.id);
        return;
    }
    // Any kind other than a chat opens in the archive. The focus is set before the section
    // changes, so the archive already knows the item when it comes up.
    m_model->workspaceItems()->setArchiveFocus(recent.id);
    if (m_nav)
        m_nav->setSection(MainNavigation::Section::Archive);
}

void ChatView::setDropTargeted(bool on) {
    m_dropTargeted = on;
    m_dropHighlight->setVisible(on);
    // Puts the frame above the pages, which are its siblings.
    if (on)
        m_dropHighlight->raise();
}

void ChatView::dragEnterEvent(QDragEnterEvent *event) {
    // An enter event that isn't accepted brings no move or drop events, so drags without addresses
    // end here.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ChatView::dragMoveEvent(QDragMoveEvent *event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ChatView::dragLeaveEvent(QDragLeaveEvent *) { setDropTargeted(false); }

void ChatView::dropEvent(QDropEvent *event) {
    // No leave event follows a drop, so the frame has to be hidden here as well.
    setDropTargeted(false);
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    event->acceptProposedAction();
    addFiles(paths);
}

void ChatView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The frame is in no layout, so nothing else would resize it.
    m_dropHighlight->setGeometry(rect());
}

void ChatView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Texts coloured from the palette take the new appearance.
    if (event->type() == QEvent::PaletteChange && m_recentsTitle) {
        refreshRecents();
        QPalette pal = m_disclaimer->palette();
        pal.setColor(QPalette::WindowText, NamedColors::color(NamedColor::TertiaryLabel, palette()));
        m_disclaimer->setPalette(pal);
        // Forgetting the shown face gets refreshFace past its early return, which redraws the "New
        // chat" icon in the new colours. It also asks for the composer's focus again.
        m_shownFace.reset();
        refreshFace();
    }
}

void ChatView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // refreshFace asks for the focus only when the face changes, so coming back to an unchanged
    // start page needs this request.
    if (face() == Face::Start)
        m_bigComposer->field()->requestFocus();
}

} // namespace doduvadiv::app
