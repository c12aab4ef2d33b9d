/*
 * Builds the page that lists companies as cards and swaps it for a detail page when a card is
 * clicked. A company list model feeds a filter model, whose rows fill the card grid, while the
 * tiles, search field and sort picker change that filter model. Model signals lead back to
 * refreshFaces, which picks the parts on show from the two models' present state. Questions typed
 * in a popup go through send to the accounts service. The models must exist before the widgets are
 * built, and the widgets before the first refresh.
 */
#include "screens/accounts/AccountsView.h"

#include "screens/accounts/AccountCard.h"
#include "screens/accounts/AccountColors.h"
#include "screens/accounts/AccountDetail.h"
#include "screens/accounts/FilterTile.h"
#include "screens/accounts/TileRow.h"
#include "screens/accounts/SampleAccountsBanner.h"

#include "model/AppModel.h"
#include "model/accounts/AccountLook.h"

#include "base/Settings.h"
#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/LazyRows.h"
#include "widgets/Symbols.h"
#include "widgets/MenuButton.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

constexpr int cardSpacing = 14;

// Spaces and tabs only: a question of line breaks still enables "Ask".
QString trimmedOfBlanks(const QString &text) {
    // Two indexes close in from both ends, so blanks inside the text stay. Two spaces, "a b" and a
    // tab make six characters: start stops at 2, end at 5, and "a b" is left. Text of blanks alone
    // ends with start equal to end and gives an empty string.
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Works on a copy of the widget's palette and leaves its other roles alone. The colour is fixed at
// the time of the call; it isn't worked out again if the palette changes later.
void setColor(QWidget *w, QPalette::ColorRole role, const QColor &color) {
    QPalette pal = w->palette();
    pal.setColor(role, color);
    w->setPalette(pal);
}

// Return sends, Shift+Return breaks the line; grows from 2 to 5 lines.
class QuestionField : public QPlainTextEdit {
  public:
    // May be left empty; Return is then swallowed without effect.
    std::function<void()> submit;

    explicit QuestionField(QWidget *parent) : QPlainTextEdit(parent) {
        // Tab moves on to the next widget instead of typing a tab character.
        setTabChangesFocus(true);
        setFixedWidth(340);
        connect(document(), &QTextDocument::contentsChanged, this, &QuestionField::fit);
        fit();
    }

  protected:
    void keyPressEvent(QKeyEvent *event) override {
        // Key_Enter is the keypad's key. Returning without the base class keeps the line break out
        // of the text. Only Shift is looked at, so Return with Ctrl sends too.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & Qt::ShiftModifier)) {
            if (submit)
                submit();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

  private:
    void fit() {
        // One line still gets the height of two, and seven lines get the height of five. The frame
        // and the document margin count twice, for top and bottom: a frame of 1 and a margin of 4
        // add 10.
        const int lines = std::clamp(int(document()->lineCount()), 2, 5);
        const int frame = 2 * (frameWidth() + int(document()->documentMargin()));
        setFixedHeight(lines * fontMetrics().lineSpacing() + frame);
    }
};

// The page before any company: a dashed outline around an icon and two texts.
class EmptyState : public QWidget {
  public:
    explicit EmptyState(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("emptyState"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 50, 20, 50);
        column->setSpacing(14);
        column->setAlignment(Qt::AlignHCenter);
        // A blank child that only holds room in the layout; paintEvent reads its geometry and
        // draws the circle and the symbol there, so both follow the layout.
        auto *icon = new QWidget(this);
        icon->setFixedSize(72, 72);
        m_icon = icon;
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto *title = new QLabel(AccountsView::emptyTitle, this);
        title->setObjectName(QStringLiteral("emptyTitle"));
        title->setFont(Fonts::system(15, QFont::DemiBold));
        column->addWidget(title, 0, Qt::AlignHCenter);
        auto *text = new WrappingLabel(this);
        text->setText(AccountsView::emptyText);
        text->setObjectName(QStringLiteral("emptyText"));
        text->setAlignment(Qt::AlignHCenter);
        text->setFixedWidth(440);
        setColor(text, QPalette::WindowText, HomeColors::color(HomeColor::Muted, palette()));
        column->addWidget(text, 0, Qt::AlignHCenter);
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(AccountColors::border(palette()), 1);
        // Dash lengths are in pen widths: with a pen of 1, that is 5 drawn and 4 left out.
        pen.setDashPattern({5, 4});
        p.setPen(pen);
        // A pen of width 1 straddles its path, so half a pixel of inset keeps the whole outline
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        const QColor accent = HomeColors::color(HomeColor::Accent, palette());
        const QRectF circle = QRectF(m_icon->geometry());
        p.setPen(Qt::NoPen);
        p.setBrush(AccountColors::faded(accent, 0.12));
        p.drawEllipse(circle);
        const QPixmap briefcase = Symbols::pixmap(QStringLiteral("briefcase"), 34, accent, devicePixelRatioF());
        // The symbol is asked for at 34, so stepping back 17 from the centre centres it. Without a
        // symbol the circle stands alone.
        if (!briefcase.isNull())
            p.drawPixmap(QPointF(circle.center().x() - 17, circle.center().y() - 17), briefcase);
    }

  private:
    QWidget *m_icon;
};

// Keeps a column at most `maximumWidth` wide, centred in the page.
class CentredColumn : public QWidget {
  public:
    using QWidget::QWidget;
    QVBoxLayout *column = nullptr;
};

} // namespace

AccountsView::AccountsView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("accountsView"));
    setWindowTitle(title);
    m_companies = new CompanyListModel(model.accounts(), model.clock(), this);
    m_companies->setSamplesHidden(Settings::boolean(samplesHiddenKey));
    m_shown = new CompanyFilterModel(m_companies, this);
    // The stored sort must be in the filter model before buildList, which sets the picker from it.
    m_shown->setSort(CompanyFilterModel::sortFrom(Settings::string(CompanyFilterModel::sortKey)));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_faces = new QStackedWidget(this);
    outer->addWidget(m_faces);
    buildList();
    buildPopover();
    // Connected after both build steps, because refreshFaces touches the widgets they make.
    connect(m_companies, &CompanyListModel::refreshed, this, &AccountsView::refreshFaces);
    if (model.services().demo) {
        // Only these two scenes leave an opening pending. The slot is connected after
        // refreshFaces, so on a refresh the list's parts are brought up to date before a detail
        // page covers them.
        const QString scene = model.services().demoScene.value_or(QString());
        m_demoCompanyPending = scene == QLatin1String("account") || scene == QLatin1String("first-run-account");
        connect(m_companies, &CompanyListModel::refreshed, this, &AccountsView::openDemoCompany);
    }
    // A search or a tile changes the filtered rows without a new company list, so the "no match"
    // text needs these signals as well.
    connect(m_shown, &QAbstractItemModel::rowsInserted, this, &AccountsView::refreshFaces);
    connect(m_shown, &QAbstractItemModel::rowsRemoved, this, &AccountsView::refreshFaces);
    refreshFaces();
}

AccountsView::~AccountsView() {
    // A queued save is dropped when its receiver is destroyed, so a sort changed just before would
    // be lost without this call. The models are children and still exist here.
    saveSort();
}

void AccountsView::buildList() {
    m_scroll = new QScrollArea(m_faces);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(m_scroll);
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(32, 26, 32, 26);
    auto *content = new QWidget(page);
    // Beyond this width the column stops growing and the layout splits the spare room between both
    // sides, which centres it.
    content->setMaximumWidth(AccountColors::pageWidth);
    centre->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    // Header: title block, ask menu.
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *heading = new QLabel(title, content);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setFont(Fonts::system(26, QFont::DemiBold));
    setColor(heading, QPalette::WindowText, HomeColors::color(HomeColor::Strong, palette()));
    titles->addWidget(heading);
    auto *sub = new QLabel(subtitle, content);
    sub->setObjectName(QStringLiteral("pageSubtitle"));
    sub->setWordWrap(true);
    setColor(sub, QPalette::WindowText, HomeColors::color(HomeColor::Muted, palette()));
    titles->addWidget(sub);
    header->addLayout(titles, 1);
    m_askButton = new QToolButton(content);
    m_askButton->setObjectName(QStringLiteral("askAcrossAccounts"));
    m_askButton->setText(askMenuTitle);
    m_askButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_askButton->setPopupMode(QToolButton::InstantPopup);
    hideMenuArrow(m_askButton);
    const QIcon sparkles = Symbols::icon(QStringLiteral("sparkles"), HomeColors::color(HomeColor::Accent, palette()));
    if (!sparkles.isNull())
        m_askButton->setIcon(sparkles);
    auto *menu = new QMenu(m_askButton);
    // The customer recipes join this menu with the recipes.
    menu->addAction(Symbols::icon(QStringLiteral("text.bubble"), palette().color(QPalette::WindowText)), askItem, this,
                    [this] { setAsking(true); });
    m_askButton->setMenu(menu);
    header->addWidget(m_askButton, 0, Qt::AlignTop);
    column->addLayout(header);

    m_banner = new SampleAccountsBanner([this] { hideSamples(); }, content);
    column->addWidget(m_banner);

    // One parent for tiles, controls and grid, so that refreshFaces can show or hide them
    // together.
    m_listParts = new QWidget(content);
    auto *parts = new QVBoxLayout(m_listParts);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(20);
    auto *tiles = new TileRow(10);
    // A tile without a status stands for all companies. The order of the calls matters:
    // refreshTiles finds the tiles by position, with the "all" tile at 0 and the statuses after it
    // in the order of allStatuses.
    auto addTile = [&](const QString &name, const QColor &color, std::optional<Status> status) {
        auto *tile = new FilterTile(name, color, m_listParts);
        tile->setObjectName(status ? QStringLiteral("tile:") + Company::rawValue(*status) : QStringLiteral("tile:all"));
        if (status)
            tile->setToolTip(AccountLook::detail(*status));
        connect(tile, &QAbstractButton::clicked, this, [this, status] { toggleFilter(status); });
        tiles->addWidget(tile);
        m_tiles.append(tile);
    };
    addTile(allTitle, HomeColors::color(HomeColor::Accent, palette()), std::nullopt);
    for (Status s : Company::allStatuses())
        addTile(AccountLook::title(s), AccountColors::status(s, palette()), s);
    parts->addLayout(tiles);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(10);
    m_search = new QLineEdit(m_listParts);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(searchPlaceholder);
    m_search->setMaximumWidth(280);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, m_shown, &CompanyFilterModel::setSearch);
    controls->addWidget(m_search, 1);
    controls->addStretch(1);
    auto *sortLabel = new QLabel(QStringLiteral("Sort"), m_listParts);
    controls->addWidget(sortLabel);
    m_sort = new QComboBox(m_listParts);
    m_sort->setObjectName(QStringLiteral("sort"));
    m_sort->addItem(QStringLiteral("Last met"), int(Sort::Recent));
    m_sort->addItem(QStringLiteral("Most meetings"), int(Sort::Meetings));
    m_sort->addItem(QStringLiteral("Name"), int(Sort::Name));
    sortLabel->setBuddy(m_sort);
    // Set before the signal is connected, so restoring the stored sort doesn't count as a change
    // and schedules no save.
    m_sort->setCurrentIndex(m_sort->findData(int(m_shown->sort())));
    // The enum value travels as item data, so the order of the entries in the picker is free to
    // change.
    connect(m_sort, &QComboBox::currentIndexChanged, this,
            [this](int index) { setSort(static_cast<Sort>(m_sort->itemData(index).toInt())); });
    controls->addWidget(m_sort);
    parts->addLayout(controls);

    // As many columns at least 250 wide as fit, one card per row of the
    // filtered companies in their order; a card is made once per company of
    // the list and moved, shown or hidden as the filter and sort change.
    LazyRows::Delegate cards;
    cards.make = [this](const QModelIndex &at, QWidget *parent) -> QWidget * {
        auto *card = new AccountCard(m_shown->company(at.row()), m_model.clock(), parent);
        // The click asks the card for its company instead of keeping the row number, since a
        // card's row changes with filter and sort.
        connect(card, &QAbstractButton::clicked, this, [this, card] { openCompany(card->company()); });
        return card;
    };
    cards.rowHeight = [](int) { return AccountCard::cardHeight; };
    cards.prepare = [](QWidget *card) { static_cast<AccountCard *>(card)->prepare(); };
    m_grid = new LazyRows(std::move(cards), m_listParts);
    m_grid->setEmbedded(true);
    m_grid->setKeepLeftRows(true);
    // The domain identifies a company across row changes, which lets a card stay with its company
    // as it moves.
    m_grid->setIdRole(CompanyListModel::DomainRole);
    m_grid->setGrid({.minCell = AccountCard::minimumWidth, .spacing = cardSpacing, .alignLeft = true});
    m_grid->setModel(m_shown);
    parts->addWidget(m_grid);
    m_noMatch = new QLabel(noMatch, m_listParts);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    m_noMatch->setAlignment(Qt::AlignHCenter);
    setColor(m_noMatch, QPalette::WindowText, HomeColors::color(HomeColor::Muted, palette()));
    parts->addWidget(m_noMatch);
    column->addWidget(m_listParts);

    m_empty = new EmptyState(content);
    column->addWidget(m_empty);
    // Takes the spare height, so that a short list stays at the top.
    column->addStretch(1);
    m_scroll->setWidget(page);
    // The page's own colour shows through (the scroll area fills its widget).
    page->setAutoFillBackground(false);
    m_faces->addWidget(m_scroll);
}

QList<AccountCard *> AccountsView::cards() const {
    QList<AccountCard *> out;
    // The cast holds because the grid's make function creates nothing but AccountCards.
    for (QWidget *card : m_grid->liveWidgets())
        out.append(static_cast<AccountCard *>(card));
    return out;
}

void AccountsView::buildPopover() {
    // A popup window closes by itself on a click outside it, without passing through setAsking;
    // eventFilter catches that case.
    m_popover = new QFrame(this, Qt::Popup);
    m_popover->setObjectName(QStringLiteral("askPopover"));
    m_popover->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(m_popover);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *heading = new QLabel(popoverTitle, m_popover);
    heading->setFont(Fonts::system(13, QFont::DemiBold));
    column->addWidget(heading);
    // Kept under its own type here because submit isn't part of QPlainTextEdit, the type of
    // m_question.
    auto *field = new QuestionField(m_popover);
    field->setObjectName(QStringLiteral("question"));
    field->setPlaceholderText(questionPlaceholder);
    field->submit = [this] { send(); };
    m_question = field;
    connect(m_question, &QPlainTextEdit::textChanged, this, &AccountsView::updateSendButton);
    column->addWidget(m_question);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    m_send = new QPushButton(QStringLiteral("Ask"), m_popover);
    m_send->setObjectName(QStringLiteral("send"));
    m_send->setDefault(true);
    connect(m_send, &QPushButton::clicked, this, &AccountsView::send);
    row->addWidget(m_send);
    column->addLayout(row);
    // Dismissing the popover keeps what was typed.
    m_popover->installEventFilter(this);
    // Nothing has been typed yet, so no textChanged has come; this gives the button its first,
    // disabled state.
    updateSendButton();
}

void AccountsView::setSort(Sort sort) {
    m_shown->setSort(sort);
    // When code sets the sort, moving the picker calls this method again with the same sort. The
    // index then matches already, so the recursion ends there. When the user moved the picker, it
    // matches from the start.
    const int index = m_sort->findData(int(sort));
    if (m_sort->currentIndex() != index)
        m_sort->setCurrentIndex(index);
    // A settings write is a durable save of the whole file: it follows the
    // repaint, in the next turn of the event loop (or as the page goes).
    if (!m_sortUnsaved) {
        // Several changes within one turn of the event loop share one save. saveSort reads the
        // sort when it runs, so the last choice is the one written.
        m_sortUnsaved = true;
        QMetaObject::invokeMethod(this, &AccountsView::saveSort, Qt::QueuedConnection);
    }
}

void AccountsView::saveSort() {
    // Either the queued call or the destructor may come first; the flag keeps the other from
    // writing again.
    if (!m_sortUnsaved)
        return;
    m_sortUnsaved = false;
    Settings::setValue(CompanyFilterModel::sortKey, CompanyFilterModel::rawValue(m_shown->sort()));
}

void AccountsView::toggleFilter(std::optional<Status> status) {
    // With Active set, choosing Active clears the filter, while choosing Quiet replaces it. No
    // status always clears it.
    m_shown->setStatusFilter(status && m_shown->statusFilter() == status ? std::nullopt : status);
    // Called directly because the selected tile can change while the rows stay the same, and then
    // no row signal comes.
    refreshTiles();
}

void AccountsView::hideSamples() {
    // The constructor reads this key back, so the samples stay hidden when the page is made again.
    Settings::setValue(samplesHiddenKey, true);
    m_companies->setSamplesHidden(true);
}

void AccountsView::openCompany(const Company &company) {
    // Removes a page that is still open, so the stack holds at most one current detail page.
    closeCompany();
    m_open = company;
    m_detail = new AccountDetail(
        m_model, company, [this] { closeCompany(); }, m_faces);
    m_faces->addWidget(m_detail);
    m_faces->setCurrentWidget(m_detail);
}

AccountDetail *AccountsView::detail() const {
    return m_detail;
}

void AccountsView::closeCompany() {
    m_open.reset();
    // Does no harm when no company is open: the list is simply made current again.
    m_faces->setCurrentWidget(m_scroll);
    if (m_detail) {
        m_faces->removeWidget(m_detail);
        // Removing a widget from the stack neither deletes nor hides it; it keeps its parent, and
        // would otherwise remain there until the deferred delete.
        m_detail->hide();
        // Later: the back button that led here is on it.
        m_detail->deleteLater();
        m_detail = nullptr;
    }
}

void AccountsView::setAsking(bool asking) {
    if (asking == m_asking)
        return;
    m_asking = asking;
    if (!asking) {
        m_popover->hide();
        return;
    }
    // The size must be settled first, since the position depends on the width. The right edges
    // line up: with the button ending at x 900 and a popover 380 wide, it starts at 520, and its
    // top lies 4 below the button.
    m_popover->adjustSize();
    const QPoint below = m_askButton->mapToGlobal(QPoint(m_askButton->width(), m_askButton->height() + 4));
    m_popover->move(below.x() - m_popover->width(), below.y());
    m_popover->show();
    m_question->setFocus();
}

QString AccountsView::question() const {
    return m_question->toPlainText();
}

void AccountsView::updateSendButton() {
    m_send->setEnabled(!trimmedOfBlanks(question()).isEmpty());
}

void AccountsView::send() {
    const QString text = question();
    // Return in the field gets here even while the button is disabled, so the check is repeated.
    if (trimmedOfBlanks(text).isEmpty())
        return;
    setAsking(false);
    // The text goes out as typed, blanks included; nullopt means that no single company is chosen.
    m_model.accounts()->askCustomers(text, std::nullopt);
    // Clearing fires textChanged, which disables the button again.
    m_question->clear();
}

void AccountsView::refreshFaces() {
    // Three cases follow. Without companies only the empty state shows; with samples the banner
    // and the list show but not the ask button; with real companies the list and the ask button
    // show.
    const bool any = !m_companies->all().empty();
    const bool samples = m_companies->showsSamples();
    m_askButton->setVisible(any && !samples);
    m_banner->setVisible(samples);
    m_listParts->setVisible(any);
    m_empty->setVisible(!any);
    // Told apart from the empty state: there are companies, but search or filter leaves none of
    // them.
    m_noMatch->setVisible(any && m_shown->rowCount() == 0);
    refreshTiles();
}

void AccountsView::refreshTiles() {
    const auto filter = m_shown->statusFilter();
    // Counts come from the full list, not the filtered one, so typing a search doesn't change
    // them.
    m_tiles[0]->setCount(int(m_companies->all().size()));
    m_tiles[0]->setSelected(!filter);
    const QList<Status> &statuses = Company::allStatuses();
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        // Shifted by one because the first tile stands for all companies.
        m_tiles[i + 1]->setCount(m_companies->count(statuses[i]));
        m_tiles[i + 1]->setSelected(filter == statuses[i]);
    }
}

bool AccountsView::eventFilter(QObject *watched, QEvent *event) {
    // Covers each way of hiding. If the flag stayed true after a click outside, the next
    // setAsking(true) would return early and the popover wouldn't open. The event itself is passed
    // on.
    if (watched == m_popover && event->type() == QEvent::Hide)
        m_asking = false;
    return QWidget::eventFilter(watched, event);
}

void AccountsView::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), AccountColors::background(palette()));
}

void AccountsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Counts follow the clock: a company may have cooled off since.
    refreshTiles();
    // A refresh that came while the page was hidden left the opening pending, so it is tried again
    // now.
    openDemoCompany();
}

void AccountsView::openDemoCompany() {
    // On appearing; a list still empty then gets its first company when it fills.
    if (!m_demoCompanyPending || !isVisible() || m_shown->rowCount() == 0)
        return;
    // Cleared before opening, so that later refreshes don't bring the company back after the user
    // has closed it.
    m_demoCompanyPending = false;
    openCompany(m_shown->company(0));
}

} // namespace doduvadiv::app
