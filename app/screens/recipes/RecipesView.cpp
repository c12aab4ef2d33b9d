/*
 * Shows own, team and library recipes as one page of cards that can be searched. Three list models
 * are joined into one table, and two filter models over it feed the two grids. Tab, category and
 * search are pushed into both filters by their setters; refresh() then reads the filtered row
 * counts to choose the blocks and the empty text. Clicks and menus lead to run(), the two sheets,
 * or the share and delete calls of RecipeActions, and changed lists come back through the models'
 * signals. followTeam() loads the team's recipes, but only while the page is visible.
 */
#include "screens/recipes/RecipesView.h"

#include "screens/recipes/RecipeEditor.h"
#include "screens/recipes/RecipeCard.h"
#include "widgets/RecipeLook.h"
#include "screens/recipes/RecipePreview.h"

#include "model/AppModel.h"
#include "model/settings/AppSettings.h"
#include "model/recipes/RecipeActions.h"
#include "model/recipes/RecipeFilterModel.h"
#include "model/recipes/RecipeListModel.h"
#include "model/workspace/AccountSession.h"
#include "model/team/TeamState.h"

#include "learning/Recipes.h"
#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/LazyRows.h"
#include "widgets/PageColumn.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/paint/PixmapCache.h"
#include "widgets/FlowLayout.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QConcatenateTablesProxyModel>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// A card at rest, drawn once and kept while it is shown often: a search that
// brings it back only copies it.
QPixmap cardPicture(const Recipe &recipe, const QSize &size, bool showsCategory, const QWidget *on) {
    // Both come from the widget painted on, so a card is redrawn for a screen of another ratio
    // instead of being scaled.
    const qreal dpr = on->devicePixelRatioF();
    const QPalette &palette = on->palette();
    // Part of both keys below: after a change of palette neither finds its old picture, and both
    // are drawn anew.
    const PaintKey colours = PaintKey::colours(palette);
    // Everything the card shows is in the key: an edited recipe keeps its id.
    PaintKey key("recipeCard");
    // RecipeGrid::picture() builds the same key from the same values in the same order, so the two
    // share kept pictures. Whatever changes in the key or the drawing has to change in both.
    // showsCategory is included because it changes the byline.
    key << recipe.id << recipe.name << recipe.description << recipe.symbol << recipe.author.value_or(QString())
        << recipe.origin << recipe.category << size << showsCategory << dpr << colours;
    if (std::optional<QPixmap> kept = PixmapCache::find(key))
        return *kept;
    // Every card starts as the same shape and tile: drawn once (its antialiased
    // outline is the dearest part of a card), copied for each new picture.
    const QPixmap frame = PixmapCache::drawn(
        PaintKey("recipeCardFrame") << size << dpr << colours, size, dpr, Qt::transparent,
        [&](QPainter &p) { RecipeCard::paintFrame(p, QRect(QPoint(0, 0), size), false, palette); });
    // Drawing goes to a separate copy, so the kept frame stays free of this recipe's icon and
    // texts.
    QPixmap drawn = frame.copy();
    drawn.setDevicePixelRatio(dpr);
    {
        // The painter must end before the picture is stored and handed out, hence the block.
        QPainter p(&drawn);
        RecipeCard::paintContent(p, QRect(QPoint(0, 0), size), recipe, showsCategory, false, palette, dpr);
    }
    PixmapCache::insert(key, drawn);
    return drawn;
}

// A grid of painted recipe cards over the rows of a filtered recipe list: as
// many columns at least 300 and at most 520 wide as fit, 12 apart, from the
// left. Only the cards in view are drawn, so a list of hundreds follows each
// keystroke of a search at the cost of its layout arithmetic. The pointer's
// card is remembered by recipe id across changes of the rows.
LazyRows *recipeGrid(RecipeFilterModel *rows, QWidget *parent) {
    LazyRows::Delegate cards;
    cards.rowHeight = [](int) { return RecipeCard::height(); };
    cards.paint = [](QPainter &p, const QRect &cell, const QModelIndex &index, bool hovered, const QWidget *on) {
        const Recipe recipe = RecipeListModel::recipeAt(index);
        // The cast holds because the grid's model, set below, is the RecipeFilterModel passed in.
        // Another proxy put between them would break it.
        const bool showsCategory = static_cast<const RecipeFilterModel *>(index.model())->showsCategory();
        if (hovered)
            RecipeCard::paint(p, cell, recipe, showsCategory, true, on->palette(), on->devicePixelRatioF());
        else
            p.drawPixmap(cell.topLeft(), cardPicture(recipe, cell.size(), showsCategory, on));
    };
    cards.toolTip = [](const QModelIndex &, const QRect &cell, QPoint pos) {
        // A free function has no tr() of its own, so the text is looked up under RecipesView. An
        // empty text stands for no tip over the rest of the card.
        return RecipeCard::viewButtonRect(cell).contains(pos) ? RecipesView::tr("View recipe") : QString();
    };
    auto *grid = new LazyRows(std::move(cards), parent);
    grid->setEmbedded(true);
    grid->setIdRole(RecipeListModel::IdRole);
    grid->setGrid({.minCell = 300, .maxCell = 520, .spacing = 12, .alignLeft = true});
    grid->setModel(rows);
    return grid;
}
// A random UUID in capitals and without braces: 36 characters, counting the hyphens.
QString newRecipeID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// One category button: a capsule, tinted while chosen.
class CategoryPill : public QAbstractButton {
public:
    CategoryPill(const QString &title, QString value, QWidget *parent) : QAbstractButton(parent), m_value(std::move(value)) {
        setText(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(TextStyles::callout());
    }
    const QString &value() const { return m_value; }
    // Measured in the heavier weight of a chosen pill even while it isn't chosen, so a click
    // doesn't change its width and shift the pills after it. The extra 24 and 10 are the room
    // around the text, 12 at each side and 5 above and below.
    QSize sizeHint() const override {
        QFont f = font();
        f.setWeight(QFont::DemiBold);
        const QFontMetrics fm(f);
        return {fm.horizontalAdvance(text()) + 24, fm.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = HomeColors::color(HomeColor::Accent, palette());
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool on = isChecked();
        p.setPen(QPen(on ? RecipeLook::faded(accent, 0.5) : HomeColors::color(HomeColor::Border, palette()), 1));
        p.setBrush(on ? RecipeLook::faded(accent, 0.18) : HomeColors::color(HomeColor::Surface, palette()));
        // A radius of half the height makes the ends full half circles.
        p.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        QFont f = font();
        f.setWeight(on ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(HomeColors::color(on ? HomeColor::Strong : HomeColor::Muted, palette()));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QString m_value;
};

// Content unavailable: an icon, a title and a message, centred across the page.
class RecipesEmptyState : public QWidget {
public:
    // Open to the page, which changes the texts in refresh(); the widget owns both labels as their
    // parent.
    QLabel *title;
    QLabel *message;

    explicit RecipesEmptyState(QWidget *parent) : QWidget(parent) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 40, 0, 0);
        column->setSpacing(8);
        auto *icon = new QLabel(this);
        icon->setPixmap(Symbols::pixmap(QStringLiteral("wand.and.stars"), 36,
                                        HomeColors::color(HomeColor::Muted, palette()), devicePixelRatioF()));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        title = new QLabel(this);
        title->setObjectName(QStringLiteral("emptyTitle"));
        title->setFont(Fonts::system(17, QFont::DemiBold));
        column->addWidget(title, 0, Qt::AlignHCenter);
        message = new QLabel(this);
        message->setObjectName(QStringLiteral("emptyText"));
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignHCenter);
        RecipeLook::setTextColor(message, HomeColors::color(HomeColor::Muted, palette()));
        column->addWidget(message);
    }
};
} // namespace

// Makes an own recipe out of any other. The new id keeps it apart from its source, which stays as
// it is, and the author is dropped because it now counts as the user's. Nothing is stored here:
// the result goes to the editor and is kept only if saved there.
Recipe RecipesView::copy(const Recipe &recipe) {
    return Recipe{newRecipeID(),         recipe.title(),       recipe.blurb(), recipe.prompt, recipe.symbol,
                  recipe.category, Recipe::Origin::Mine, std::nullopt,   true};
}

// Name and prompt are empty, which is what RecipeEditor::isNew() looks for. The symbol and the
// category are starting values that the editor offers no field for, so a recipe made with Create
// is saved with them.
Recipe RecipesView::blank() {
    return Recipe{newRecipeID(), {}, {}, {}, QStringLiteral("sparkles"), Recipe::Category::Week, Recipe::Origin::Mine,
                  std::nullopt, true};
}

RecipesView::RecipesView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    // The models come before any widget, since the grids and the refresh() at the end need them.
    RecipeActions *actions = model.recipes();
    m_mine = new RecipeListModel(actions, RecipeActions::List::Mine, this);
    m_team = new RecipeListModel(actions, RecipeActions::List::Team, this);
    m_library = new RecipeListModel(Recipes::library(), this);
    auto *all = new QConcatenateTablesProxyModel(this);
    // The order of the sources is the order of the joined rows: own, then team, then library.
    all->addSourceModel(m_mine);
    all->addSourceModel(m_team);
    all->addSourceModel(m_library);
    m_own = new RecipeFilterModel(all, RecipeFilterModel::Section::Own, this);
    m_builtIn = new RecipeFilterModel(all, RecipeFilterModel::Section::Library, this);

    // The stored choice goes straight into the members and filters. setTab() and setCategory()
    // can't be used yet: they end in refresh(), which needs widgets built further down.
    m_tab = RecipeFilterModel::tabFrom(model.settings()->recipesTab());
    m_category = model.settings()->recipesCategory();
    for (RecipeFilterModel *f : {m_own, m_builtIn}) {
        f->setTab(m_tab);
        f->setCategory(categoryFrom(m_category));
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    const PageColumn page = PageColumn::in(m_scroll, 1480);
    page.column->addWidget(buildHeader());
    page.column->addWidget(buildTabRow());
    m_problemLabel = RecipeLook::problemLabel(page.content);
    page.column->addWidget(m_problemLabel);

    // Title and grid share a parent, so refresh() can hide them together through the grid's
    // parentWidget().
    auto *ownBlock = new QWidget(page.content);
    auto *ownColumn = new QVBoxLayout(ownBlock);
    ownColumn->setContentsMargins(0, 0, 0, 0);
    ownColumn->setSpacing(10);
    m_ownTitle = new QLabel(tr("Yours and your team's"), ownBlock);
    m_ownTitle->setFont(TextStyles::headline());
    ownColumn->addWidget(m_ownTitle);
    m_ownGrid = recipeGrid(m_own, ownBlock);
    m_ownGrid->setObjectName(QStringLiteral("ownGrid"));
    ownColumn->addWidget(m_ownGrid);
    page.column->addWidget(ownBlock);

    // The pills and the grid share this block, but the grid can be hidden alone, so that a
    // category without matches can still be changed.
    auto *libraryBlock = new QWidget(page.content);
    auto *libraryColumn = new QVBoxLayout(libraryBlock);
    libraryColumn->setContentsMargins(0, 0, 0, 0);
    libraryColumn->setSpacing(12);
    libraryColumn->addWidget(buildCategoryRow());
    m_libraryGrid = recipeGrid(m_builtIn, libraryBlock);
    m_libraryGrid->setObjectName(QStringLiteral("libraryGrid"));
    libraryColumn->addWidget(m_libraryGrid);
    page.column->addWidget(libraryBlock);

    auto *empty = new RecipesEmptyState(page.content);
    m_empty = empty;
    m_emptyTitle = empty->title;
    m_emptyText = empty->message;
    page.column->addWidget(m_empty);
    page.column->addStretch(1);
    m_scroll->setWidget(page.page);
    outer->addWidget(m_scroll);

    for (LazyRows *grid : {m_ownGrid, m_libraryGrid}) {
        connect(grid, &LazyRows::cellClicked, this, [this, grid](int row, QPoint at) {
            // Taken as a copy at the moment of the click: what follows may change the rows, and
            // the row number would then name another recipe.
            const Recipe recipe = RecipeListModel::recipeAt(grid->model()->index(row, 0));
            // The click's point is tested against the card's rectangle in the grid: inside the
            // circle it opens the preview, elsewhere on the card it runs the recipe.
            if (RecipeCard::viewButtonRect(grid->rowRect(row)).contains(at))
                preview(recipe);
            else
                run(recipe);
        });
        connect(grid, &LazyRows::cellMenuRequested, this, [this, grid](int row, QPoint at) {
            // popup() returns at once, so the menu has to outlive this call; it deletes itself on
            // closing.
            auto *menu = new QMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            fillMenu(menu, RecipeListModel::recipeAt(grid->model()->index(row, 0)));
            menu->popup(at);
        });
    }
    // A change of a list shows once, after the grids' filters took it; a
    // search or tab refreshes once itself, not per range the filters report.
    for (RecipeListModel *list : {m_mine, m_team}) {
        // Qt calls slots in the order of their connection, and the joined table listens to the
        // lists since it was filled above. Connected before that, refresh() would count rows the
        // filters hadn't updated yet. The library isn't among these lists, as it is built from a
        // fixed set.
        connect(list, &QAbstractItemModel::rowsInserted, this, &RecipesView::refresh);
        connect(list, &QAbstractItemModel::rowsRemoved, this, &RecipesView::refresh);
        connect(list, &QAbstractItemModel::modelReset, this, &RecipesView::refresh);
    }
    // Both signals can come without a change of the team; followTeam() sorts that out.
    connect(model.teams(), &TeamState::teamsChanged, this, &RecipesView::followTeam);
    connect(model.account(), &AccountSession::accountRevisionChanged, this, &RecipesView::followTeam);
    // Sets the first state from what is at hand. Nothing is loaded before showEvent().
    refreshSegments();
    refresh();
}

RecipesView::~RecipesView() {
    // Sheets are the window's children; they go with the page.
    delete m_preview.data();
    delete m_editor.data();
}

QWidget *RecipesView::buildHeader() {
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new QLabel(tr("Recipes"), header);
    title->setFont(Fonts::system(26, QFont::DemiBold));
    texts->addWidget(title);
    // Shaped once: a page lays its header out at many widths before it shows.
    auto *subtitle = new TitleLabel(header);
    subtitle->setText(
        tr("Prompts you run again and again, one click away. Each runs in Ask on the meetings on this computer."));
    RecipeLook::setTextColor(subtitle, HomeColors::color(HomeColor::Muted, palette()));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    m_create = new QPushButton(tr("Create"), header);
    m_create->setIcon(Symbols::icon(QStringLiteral("plus"), palette().color(QPalette::ButtonText)));
    m_create->setDefault(true);
    // The blank recipe exists only in the editor: cancelling leaves nothing behind.
    connect(m_create, &QPushButton::clicked, this, [this] { edit(blank()); });
    row->addWidget(m_create, 0, Qt::AlignTop);
    return header;
}

QWidget *RecipesView::buildTabRow() {
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const std::pair<Tab, QString> tabs[] = {{Tab::Discover, tr("Library")}, {Tab::Mine, tr("Mine")}, {Tab::Team, tr("Team")}};
    for (const auto &[tab, title] : tabs) {
        auto *segment = new QToolButton(bar);
        segment->setText(title);
        segment->setCheckable(true);
        segment->setAutoRaise(false);
        segment->setAccessibleName(tr("Show"));
        // The name carries the tab's raw value, and refreshSegments() reads the tab back from it.
        // A different name here would break that.
        segment->setObjectName(RecipeFilterModel::rawValue(tab));
        // The loop's tab is a structured binding, so the lambda takes a copy under the same name;
        // the array is gone by the time of a click.
        connect(segment, &QToolButton::clicked, this, [this, tab = tab] { setTab(tab); });
        m_segments << segment;
        row->addWidget(segment);
    }
    row->addStretch(1);
    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(tr("Search recipes"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(220);
    // Typing goes through the same method as a search set from code.
    connect(m_search, &QLineEdit::textChanged, this, &RecipesView::setSearch);
    row->addWidget(m_search);
    return bar;
}

QWidget *RecipesView::buildCategoryRow() {
    m_categoryRow = new QWidget;
    // The pills wrap onto a second line in a narrow window.
    auto *row = new FlowLayout(m_categoryRow, 6);
    row->setContentsMargins(0, 0, 0, 0);
    // Each pill keeps its raw category, with an empty one for "All"; refresh() compares it with
    // m_category to find the chosen pill.
    auto addPill = [&](const QString &title, const QString &value) {
        auto *pill = new CategoryPill(title, value, m_categoryRow);
        pill->setObjectName(QStringLiteral("pill-") + (value.isEmpty() ? QStringLiteral("all") : value));
        connect(pill, &QAbstractButton::clicked, this, [this, value] { setCategory(value); });
        m_pills << pill;
        row->addWidget(pill);
    };
    addPill(tr("All"), QString());
    // A category without quick recipes gets no pill. The set is decided once, when the page is
    // built.
    for (Recipe::Category c : allCategories)
        if (!Recipes::quick(c).empty())
            addPill(title(c), rawValue(c));
    return m_categoryRow;
}

// Stores the choice for the next start, then brings the filters up to date before refresh() reads
// their counts. Pressing the segment already chosen unchecks it, being checkable, and
// refreshSegments() checks it again.
void RecipesView::setTab(Tab tab) {
    m_tab = tab;
    if (m_model)
        m_model->settings()->setRecipesTab(RecipeFilterModel::rawValue(tab));
    for (RecipeFilterModel *f : {m_own, m_builtIn})
        f->setTab(tab);
    refreshSegments();
    refresh();
}

// The raw text is kept and stored; the filters get it through categoryFrom(). The order matters as
// in setTab(): filters first, then refresh().
void RecipesView::setCategory(const QString &raw) {
    m_category = raw;
    if (m_model)
        m_model->settings()->setRecipesCategory(raw);
    for (RecipeFilterModel *f : {m_own, m_builtIn})
        f->setCategory(categoryFrom(raw));
    refresh();
}

void RecipesView::setSearch(const QString &text) {
    // Set from code, the new text goes into the field and its signal calls this method again. That
    // inner call finds field and text equal and doesn't set it once more, so the recursion ends
    // after one level. A call that comes from typing finds them equal at once.
    if (m_search->text() != text)
        m_search->setText(text); // comes back here through textChanged
    for (RecipeFilterModel *f : {m_own, m_builtIn})
        f->setSearch(text);
    refresh();
}

void RecipesView::refreshSegments() {
    const bool team = m_model && m_model->teams()->activeTeamID();
    for (QToolButton *segment : m_segments) {
        const Tab tab = RecipeFilterModel::tabFrom(segment->objectName());
        // The Team segment is there only with an active team. This comes before the check mark,
        // which reads the visibility set here.
        segment->setVisible(tab != Tab::Team || team);
        // isVisibleTo() tells whether the segment would show once the page does. isVisible() is
        // false until then, so the call in the constructor would leave every segment unchecked.
        segment->setChecked(tab == m_tab && segment->isVisibleTo(this));
    }
}

// Sets what shows from the tab, the category and the filtered counts, and changes none of them. It
// has to run after the filters have been updated.
void RecipesView::refresh() {
    const bool discover = m_tab == Tab::Discover;
    const bool ownRows = m_own->rowCount() > 0;
    // Only the Discover tab has two blocks to tell apart; on the others the own block stands
    // alone.
    m_ownTitle->setVisible(discover);
    // On Discover a chosen category hides the own block and leaves the library alone. On Mine and
    // Team it shows whenever it has rows.
    m_ownGrid->parentWidget()->setVisible(ownRows && (!discover || !categoryFrom(m_category)));
    m_libraryGrid->parentWidget()->setVisible(discover);
    m_libraryGrid->setVisible(m_builtIn->rowCount() > 0);
    // A click toggles a pill by itself, so the marks are set again from m_category: clicking the
    // chosen one leaves it chosen, clicking another unchecks the first.
    for (QAbstractButton *pill : m_pills)
        pill->setChecked(static_cast<CategoryPill *>(pill)->value() == m_category);
    // Without a value the empty state is hidden. At most one of the cases applies, since each
    // belongs to its own tab.
    std::optional<std::pair<QString, QString>> empty;
    if (discover && m_builtIn->rowCount() == 0)
        empty = {tr("No recipes match"), tr("Try another word, or clear the category.")};
    else if (m_tab == Tab::Mine && !ownRows)
        empty = {tr("No recipes of your own yet"),
                 tr("Create one, or open a recipe from Discover and save a copy to make it yours.")};
    else if (m_tab == Tab::Team && !ownRows)
        empty = {tr("Your team hasn't shared recipes yet"),
                 tr("Share one of yours and everyone on the team can run it on their own meetings.")};
    m_empty->setVisible(bool(empty));
    if (empty) {
        m_emptyTitle->setText(empty->first);
        m_emptyText->setText(empty->second);
    }
}

// No problem clears and hides the label, so a share or delete that succeeds also takes away the
// message of an earlier failure.
void RecipesView::setProblem(const std::optional<QString> &problem) {
    m_problem = problem;
    m_problemLabel->setText(problem.value_or(QString()));
    m_problemLabel->setVisible(bool(problem));
}

// Each action holds its own copy of the recipe, so it still means the card clicked if the rows
// change while the menu is open. A library recipe can be copied but not edited, an own one edited
// but not copied, and a team recipe offers both.
void RecipesView::fillMenu(QMenu *menu, const Recipe &recipe) {
    const Recipe::Origin o = recipe.origin;
    menu->addAction(tr("Run"), this, [this, recipe] { run(recipe); });
    menu->addAction(tr("View Recipe"), this, [this, recipe] { preview(recipe); });
    if (o != Recipe::Origin::BuiltIn)
        menu->addAction(tr("Edit…"), this, [this, recipe] { edit(recipe); });
    if (o != Recipe::Origin::Mine)
        menu->addAction(tr("Save a Copy…"), this, [this, recipe] { edit(copy(recipe)); });
    // Sharing needs a team to share with, and that is asked each time a menu is filled.
    if (o == Recipe::Origin::Mine && m_model && m_model->teams()->activeTeamID())
        menu->addAction(tr("Share with Team"), this, [this, recipe] { share(recipe); });
    menu->addAction(tr("Copy Prompt"), this, [prompt = recipe.prompt] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(prompt);
    });
    // Being editable isn't enough to delete: the recipe itself must allow it through canDelete.
    if (o != Recipe::Origin::BuiltIn && recipe.canDelete) {
        menu->addSeparator();
        menu->addAction(tr("Delete"), this, [this, recipe] { remove(recipe); });
    }
}

void RecipesView::run(const Recipe &recipe) {
    if (m_model)
        m_model->recipes()->runRecipe(recipe);
}

void RecipesView::preview(const Recipe &recipe) {
    // One sheet at a time: a second request while either is open is dropped.
    if (m_preview || m_editor)
        return;
    const bool builtIn = recipe.origin == Recipe::Origin::BuiltIn;
    const bool mine = recipe.origin == Recipe::Origin::Mine;
    // The sheet belongs to the window, not to this page, so its functions hold a guarded pointer
    // and do nothing if the page has gone.
    QPointer<RecipesView> self(this);
    // An empty action leaves the button out of the sheet: no Edit… for a library recipe, no Save a
    // Copy… for an own one. Copying opens the editor on the new recipe and saves nothing yet.
    auto *sheet = new RecipePreview(
        recipe, [self, recipe] { if (self) self->run(recipe); },
        builtIn ? RecipePreview::Action() : [self, recipe] { if (self) self->edit(recipe); },
        mine ? RecipePreview::Action() : [self, recipe] { if (self) self->edit(copy(recipe)); }, window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_preview = sheet;
    // open() doesn't wait for the sheet to close; the result arrives through the functions given
    // above.
    sheet->open();
}

void RecipesView::edit(const Recipe &recipe) {
    // Only the editor is tested, not the preview. The preview calls this right after accepting,
    // when it is closed but may not be deleted yet, and a test of m_preview could turn its own
    // request away.
    if (!m_model || m_editor)
        return;
    auto *sheet = new RecipeEditor(*m_model, recipe, window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_editor = sheet;
    sheet->open();
}

void RecipesView::share(const Recipe &recipe) {
    if (m_model)
        QCoro::connect(m_model->recipes()->shareRecipe(recipe), this,
                       [this](const std::optional<QString> &problem) { setProblem(problem); });
}

void RecipesView::remove(const Recipe &recipe) {
    if (m_model)
        QCoro::connect(m_model->recipes()->deleteRecipe(recipe), this,
                       [this](const std::optional<QString> &problem) { setProblem(problem); });
}

// Runs for every team or account signal and each time the page shows. The segments are updated
// even while it is hidden; the loading waits for showEvent(). With team A loaded, further signals
// for A return early, and a switch to B loads again.
void RecipesView::followTeam() {
    if (!m_model)
        return;
    refreshSegments();
    const std::optional<QString> team = m_model->teams()->activeTeamID();
    // Only on first show and on a change of the team: not on every signal.
    if (!isVisible() || (m_loadedFor && *m_loadedFor == team))
        return;
    // Noted before the load starts, so a signal that arrives while it runs doesn't start a second
    // one for the same team.
    m_loadedFor = team;
    QCoro::connect(m_model->recipes()->loadTeamRecipes(), this, [] {});
}

void RecipesView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Read before followTeam(), which sets m_loadedFor and would make every show look like a later
    // one.
    const bool first = !m_loadedFor;
    followTeam();
    // For the demo scene the first library recipe opens by itself, on the first show only. The
    // library is tested for being empty before front(), which needs an element.
    if (first && m_model && m_model->services().demoScene == QStringLiteral("recipe-preview") &&
        !Recipes::library().empty())
        preview(Recipes::library().front());
}

} // namespace doduvadiv::app
