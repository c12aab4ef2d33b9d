#pragma once

#include "widgets/ScreenTable.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class SourceListModel;
}

namespace doduvadiv::app {

class BusyIndicator;
class SourceRow;
class ToneLabel;

// The coding assistant's sources, each connected one with its switch; a
// refresh when it comes on screen with none known. Main thread.
class ClaudeSourcesList : public QWidget {
    Q_OBJECT
public:
    static inline const QString readingText = QStringLiteral("Reading your Claude connections… (about a minute)");
    static inline const QString noneText = QStringLiteral(
        "Claude has no connections yet. Connect tools in Claude (Settings › Connectors, or /mcp in Claude Code), "
        "then press Refresh. Hints use general knowledge until then.");

    explicit ClaudeSourcesList(AppModel &model, QWidget *parent = nullptr);

    QLabel *statusText() const;
    QPushButton *refreshButton() const { return m_refresh; }
    // The caption about sources that are not connected; hidden when there are none.
    QLabel *moreCaption() const;
    // Says why the list is empty, while nothing was read from Claude.
    QLabel *noneCaption() const;
    // The rows shown, one per connected source name, in list order.
    QList<SourceRow *> rows() const { return m_rowWidgets; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateStatus();
    void tintRefresh();
    // Row widgets follow the connected rows of the list model.
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void changeRows(int first, int last);
    void resetRows();

    QPointer<AppModel> m_model;
    BusyIndicator *m_busy;
    ToneLabel *m_status;
    QPushButton *m_refresh;
    QVBoxLayout *m_rowsColumn;
    SourceListModel *m_list;
    QSortFilterProxyModel *m_connected; // the list's connected rows
    QList<SourceRow *> m_rowWidgets;    // one per row of m_connected
    ToneLabel *m_more;
    ToneLabel *m_none;
};

// Setup's third step: where hints look up company terms. Its body follows
// the chosen back end. Main thread.
class SourcesStep : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Pick your sources");
    static inline const QString subtitle =
        QStringLiteral("Company-specific terms are looked up here. Only read-only tools (search, get, list, read) are "
                       "ever allowed. Skip this step and hints will use general knowledge only.");

    SourcesStep(AppModel &model, const ScreenTable &screens, QWidget *parent = nullptr);
    // The body shown now: a ClaudeSourcesList, a CursorSourcesInfo or the compact MCPSourcesView.
    QWidget *body() const { return m_body; }

private:
    void rebuild();

    QPointer<AppModel> m_model;
    const ScreenTable &m_screens;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_body;
    int m_bodyKind = -1;
};

} // namespace doduvadiv::app
