#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <vector>

namespace doduvadiv {

// One list of an owner as a Qt item model, fed by the owner's row signals:
// each insert, change, removal and reset becomes the model's own. It keeps
// the ids of its rows, so a removal finds its row after the owner has
// dropped it, and rows are read from the owner's list in place. A subclass
// connects its owner's signals to the four handlers. Main thread.
class LiveListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { IdRole = Qt::UserRole + 1, FirstSubclassRole };

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The row with that id, or -1.
    int rowOf(const QString &id) const;
    QString idAt(int row) const { return m_ids[size_t(row)]; }
    // Whether the rows are the owner's list as it is now. Lists that the
    // owner replaces together are told one after the other: a view that
    // reads two of them waits for the one not yet in step (a walk of the ids,
    // for replacements only).
    bool inStep() const;

  protected:
    // The owner is the model's parent; once it is gone the model has no rows to read.
    explicit LiveListModel(QObject *owner);
    // A role of a row that exists, other than its id.
    virtual QVariant rowData(int row, int role) const = 0;
    // The owner's list as it is now: its length and the id of a row.
    virtual int size() const = 0;
    virtual QString idOf(int row) const = 0;
    // Takes the owner's rows as they are (a subclass's constructor calls it).
    void load();

    // What the owner tells: a row inserted at `row` of its list, a row
    // changed or removed by id, the whole list replaced.
    void inserted(int row);
    void changed(const QString &id);
    void removed(const QString &id);
    void reset();

  private:
    QPointer<QObject> m_owner;
    std::vector<QString> m_ids;
    // The row being inserted or removed while views are told it is about to
    // be: the owner's list has changed already, the model's rows not yet.
    int m_inserting = -1;
    int m_removing = -1;
};

} // namespace doduvadiv
