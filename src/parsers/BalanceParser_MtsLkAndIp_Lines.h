#pragma once
// The line walk of the MTS cabinet and assistant parser: per field, its anchors in the order
// they are tried, collected over the sites' many designs.

#include "parsers/BalanceParser_LineWalk.h"

#include <QString>
#include <vector>

namespace sdm::mts {

// Every rule of the walk, field group after field group. url: the browser's final address
// (some rules hold only for one country's site).
std::vector<linewalk::TRule> LineRules(const QString &url);

// Digits and ":" of the text as [[h:]m:]s; the missing leading parts are zero.
void LooseClockToMinSec(const QString &text, qint32 &minutes, qint32 &seconds);

// The integer part of a number, 0 when no 32-bit integer holds it.
qint32 WholeOf(double value);

} // namespace sdm::mts
