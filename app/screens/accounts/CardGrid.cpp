#include "screens/accounts/CardGrid.h"

#include "screens/accounts/AccountCard.h"

#include "widgets/paint/PixmapCache.h"

#include <QResizeEvent>

namespace doduvadiv::app {

namespace {
constexpr std::size_t ahead = 60; // cards drawn ahead, in order
} // namespace

CardGrid::CardGrid(CompanyFilterModel *shown, std::shared_ptr<Clock> clock, std::function<void(int)> open,
                   QWidget *parent)
    : QWidget(parent), m_shown(shown), m_clock(std::move(clock)), m_open(std::move(open)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_prepare.setSingleShot(true);
    m_prepare.setInterval(0);
    connect(&m_prepare, &QTimer::timeout, this, &CardGrid::prepareSome);
    // The list made again (the proxy follows it): new companies, new cards.
    connect(shown, &QAbstractItemModel::modelReset, this, &CardGrid::rebuild);
    connect(shown, &QAbstractItemModel::layoutChanged, this, &CardGrid::place);
    connect(shown, &QAbstractItemModel::rowsInserted, this, &CardGrid::place);
    connect(shown, &QAbstractItemModel::rowsRemoved, this, &CardGrid::place);
    rebuild();
}

int CardGrid::columns(int width) {
    return std::max(1, (width + spacing) / (AccountCard::minimumWidth + spacing));
}

int CardGrid::heightForWidth(int width) const {
    const int rows = (int(m_placed.size()) + columns(width) - 1) / columns(width);
    return rows == 0 ? 0 : rows * AccountCard::cardHeight + (rows - 1) * spacing;
}

QSize CardGrid::sizeHint() const {
    return QSize(AccountCard::minimumWidth, heightForWidth(width()));
}

QList<AccountCard *> CardGrid::cards() const {
    QList<AccountCard *> out;
    for (int row : m_placed)
        out.append(m_cards[size_t(row)]);
    return out;
}

void CardGrid::rebuild() {
    for (AccountCard *card : m_cards)
        delete card;
    m_cards.assign(size_t(m_shown->companies()->rowCount()), nullptr);
    m_placed.clear();
    place();
}

void CardGrid::place() {
    // The cards of the rows no longer shown hide; the others take their cells.
    for (int row : m_placed)
        if (AccountCard *card = m_cards[size_t(row)])
            card->hide();
    m_placed.clear();
    const int n = m_shown->rowCount();
    const int cols = columns(width());
    const int cellWidth = std::max(AccountCard::minimumWidth, (width() - (cols - 1) * spacing) / cols);
    for (int i = 0; i < n; ++i) {
        const int source = m_shown->mapToSource(m_shown->index(i, 0)).row();
        if (source < 0 || size_t(source) >= m_cards.size())
            continue;
        AccountCard *&card = m_cards[size_t(source)];
        if (!card) {
            card = new AccountCard(m_shown->companies()->company(source), m_clock, this);
            connect(card, &QAbstractButton::clicked, this, [this, source] { m_open(source); });
        }
        card->setGeometry((i % cols) * (cellWidth + spacing), (i / cols) * (AccountCard::cardHeight + spacing),
                          cellWidth, AccountCard::cardHeight);
        card->show();
        m_placed.push_back(source);
    }
    updateGeometry();
    m_prepareAt = 0;
    m_prepare.start();
    // Room in the picture cache for the cards drawn ahead beside what the
    // rest of the application keeps there; bounded still.
    const qreal dpr = devicePixelRatioF();
    PixmapCache::reserve(int(qreal(ahead + 6) * cellWidth * AccountCard::cardHeight * 4 * dpr * dpr / 1024));
}

void CardGrid::prepareSome() {
    // The first cards in order (a few screens' worth), no more: the picture
    // cache is bounded, and pictures drawn beyond it would push out each other.
    constexpr std::size_t perTurn = 3;
    const std::size_t end = std::min(m_placed.size(), ahead);
    for (std::size_t done = 0; m_prepareAt < end && done < perTurn; ++m_prepareAt, ++done)
        m_cards[size_t(m_placed[m_prepareAt])]->prepare();
    if (m_prepareAt < end)
        m_prepare.start();
}

void CardGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != event->size().width())
        place();
}

} // namespace doduvadiv::app
