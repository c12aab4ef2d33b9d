#pragma once

#include "model/kit/KeyedRows.h"
#include "records/Space.h"

#include <QDialog>
#include <QPointer>

class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class LazyRows;
class SpaceEditor;

// The sheet that lists every space with its meeting count, an "Edit" button
// (the editor on top of this sheet) and a delete button that acts at once.
// Rows follow the model's spaces live. 460 points wide. Main thread.
class ManageSpaces : public QDialog {
    Q_OBJECT
public:
    explicit ManageSpaces(AppModel &model, QWidget *parent = nullptr);

    KeyedRows<Space> *rows() const { return m_rows; }
    LazyRows *list() const { return m_list; }
    QPushButton *doneButton() const { return m_done; }
    // "%lld meetings" for a space.
    QString countText(const QString &spaceID) const;
    // Opens the editor for a space, as its "Edit" does.
    void edit(const Space &space);
    SpaceEditor *editor() const;

private:
    void reload();

    QPointer<AppModel> m_model;
    KeyedRows<Space> *m_rows;
    LazyRows *m_list = nullptr;
    QPushButton *m_done = nullptr;
    QPointer<SpaceEditor> m_editor;
};

} // namespace doduvadiv::app
