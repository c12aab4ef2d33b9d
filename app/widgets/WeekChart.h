#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QtPlugin>

class QWidget;

namespace doduvadiv::app {

// A chart of one value per week: a line over a shaded area, a dot on each
// week, a date axis below and a value axis beside it. Qt Charts draws it, in
// the charts module ("doduvadiv-charts.so" beside the program), loaded the
// first time a chart is made: a start maps none of Qt Charts. Main thread.
class WeekChart {
public:
    struct Week {
        QDateTime start;
        double value = 0;
    };
    struct Look {
        QColor accent; // the line, the dots and the shade under them
        QColor ink;    // the axes' labels; their lines in a faint tint of it
        QFont labels;
    };

    virtual ~WeekChart() = default;
    // The chart's widget; its parent owns it, and the chart with it.
    virtual QWidget *widget() = 0;
    // Replaces what is drawn; the chart keeps nothing of the last weeks.
    virtual void draw(const QList<Week> &weeks, const Look &look) = 0;
    // The dots drawn.
    virtual int pointCount() const = 0;

    // A chart in `parent`, loading the module on the first call; null when it
    // cannot be loaded (the reason is logged once).
    static WeekChart *make(QWidget *parent);
};

// The charts module's root object.
class WeekChartMaker {
public:
    virtual ~WeekChartMaker() = default;
    virtual WeekChart *makeChart(QWidget *parent) = 0;
};

} // namespace doduvadiv::app

#define DODUVADIV_WEEK_CHART_MAKER_IID "org.doduvadiv.WeekChartMaker/1"
Q_DECLARE_INTERFACE(doduvadiv::app::WeekChartMaker, DODUVADIV_WEEK_CHART_MAKER_IID)
