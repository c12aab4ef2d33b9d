#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractItemModel;

namespace doduvadiv::app {

// One widget per row of an item model, laid out as a list or as a grid whose
// columns reflow (each at least `minColumnWidth` wide). Rows follow the model:
// an inserted row makes its widget, a removed one drops it, a changed row
// updates only its own widget. Main thread.
class ModelRows : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget *(int row, QWidget *parent)>;
    using Update = std::function<void(QWidget *widget, int row)>;

    // `minColumnWidth` 0: a list of one column.
    ModelRows(QAbstractItemModel *model, Make make, Update update, int minColumnWidth = 0, int spacing = 8,
              QWidget *parent = nullptr);

    const QList<QWidget *> &widgets() const { return m_widgets; }
    int columns() const { return columnsFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    int columnsFor(int width) const;
    // Places the widgets at `width`; returns the height they take.
    int place(int width, bool move) const;
    void insert(int first, int last);
    void remove(int first, int last);
    void reset();
    void changed();

    QPointer<QAbstractItemModel> m_model;
    Make m_make;
    Update m_update;
    int m_minColumn;
    int m_spacing;
    QList<QWidget *> m_widgets;
};

} // namespace doduvadiv::app
