#pragma once

#include "model/team/TeamSheetRules.h"

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace doduvadiv {
class AnalyticsPeopleRows;
class AppModel;
} // namespace doduvadiv

namespace doduvadiv::app {

class ClampedText;
class WeekChart;

// How the active team uses the app over 4, 8 or 12 weeks: five tiles, a
// weekly chart of one metric, the members' table and where the numbers come
// from. Reads the model's report and asks for it again when the period
// changes; while a new period loads the last report stays. 880 × 680,
// window-modal; Return and Escape close it. Main thread.
class TeamAnalyticsView : public QDialog {
    Q_OBJECT
public:
    using Metric = TeamSheetRules::Metric;
    enum class Face { Spinner, Problem, Report };

    explicit TeamAnalyticsView(AppModel &model, QWidget *parent = nullptr);

    int weeks() const { return m_weeks; }
    void setWeeks(int weeks);
    Metric metric() const { return m_metric; }
    void setMetric(Metric metric);
    Face face() const;

    QString subtitleText() const;
    QString problemText() const;
    QAbstractButton *periodButton(int weeks) const;
    QAbstractButton *metricButton(Metric metric) const;
    QPushButton *doneButton() const { return m_done; }
    // Each tile: "title|value|trend" (trend empty when none).
    QStringList tileTexts() const;
    // The trend label's colour role of the first tile: up is green.
    bool trendUp() const { return m_trendUp; }
    // The chart's widget (Qt Charts' view); null when the charts module is missing.
    QWidget *chartWidget() const;
    // The points the chart draws for the metric shown.
    int chartPointCount() const;
    QTableView *peopleTable() const { return m_table; }
    AnalyticsPeopleRows *peopleRows() const { return m_people; }
    QString footnoteText() const;

    static constexpr int sheetWidth = 880;
    static constexpr int sheetHeight = 680;

protected:
    void changeEvent(QEvent *event) override;

private:
    void load();
    void refresh();
    void drawChart();

    QPointer<AppModel> m_model;
    int m_weeks = 8;
    Metric m_metric = Metric::Meetings;
    bool m_trendUp = true;
    QLabel *m_subtitle;
    QButtonGroup *m_periods;
    QButtonGroup *m_metrics;
    QPushButton *m_done;
    QStackedWidget *m_body;
    ClampedText *m_problem;
    QList<QWidget *> m_tiles;
    WeekChart *m_chart = nullptr;
    QTableView *m_table;
    AnalyticsPeopleRows *m_people;
    QLabel *m_footnote;
    quint64 m_loads = 0;
};

} // namespace doduvadiv::app
