/*
 * Gets the chart maker from the charts module and passes null on when there is none.
 */
#include "widgets/WeekChart.h"

#include "BackendModule.h"

namespace doduvadiv::app {

WeekChart *WeekChart::make(QWidget *parent) {
    WeekChartMaker *maker = BackendModule::backend<WeekChartMaker>(QStringLiteral("charts"));
    return maker ? maker->makeChart(parent) : nullptr;
}

} // namespace doduvadiv::app
