/*
 * Shows the stored meetings of one space as a grid of cards made on demand, under a title, a
 * search field and a banner that offers to file meetings, with a separate page for when there are
 * none. The list model feeds the filter and the filter feeds the grid; space and search text go to
 * the filter, whose signals lead back to refresh. Suggestions are cached twice, as full results by
 * row stamp and as a yes/no table by list row, and a new list revision drops both. Rows in the
 * caches are the list's, rows in the grid are the filter's, so callers map between them.
 */
#include "screens/meetings/MeetingsView.h"

#include "model/AppModel.h"
#include "model/kit/Counted.h"
#include "model/meetings/MeetingRules.h"
#include "screens/meetings/MeetingCard.h"
#include "widgets/MeetingParts.h"
#include "widgets/SpacePicker.h"
#include "model/meetings/Format.h"
#include "widgets/LazyRows.h"
#include "widgets/NamedColors.h"
#include "widgets/SpringFade.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// Builds the page shown in place of the grid. The stretch at the end takes the spare height, which
// keeps the icon and both texts together near the top.
QWidget *meetingsEmptyState(QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(20, 120, 20, 20);
    col->setSpacing(8);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, w->palette());
    auto *icon = new QLabel(w);
    icon->setPixmap(Symbols::pixmap(QStringLiteral("rectangle.stack"), 40, secondary, w->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = MeetingParts::plain(QStringLiteral("No meetings yet"), TextStyles::title3(QFont::Bold), w);
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName(QStringLiteral("emptyTitle"));
    auto *text = MeetingParts::plain(
        QStringLiteral("Meetings are saved here when they end, with hints, a recap and the transcript."),
        TextStyles::body(), w);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, secondary);
    text->setPalette(p);
    col->addWidget(icon);
    col->addWidget(title);
    col->addWidget(text);
    col->addStretch(1);
    return w;
}

} // namespace

// The order matters: the filter gets its space before its signals are connected, the card heights
// are measured before the grid has a model, and the closing refresh sets the first title and page
// once every widget exists.
MeetingsView::MeetingsView(AppModel &model, MainNavigation &nav, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(nav), m_screens(screens) {
    setObjectName(QStringLiteral("meetingsView"));
    m_list = new MeetingListModel(model.meetings(), this);
    m_filter = new MeetingsFilter(m_list, this);
    m_filter->setSpace(nav.space());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(20, 14, 20, 6);
    m_title = MeetingParts::plain(QString(), TextStyles::title3(QFont::Bold), this);
    top->addWidget(m_title);
    top->addStretch(1);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search meetings and terms"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(260);
    top->addWidget(m_search);
    column->addLayout(top);

    m_stack = new QStackedWidget(this);
    // Added first, so it is page 0 and the grid page 1; refresh and showsEmptyState rely on these
    // numbers.
    m_stack->addWidget(meetingsEmptyState(m_stack));

    // The height callback below reads these values as soon as the grid lays out rows.
    measureCards();
    LazyRows::Delegate delegate;
    delegate.create = [this](int, QWidget *parent) -> QWidget * {
        auto *card = new MeetingCard(parent);
        // Connected once per card, though a card is reused for other meetings. The handlers
        // therefore ask it for its meeting when the event comes.
        connect(card, &MeetingCard::clicked, this, [this, card] {
            // Later: the click's own handler is still on the stack when the page is replaced.
            const QString id = card->meetingID();
            // The id was read before queuing: when this call runs, the card may show another
            // meeting or be gone.
            QMetaObject::invokeMethod(this, [this, id] { m_nav.openMeeting(id); }, Qt::QueuedConnection);
        });
        connect(card, &MeetingCard::menuRequested, this, [this, card](const QPoint &at) {
            if (QMenu *menu = menuFor(card->meetingID()))
                menu->popup(at);
        });
        // Answering a suggestion on a card runs inside the fade. m_fade is made further down, but
        // is read through `this` only when an answer comes.
        card->setAnswerRunner([this](const std::function<void()> &apply) { m_fade->change(apply); });
        return card;
    };
    delegate.bind = [this](QWidget *w, const QModelIndex &index) {
        if (!m_model)
            return;
        const MeetingRecord &m = m_filter->meeting(index.row());
        WorkspaceItems *items = m_model->workspaceItems();
        static_cast<MeetingCard *>(w)->show(m, m_model->recap()->summarizing().contains(m.id), items->space(m.spaceID),
                                            suggestion(index.row()), m_model, m_filter->wordCount(index.row()));
    };
    // Must stay cheap, as it is asked for rows that have no card. The row is mapped first, since
    // suggests() counts in list rows: if filter row 0 is list row 4 and that one has a suggestion,
    // the height is m_cardHeights[1].
    delegate.height = [this](const QModelIndex &index, int) {
        if (!m_model)
            return 1;
        return m_cardHeights[suggests(m_filter->mapToSource(index).row()) ? 1 : 0];
    };
    delegate.recycle = [](QWidget *w) { static_cast<MeetingCard *>(w)->reset(); };
    m_grid = new LazyRows(std::move(delegate), m_stack);
    m_grid->setIdRole(MeetingListModel::IdRole);
    m_grid->setGrid({.minCell = 290, .maxCell = 420, .spacing = 16});
    m_grid->setMargins({20, 20, 20, 20});

    auto *header = new QWidget;
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    m_banner = new MeetingParts::TintedBox(12, header);
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto *sparkle = new QLabel(m_banner);
    sparkle->setPixmap(Symbols::pixmap(Format::sparkles, 14, NamedColors::color(NamedColor::Accent, palette()),
                                       devicePixelRatioF()));
    row->addWidget(sparkle);
    m_bannerText = MeetingParts::plain(QString(), TextStyles::callout(), m_banner);
    row->addWidget(m_bannerText);
    row->addStretch(1);
    m_fileAll = new QPushButton(QStringLiteral("File all"), m_banner);
    m_fileAll->setToolTip(QStringLiteral("Move each meeting to the space suggested on its card"));
    row->addWidget(m_fileAll);
    headerColumn->addWidget(m_banner);
    // Starts hidden; updateBanner shows it once the count calls for it.
    m_banner->hide();
    m_grid->setHeader(header);
    m_grid->setModel(m_filter);
    m_stack->addWidget(m_grid);
    column->addWidget(m_stack, 1);

    // Over the grid's page, so cards made while it runs lie under it too.
    m_fade = new SpringFade(m_stack, Spring{.response = 0.5, .damping = 0.85});
    // The meetings are gathered when the change runs, from the rows the filter lets through. With
    // a search active, only its matches are filed.
    connect(m_fileAll, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_fade->change([this] { m_model->workspaceItems()->acceptAllSpaceSuggestions(suggestedMeetings()); });
    });
    // The search is matched on the pool; the grid follows when its result is in.
    connect(m_search, &QLineEdit::textChanged, m_filter, &MeetingsFilter::setSearch);
    // refresh ignores the row signals sent while a result is being applied, so this signal is what
    // brings title, page and banner up to date.
    connect(m_filter, &MeetingsFilter::searchApplied, this, &MeetingsView::refresh);
    // The filter takes the new space before refresh reads its count. refresh is called outright
    // because two spaces may show the same rows, and the title must still change.
    connect(&nav, &MainNavigation::spaceChanged, this, [this] {
        m_filter->setSpace(m_nav.space());
        refresh();
    });
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &MeetingsView::refresh);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &MeetingsView::refresh);
    connect(m_filter, &QAbstractItemModel::modelReset, this, &MeetingsView::refresh);
    // Changed data can add or remove a suggestion but leaves the number of rows alone, so the
    // banner is enough.
    connect(m_filter, &QAbstractItemModel::dataChanged, this, &MeetingsView::scheduleBanner);
    // The heights' table is by the list's rows: a change to them moves it.
    auto forgetHeights = [this] { m_suggests.clear(); };
    // After an insertion at row 0 the old row 3 is row 4, and an entry kept at 3 would answer for
    // the wrong meeting. The full results stay, since they are keyed by stamp and not by row.
    connect(m_list, &QAbstractItemModel::rowsInserted, this, forgetHeights);
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, forgetHeights);
    connect(m_list, &QAbstractItemModel::rowsMoved, this, forgetHeights);
    connect(m_list, &QAbstractItemModel::layoutChanged, this, forgetHeights);
    connect(m_list, &QAbstractItemModel::modelReset, this, forgetHeights);
    connect(m_list, &QAbstractItemModel::dataChanged, this, forgetHeights);
    // What the cards show besides the meeting itself.
    auto redraw = [this] {
        forgetSuggestions();
        m_grid->refresh();
        refresh();
    };
    // These changes can alter cards or suggestions without a new list revision, so redraw drops
    // the caches itself before the grid asks again.
    connect(model.recap(), &Recap::summarizingChanged, this, redraw);
    connect(model.settings(), &AppSettings::dismissedSpaceSuggestionsChanged, this, redraw);
    connect(model.data(), &WorkspaceData::spacesChanged, this, redraw);
    refresh();
}

// Index 0 is the height without a suggestion and index 1 with one, matching the index the height
// callback picks.
void MeetingsView::measureCards() {
    // Every card has one of two heights, asked of every row at each layout.
    const MeetingCard measure;
    m_cardHeights = {measure.cardHeight(false), measure.cardHeight(true)};
}

void MeetingsView::changeEvent(QEvent *event) {
    // The cards' tints are resolved when they are shown.
    if (event->type() == QEvent::PaletteChange)
        m_grid->refresh();
    // Another font changes the text heights. Both are measured before the grid refreshes, or it
    // would lay out by the old ones.
    if (event->type() == QEvent::FontChange && m_grid) {
        measureCards();
        m_grid->refresh();
    }
    QWidget::changeEvent(event);
}

QString MeetingsView::titleText() const { return m_title->text(); }
bool MeetingsView::showsEmptyState() const { return m_stack->currentIndex() == 0; }
// Asks whether the banner would show if the header did, so the answer holds while the window is
// hidden or the empty page is up.
bool MeetingsView::showsBanner() const { return m_banner->isVisibleTo(m_grid->header()); }
QString MeetingsView::bannerText() const { return m_bannerText->text(); }

// Searches the cards that exist now; a meeting scrolled out of reach gives null. The cast relies
// on the delegate creating nothing but MeetingCards.
MeetingCard *MeetingsView::card(const QString &meetingID) const {
    for (QWidget *w : m_grid->liveWidgets())
        if (auto *c = static_cast<MeetingCard *>(w); c->meetingID() == meetingID)
            return c;
    return nullptr;
}

// Builds a fresh menu for one meeting, or returns null when the list no longer has it. The caller
// opens it, and closing deletes it.
QMenu *MeetingsView::menuFor(const QString &meetingID) {
    if (!m_model || !m_model->meetings()->find(meetingID))
        return nullptr;
    if (m_menu)
        m_menu->deleteLater();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Share\u2026")), &QAction::triggered, this, [this, meetingID] {
        // Looked up again at the click: the meeting may have been deleted or changed while the
        // menu was open, so no record pointer is kept.
        if (const MeetingRecord *record = m_model ? m_model->meetings()->find(meetingID) : nullptr)
            m_screens.shareRecap(m_screens, *m_model, *record, this);
    });
    menu->addMenu(new MoveToSpaceMenu(*m_model, meetingID, m_model->meetings()->find(meetingID)->spaceID, menu));
    QPointer<AppModel> model = m_model;
    connect(menu->addAction(QStringLiteral("Regenerate recap")), &QAction::triggered, this, [model, meetingID] {
        if (model)
            model->recap()->summarize(meetingID);
    });
    QAction *del = menu->addAction(QStringLiteral("Delete"));
    del->setIcon(Symbols::icon(QStringLiteral("trash"), NamedColors::color(NamedColor::Red, palette())));
    connect(del, &QAction::triggered, this, [model, meetingID] {
        if (model)
            model->placement()->deleteMeeting(meetingID);
    });
    m_menu = menu;
    return menu;
}

// Brings title, page and banner in line with the filter; it can be called as often as signals
// arrive, since the costly banner count is queued.
void MeetingsView::refresh() {
    // A search's result removes and inserts rows block by block: the page follows once.
    if (m_filter->applying())
        return;
    updateTitle();
    // Goes by inSpaceCount and not by the filter's rows, so that a search without matches is not
    // taken for having no meetings.
    m_stack->setCurrentIndex(m_filter->inSpaceCount() == 0 ? 0 : 1);
    scheduleBanner();
}

// Runs before either cache is read and needs a live model, which its callers check. With revision
// 7 stored and the list at 8, both caches are cleared and 8 is stored; further calls at 8 keep
// them.
void MeetingsView::keepWhileListStands() const {
    // What the other meetings share decides a suggestion: kept while the list stands.
    if (const quint64 revision = m_model->meetings()->revision(); revision != m_suggestionsRevision) {
        forgetSuggestions();
        m_suggestionsRevision = revision;
    }
}

// Both go together because the yes/no table is derived from the full results.
void MeetingsView::forgetSuggestions() const {
    m_suggestions.clear();
    m_suggests.clear();
}

// Returns a reference into the cache, to be used before the next call, which may insert or clear.
// The static empty value gives the reference something to point to when the model is gone.
const std::optional<SpaceSuggester::Suggestion> &MeetingsView::suggestionAt(int sourceRow) const {
    static const std::optional<SpaceSuggester::Suggestion> none;
    if (!m_model)
        return none;
    keepWhileListStands();
    const quint64 stamp = m_list->stamp(sourceRow);
    auto it = m_suggestions.find(stamp);
    if (it == m_suggestions.end()) {
        const MeetingRecord &m = m_list->meeting(sourceRow);
        // A meeting that already has a space is stored as "none" without asking for a suggestion.
        // Empty results are cached as well, so they are not worked out again.
        it = m_suggestions.insert(stamp, m.spaceID ? std::nullopt : m_model->workspaceItems()->spaceSuggestion(m));
    }
    return *it;
}

// Answers from a table with one entry per list row: -1 not yet asked, 0 no, 1 yes. A negative row,
// which an invalid index gives, counts as no.
bool MeetingsView::suggests(int sourceRow) const {
    if (!m_model || sourceRow < 0)
        return false;
    keepWhileListStands();
    if (m_suggests.empty())
        m_suggests.assign(size_t(m_list->rowCount()), -1);
    // A row past the end of the table is answered from the full results instead of being read out
    // of range.
    if (size_t(sourceRow) >= m_suggests.size())
        return suggestionAt(sourceRow).has_value();
    // This refers into m_suggests, so suggestionAt must not clear the table here. The revision was
    // stored just above, and the same check inside suggestionAt then finds nothing to drop.
    qint8 &known = m_suggests[size_t(sourceRow)];
    if (known < 0)
        known = suggestionAt(sourceRow).has_value() ? 1 : 0;
    return known == 1;
}

// The name stays empty when the model is gone or the chosen space is not found; pageTitle gets
// that case too.
void MeetingsView::updateTitle() {
    std::optional<QString> name;
    if (m_model)
        if (const auto s = m_model->workspaceItems()->space(m_nav.space()))
            name = s->name;
    m_title->setText(MeetingRules::pageTitle(name));
}

// Joins a burst of signals into one count: five calls before the event loop runs again queue a
// single updateBanner.
void MeetingsView::scheduleBanner() {
    if (m_bannerPending)
        return;
    m_bannerPending = true;
    QMetaObject::invokeMethod(this, [this] { updateBanner(); }, Qt::QueuedConnection);
}

void MeetingsView::updateBanner() {
    // Cleared before the early return, and before counting, so a later change can queue the next
    // update.
    m_bannerPending = false;
    if (!m_model)
        return;
    // Counted from the heights' table at each search: the meetings themselves
    // are gathered only when they are filed.
    const qint64 count = suggestedRows(nullptr);
    const bool shows = MeetingRules::showsBanner(std::size_t(count));
    m_bannerText->setText(counted(count, u"meeting", u"meetings") + QStringLiteral(" look like they belong in a space."));
    // Only a switch between shown and hidden changes the header's height. The header is resized
    // first, so the grid then lays out its rows under the new height.
    if (shows != m_banner->isVisibleTo(m_grid->header())) {
        m_banner->setVisible(shows);
        m_grid->header()->adjustSize();
        m_grid->refresh();
    }
}

// One walk serves both the banner's count and the gathering, so they agree on what is suggested.
// If filter rows 0, 1 and 2 are list rows 1, 4 and 6, and 4 and 6 have suggestions, the count is
// 2.
qint64 MeetingsView::suggestedRows(std::vector<MeetingRecord> *meetings) const {
    qint64 count = 0;
    for (int r = 0, n = m_filter->rowCount(); r < n; ++r)
        if (const int source = m_filter->mapToSource(m_filter->index(r, 0)).row(); suggests(source)) {
            ++count;
            if (meetings)
                meetings->push_back(m_list->meeting(source));
        }
    return count;
}

// Returns copies, so filing them may change the list without disturbing what is being filed.
std::vector<MeetingRecord> MeetingsView::suggestedMeetings() const {
    std::vector<MeetingRecord> out;
    suggestedRows(&out);
    return out;
}

} // namespace doduvadiv::app
