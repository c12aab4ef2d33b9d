#pragma once

#include "widgets/Spring.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QGraphicsOpacityEffect;

namespace doduvadiv::app {

// The panel's card list: cards one above the other, `spacing` apart. When the
// cards change while the list is on screen, a spring moves every card from where
// it is to its new place, slides new cards down from above their place as they
// fade in, and fades leaving cards out (pictures of them: the caller deletes the
// cards at once). Hidden, the list jumps to its new state, and at rest every
// card stands where a plain vertical stack puts it. Main thread.
class CardStack : public QWidget {
    Q_OBJECT
public:
    enum class Leave { Fade, MoveUpAndFade };
    struct Leaving {
        QWidget *card;
        Leave how;
    };
    static constexpr int spacing = 8;
    static constexpr int bottomPadding = 4;
    static constexpr Spring spring{.response = 0.5, .damping = 0.85};

    explicit CardStack(QWidget *parent = nullptr);
    ~CardStack() override;

    // Sets the cards (children of this stack) in their order. `leaving` are cards
    // the caller deletes right after; with `animate` they fade out as pictures.
    void setCards(const QList<QWidget *> &cards, bool animate, const QList<Leaving> &leaving = {});
    QList<QWidget *> cards() const;
    bool isAnimating() const;
    // Jumps to the end of a running change.
    void finish();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    class Layout;
    class Ghost;
    struct Motion {
        std::optional<QRect> from; // none: a new card, coming from above its place
        double fromOpacity = 1;
    };
    void place(const QList<std::pair<QWidget *, QRect>> &targets);
    void step();
    void rest();
    double opacityOf(QWidget *card) const;

    Layout *m_layout;
    SpringAnimation *m_spring;
    QHash<QWidget *, Motion> m_motions;
    QHash<QWidget *, QPointer<QGraphicsOpacityEffect>> m_fades;
    QList<Ghost *> m_ghosts;
    QList<std::pair<QWidget *, QRect>> m_targets;
};

} // namespace doduvadiv::app
