/*
 * Animates a vertical list of cards between two arrangements. setCards() records where each card
 * starts, makes pictures of the leaving ones and refills the layout; the layout computes the
 * target places and hands them to place() instead of moving the cards itself. step() then sets
 * every card between start and target by the spring's progress, and rest() drops all motion state
 * once the change is over. Starts must be recorded before the layout is refilled and activated.
 */
#include "panel/CardStack.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPainter>
#include <QWidgetItem>

#include <cmath>

namespace doduvadiv::app {

namespace {
// Rounds to the nearest pixel: from 10 to 20 at t = 0.25 gives 12.5, so 13.
int lerp(int from, int to, double t) { return int(std::lround(from + (to - from) * t)); }
int heightOf(QLayoutItem *item, int width) {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}
} // namespace

// A plain vertical stack that hands the places it computes to the stack, which
// puts the cards there or on their way there.
class CardStack::Layout : public QLayout {
public:
    explicit Layout(CardStack *stack) : QLayout(stack), m_stack(stack) {
        setContentsMargins(0, 0, 0, CardStack::bottomPadding);
    }
    // The layout owns its items but not their widgets, so deleting an item leaves its card alive.
    ~Layout() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        invalidate();
        return m_items.takeAt(index);
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // Spacing is added before every shown card but the first: cards of 40 and 60 give 4 (bottom
    // margin) + 40 + 8 + 60 = 112. The result is kept for the last width asked for, until
    // invalidate().
    int heightForWidth(int width) const override {
        if (m_cachedWidth != width) {
            const QMargins m = contentsMargins();
            const int inner = width - m.left() - m.right();
            int h = m.top() + m.bottom(), shown = 0;
            for (QLayoutItem *item : m_items)
                if (!item->isEmpty()) {
                    h += heightOf(item, inner) + (shown++ ? CardStack::spacing : 0);
                }
            m_cachedWidth = width;
            m_cachedHeight = h;
        }
        return m_cachedHeight;
    }
    QSize sizeHint() const override {
        int w = 0;
        for (QLayoutItem *item : m_items)
            if (!item->isEmpty())
                w = std::max(w, item->sizeHint().width());
        const QMargins m = contentsMargins();
        w += m.left() + m.right();
        return {w, heightForWidth(w)};
    }
    // The height counts the margins only, so the cards' heights set no lower limit on the stack.
    QSize minimumSize() const override {
        int w = 0;
        for (QLayoutItem *item : m_items)
            if (!item->isEmpty())
                w = std::max(w, item->minimumSize().width());
        const QMargins m = contentsMargins();
        return {w + m.left() + m.right(), m.top() + m.bottom()};
    }
    void invalidate() override {
        m_cachedWidth = -1;
        QLayout::invalidate();
    }
    // Hidden cards take no room. With heights 40 and 60 and the top at 0, the targets start at y =
    // 0 and y = 48.
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        const QRect inner = rect.marginsRemoved(contentsMargins());
        QList<std::pair<QWidget *, QRect>> targets;
        int y = inner.top();
        for (QLayoutItem *item : m_items) {
            if (item->isEmpty() || !item->widget())
                continue;
            const int h = heightOf(item, inner.width());
            targets.append({item->widget(), QRect(inner.left(), y, inner.width(), h)});
            y += h + CardStack::spacing;
        }
        m_stack->place(targets);
    }
    // Replaces the items by `cards`, in order.
    void setWidgets(const QList<QWidget *> &cards) {
        qDeleteAll(m_items);
        m_items.clear();
        for (QWidget *w : cards) {
            addChildWidget(w);
            m_items.append(new QWidgetItemV2(w));
        }
        invalidate();
    }

private:
    CardStack *m_stack;
    QList<QLayoutItem *> m_items;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};

// A picture of a card that has left, fading (and maybe moving up) away.
class CardStack::Ghost : public QWidget {
public:
    // The picture and the place are taken at once, because the card may be deleted right after.
    // Lowering keeps the ghost beneath the live cards, and a child added to a visible parent needs
    // its own show().
    Ghost(QWidget *card, Leave how, QWidget *parent)
        : QWidget(parent), m_picture(card->grab()), m_from(card->geometry()), m_how(how) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(m_from);
        lower();
        show();
    }
    // Rises by one full height over the change: a 40 px card at y = 100 is at y = 80 with opacity
    // 0.5 when t = 0.5. The clamp covers progress outside 0 to 1.
    void step(double t) {
        m_opacity = std::clamp(1 - t, 0.0, 1.0);
        if (m_how == Leave::MoveUpAndFade)
            move(m_from.x(), lerp(m_from.y(), m_from.y() - m_from.height(), t));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    QRect m_from;
    Leave m_how;
    double m_opacity = 1;
};

CardStack::CardStack(QWidget *parent)
    : QWidget(parent), m_layout(new Layout(this)), m_spring(new SpringAnimation(spring, this)) {
    connect(m_spring, &SpringAnimation::progressed, this, &CardStack::step);
    connect(m_spring, &SpringAnimation::finished, this, &CardStack::rest);
}

// Stopped while the members still exist; the spring itself is a child and is destroyed after them.
CardStack::~CardStack() { m_spring->stop(); }

QList<QWidget *> CardStack::cards() const {
    QList<QWidget *> cards;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget())
            cards.append(w);
    return cards;
}

bool CardStack::isAnimating() const { return m_spring->state() == QAbstractAnimation::Running; }

// A card without a live effect paints plainly and so counts as fully opaque.
double CardStack::opacityOf(QWidget *card) const {
    const QPointer<QGraphicsOpacityEffect> fade = m_fades.value(card);
    return fade ? fade->opacity() : 1.0;
}

void CardStack::setCards(const QList<QWidget *> &cards, bool animate, const QList<Leaving> &leaving) {
    animate = animate && isVisible();
    const QList<QWidget *> before = this->cards();
    if (animate) {
        // Every card starts from where it is now, mid-flight ones included.
        QHash<QWidget *, Motion> motions;
        for (QWidget *w : before)
            if (cards.contains(w) && !w->isHidden())
                motions.insert(w, Motion{w->geometry(), opacityOf(w)});
        for (QWidget *w : cards)
            if (!motions.contains(w)) {
                // Covers cards that were in the list but hidden as well: they come in like new
                // ones.
                motions.insert(w, Motion{std::nullopt, 0});
                if (!m_fades.value(w)) {
                    auto *fade = new QGraphicsOpacityEffect(w);
                    fade->setOpacity(0);
                    w->setGraphicsEffect(fade);
                    m_fades.insert(w, fade);
                }
            }
        // Ghosts are made before the layout is refilled, while the leaving card still has its old
        // geometry. Cards that weren't visible members of the stack leave no picture.
        for (const Leaving &l : leaving)
            if (l.card->isVisible() && before.contains(l.card))
                m_ghosts.append(new Ghost(l.card, l.how, this));
        m_motions = std::move(motions);
    } else {
        rest();
    }
    m_layout->setWidgets(cards);
    // The caller deletes what left: no place may point at it.
    m_targets.removeIf([&](const std::pair<QWidget *, QRect> &t) { return !cards.contains(t.first); });
    // The layout treats a hidden card as empty and gives it no place, so cards must be shown
    // before activate(). isHidden() is asked because isVisible() would also be false whenever the
    // stack itself is hidden.
    for (QWidget *w : cards)
        if (w->isHidden())
            w->show();
    if (animate) {
        // With the spring stopped, step() puts cards straight at their targets during the
        // activation. That is why the starting places had to be recorded beforehand.
        m_spring->stop();
        m_layout->activate(); // the places to go to, before the first frame
        m_spring->start();
    }
}

// A layout pass in the middle of a change only swaps the targets; the recorded starts and the
// progress stay as they are.
void CardStack::place(const QList<std::pair<QWidget *, QRect>> &targets) {
    m_targets = targets;
    step();
}

void CardStack::step() {
    const double t = isAnimating() ? m_spring->progress() : 1.0;
    for (const auto &[w, target] : std::as_const(m_targets)) {
        const auto motion = m_motions.constFind(w);
        // Cards without a recorded start, and every card once t reaches 1, stand exactly at the
        // target, so an overshooting spring doesn't carry them past it.
        if (motion == m_motions.cend() || t >= 1) {
            if (w->geometry() != target)
                w->setGeometry(target);
            continue;
        }
        // A new card starts one height above its target: for y = 48 and height 40 it starts at 8
        // and is at 28 when t = 0.5. Only y and height are interpolated; x and width take their
        // final values at once.
        const QRect from = motion->from.value_or(target.translated(0, -target.height()));
        w->setGeometry(target.x(), lerp(from.y(), target.y(), t), target.width(), lerp(from.height(), target.height(), t));
        if (QGraphicsOpacityEffect *fade = m_fades.value(w))
            fade->setOpacity(std::clamp(motion->fromOpacity + (1 - motion->fromOpacity) * t, 0.0, 1.0));
    }
    for (Ghost *g : std::as_const(m_ghosts))
        g->step(t);
}

void CardStack::rest() {
    m_spring->stop();
    m_motions.clear();
    // A card deleted during the change takes its effect with it, which leaves the QPointer null.
    // It is tested first because the key may then point to a deleted card.
    for (auto it = m_fades.cbegin(); it != m_fades.cend(); ++it)
        if (it.value() && it.key()->graphicsEffect() == it.value())
            it.key()->setGraphicsEffect(nullptr); // deletes it: a resting card paints plainly
    m_fades.clear();
    qDeleteAll(m_ghosts);
    m_ghosts.clear();
    // With the spring stopped and no motions left, this puts every card at its target.
    step();
}

void CardStack::finish() {
    if (isAnimating() || !m_ghosts.isEmpty() || !m_motions.isEmpty())
        rest();
}

// Ends a running change, so the list doesn't reappear halfway through it.
void CardStack::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    finish();
}

} // namespace doduvadiv::app
