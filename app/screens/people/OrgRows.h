#pragma once

#include "widgets/GlossaryParts.h"

#include "memory/OrgChart.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QGridLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// Where a person sits in the imported org chart: team, manager, direct
// reports, the chart's source in the corner. A name that belongs to someone
// the user met is a link that opens them in People. Main thread.
class OrgRows : public TintedPanel {
    Q_OBJECT
public:
    OrgRows(const OrgChart &chart, const OrgChart::Member &member, AppModel &model, QWidget *parent = nullptr);

    // The rows' labels and values as shown ("Team: A › B"), top first.
    QStringList rowTexts() const { return m_rowTexts; }
    // The names shown as links.
    QStringList linkedNames() const { return m_linked; }
    // Follows the link of a shown name; false when it is plain text.
    bool openName(const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void row(const QString &label, QWidget *value);
    QWidget *name(const OrgChart::Member &member, QWidget *parent);

    QPointer<AppModel> m_model;
    QString m_source;
    QGridLayout *m_grid;
    QStringList m_rowTexts;
    QStringList m_linked;
    QHash<QString, QString> m_links; // label → person id
};

} // namespace doduvadiv::app
