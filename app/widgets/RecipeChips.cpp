/*
 * Lays out a wrapping row of recipe buttons followed by one that leads to the recipe library. A
 * click on a chip hands its recipe to the model's recipe actions, and a click on the last button
 * switches the main navigation's section. Both buttons paint themselves, and each measures its
 * width from the same font metrics it draws with. forAskStart builds the row for three named
 * recipes and ties its visibility to the chat's scope.
 */
#include "widgets/RecipeChips.h"
#include "widgets/RecipeLook.h"

#include "model/AppModel.h"
#include "model/ask/AskChat.h"
#include "model/navigation/MainNavigation.h"
#include "model/recipes/RecipeActions.h"

#include "learning/Recipes.h"
#include "widgets/HomeColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/FlowLayout.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace doduvadiv::app {

namespace {
// Title and icon on a raised rounded box; the prompt as its tooltip.
class RecipeChip : public QAbstractButton {
public:
    RecipeChip(const Recipe &recipe, QWidget *parent) : QAbstractButton(parent), m_symbol(recipe.symbol) {
        setText(recipe.title());
        setToolTip(recipe.prompt);
        setFont(TextStyles::callout());
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        // With a font 16 high the icon is 14, so a title 80 wide asks for 10 + 14 + 5 + 80 + 10 =
        // 119 by 26. paintEvent places icon and text at these same offsets.
        return {10 + icon() + 5 + fm.horizontalAdvance(text()) + 10, fm.height() + 10};
    }

protected:
    int icon() const { return QFontMetrics(font()).height() - 2; }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(HomeColors::color(HomeColor::Border, palette()), 1));
        p.setBrush(HomeColors::color(isDown() ? HomeColor::Recessed : HomeColor::Surface, palette()));
        // A one pixel pen is centred on its path, so the half pixel inset puts the border on whole
        // pixels and keeps it inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QColor ink = HomeColors::color(HomeColor::Text, palette());
        // An unknown symbol name already falls back to another picture here; if that is missing
        // too, the title keeps its place beside an empty gap.
        const QPixmap pixmap = RecipeLook::symbol(m_symbol, icon(), ink, devicePixelRatioF());
        if (!pixmap.isNull())
            p.drawPixmap(10, (height() - icon()) / 2, pixmap);
        p.setPen(ink);
        p.setFont(font());
        p.drawText(rect().adjusted(10 + icon() + 5, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_symbol;
};

// "All recipes": muted, no box.
class AllRecipesButton : public QAbstractButton {
public:
    explicit AllRecipesButton(QWidget *parent) : QAbstractButton(parent) {
        // This class has no Q_OBJECT of its own, so a plain tr() would look the text up under
        // QAbstractButton's context.
        setText(RecipeChips::tr("All recipes"));
        setFont(TextStyles::callout());
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        // Reserves the full font height for an icon drawn 2 smaller: at height 16 the text starts
        // at 14 + 4 = 18 while the width counts 20 before it, which leaves 6 free at the end.
        return {fm.height() + 4 + fm.horizontalAdvance(text()) + 4, fm.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QColor muted = HomeColors::color(HomeColor::Muted, palette());
        const int icon = QFontMetrics(font()).height() - 2;
        const QPixmap pixmap = Symbols::pixmap(QStringLiteral("wand.and.stars"), icon, muted, devicePixelRatioF());
        if (!pixmap.isNull())
            p.drawPixmap(0, (height() - icon) / 2, pixmap);
        p.setPen(muted);
        p.setFont(font());
        p.drawText(rect().adjusted(icon + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};
} // namespace

RecipeChips::RecipeChips(AppModel &model, MainNavigation &nav, std::vector<Recipe> recipes, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav), m_recipes(std::move(recipes)) {
    // The chips wrap onto a second line in a narrow window.
    auto *row = new FlowLayout(this, 8);
    row->setContentsMargins(0, 0, 0, 0);
    // Loops over the member, since the parameter of the same content has been moved from by now.
    for (const Recipe &recipe : m_recipes) {
        auto *chip = new RecipeChip(recipe, this);
        // The recipe is captured by value, so a click does not depend on the vector. The model is
        // held through a QPointer and may be gone by then, in which case the click does nothing.
        connect(chip, &QAbstractButton::clicked, this, [this, recipe] {
            if (m_model)
                m_model->recipes()->runRecipe(recipe);
        });
        // Chips are added in recipe order, so chips()[i] belongs to recipes()[i]; the library
        // button is kept out of this list.
        m_chips << chip;
        row->addWidget(chip);
    }
    m_all = new AllRecipesButton(this);
    m_all->setObjectName(QStringLiteral("allRecipes"));
    connect(m_all, &QAbstractButton::clicked, this, [this] {
        if (m_nav)
            m_nav->setSection(MainNavigation::Section::Recipes);
    });
    row->addWidget(m_all);
}

RecipeChips *RecipeChips::forAskStart(AppModel &model, MainNavigation &nav, QWidget *parent) {
    auto *chips = new RecipeChips(
        model, nav, Recipes::named({QStringLiteral("recap-week"), QStringLiteral("open-todos"),
                                    QStringLiteral("product-feedback")}),
        parent);
    chips->setObjectName(QStringLiteral("recipeChips"));
    auto follow = [chips, chat = model.askChat()] { chips->setVisible(!chat->chatScope()); };
    // With chips as the context object the connection ends when either side is destroyed, so the
    // raw pointers in the lambda are not used after that.
    connect(model.askChat(), &AskChat::chatScopeChanged, chips, follow);
    // The signal only reports later changes, so the first state is set by hand. Showing a widget
    // without a parent would open it as a window of its own, so pass a parent.
    follow();
    return chips;
}

} // namespace doduvadiv::app
