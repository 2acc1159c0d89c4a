#pragma once
// The run-based average change per day of one history column.

#include <cstddef>
#include <vector>

namespace sdm {

struct HistoryPoint
{
    double date; // days since 1899-12-30
    double value;
};

// rows are ordered newest first; the computation starts at rows[from] and reads back in
// time, at most dayLimit days (0: no limit). Two tracks follow falling and rising runs; the
// track with more continuing steps wins, so a top-up between two falls is not spending.
// Returns value units per day (never negative), 0 when the span is empty or the history
// does not reach back dayLimit days.
double CalcRealAverageRuns(const std::vector<HistoryPoint> &rows, std::size_t from, int dayLimit);

} // namespace sdm
