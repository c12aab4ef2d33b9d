#pragma once

#include "records/Hint.h"

#include <QFrame>
#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace doduvadiv::app {

class BusyIndicator;
class RatingBadge;
class RevealBox;

// One term hint: the term, its explanation and source, how new it likely is,
// the known/undo controls, and when opened the deeper research. It never
// changes the hint itself: the owner passes callbacks and replaces the hint
// (expanded and hover state survive). Main thread.
class HintCard : public QFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onExpand;                 // start researching this hint
        std::function<void()> onKnown;                  // "I know this"
        std::function<void()> onUnknown;                // "Mark as new"; empty: no undo offered
    };

    HintCard(const Hint &hint, bool compact, Callbacks callbacks, QWidget *parent = nullptr);

    const Hint &hint() const { return m_hint; }
    void setHint(const Hint &hint);
    void setResearching(bool researching);
    void setKnown(bool known);
    bool isExpanded() const { return m_expanded; }
    bool isHovering() const { return m_hovering; }
    // The research area opens and closes on a spring while the card is on screen.
    bool isAnimating() const;
    void finishAnimation();
    // Opens or closes the research; opening a hint never researched starts the research.
    void toggle();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refreshHeader();
    void refreshFooter();
    void refreshResearch();

    Hint m_hint;
    bool m_compact;
    Callbacks m_callbacks;
    bool m_known = false;
    bool m_researching = false;
    bool m_expanded = false;
    bool m_hovering = false;

    QLabel *m_term;
    QLabel *m_heard;
    RatingBadge *m_badge;
    QLabel *m_explanation;
    QWidget *m_checking;
    QLabel *m_sourceIcon;
    QLabel *m_source;
    QLabel *m_knownLabel;
    QToolButton *m_markNew;
    QToolButton *m_iKnow;
    QLabel *m_chevron;
    RevealBox *m_reveal;
    QWidget *m_research;
    QVBoxLayout *m_researchLayout;
    // What the research area was built from, so it is rebuilt only on a change.
    std::optional<std::pair<std::optional<HintResearch>, bool>> m_researchShown;
};

} // namespace doduvadiv::app
