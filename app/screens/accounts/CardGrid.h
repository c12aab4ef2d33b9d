#pragma once

#include "model/accounts/CompanyFilterModel.h"

#include "base/Clock.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace doduvadiv::app {

class AccountCard;

// The grid of account cards: as many columns at least 250 wide as fit, 14
// apart, one card per row of the filtered companies in their order. A card is
// made once per company of the list and moved, shown or hidden as the
// filter and sort change. Main thread.
class CardGrid : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 14;

    CardGrid(CompanyFilterModel *shown, std::shared_ptr<Clock> clock, std::function<void(int)> open,
             QWidget *parent = nullptr);

    // The cards on show, in order.
    QList<AccountCard *> cards() const;
    static int columns(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void rebuild();
    void place();
    // Draws a few cards' pictures per turn of the event loop while it is
    // idle, so a sort or search that brings them on screen only copies them.
    void prepareSome();

    CompanyFilterModel *m_shown;
    std::shared_ptr<Clock> m_clock;
    std::function<void(int)> m_open;    // by source row
    std::vector<AccountCard *> m_cards; // by source row; made when first shown
    std::vector<int> m_placed;          // source rows on show
    QTimer m_prepare;
    std::size_t m_prepareAt = 0;
};

} // namespace doduvadiv::app
