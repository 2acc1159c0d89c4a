#pragma once
// The history window's charts built from the series of HistoryRows; the caller owns the
// returned chart (a QChartView takes it over).

#include "report/HistoryRows.h"

#include <vector>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace sdm {

// Balance over time and the further series, only the balance shown at first; clicking a
// legend entry shows or hides its series.
QChart *DynamicsChart(const std::vector<DynamicsPoint> &points, bool labels);
QChart *DailyChart(const DailyBars &bars, bool minutes, bool labels);
QChart *CurrentBalanceChart(const std::vector<BalanceBar> &bars, bool labels);
QChart *PeriodBarChart(const std::vector<TExpense> &spent, bool labels);
QChart *PeriodPieChart(const std::vector<TExpense> &spent, bool labels);

} // namespace sdm
