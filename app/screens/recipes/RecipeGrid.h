#pragma once

#include "learning/Recipe.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractItemModel;

namespace doduvadiv {
class RecipeFilterModel;
}

namespace doduvadiv::app {

// A grid of recipe cards over the rows of a filtered recipe list: as many
// columns at least 300 and at most 520 wide as fit, 12 apart. It draws only
// the cards in view, so a list of hundreds follows each keystroke of a search
// at the cost of its layout arithmetic. The pointer's card is remembered by
// recipe id across changes of the rows. Main thread.
class RecipeGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int minCell = 300;
    static constexpr int maxCell = 520;

    explicit RecipeGrid(RecipeFilterModel *rows, QWidget *parent = nullptr);

    int count() const;
    Recipe recipe(int row) const;
    // The card of that row, in this widget's coordinates.
    QRect cardRect(int row) const;
    int rowAt(const QPoint &pos) const;
    const std::optional<QString> &hoveredID() const { return m_hovered; }
    static int columns(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void runRequested(const doduvadiv::Recipe &recipe);
    void viewRequested(const doduvadiv::Recipe &recipe);
    void menuRequested(const doduvadiv::Recipe &recipe, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void rowsChanged();
    void setHovered(const std::optional<QString> &id);
    int cellWidth(int width) const;
    // A card at rest, drawn once and kept while it is shown often: a search
    // that brings it back only copies it.
    QPixmap picture(const Recipe &recipe, const QSize &size, bool showsCategory);

    QPointer<RecipeFilterModel> m_rows;
    std::optional<QString> m_hovered;
    int m_pressed = -1;
    int m_lastCount = -1;
};

} // namespace doduvadiv::app
