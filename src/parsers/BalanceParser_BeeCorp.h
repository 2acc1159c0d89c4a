#pragma once
// Reads the Beeline corporate service site: the billing menu (second kept page) and the
// charges page (fourth), each as a whole.

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

// Fewer than four pages mean the log-in failed. Charges that show no number are
// "Баланс недоступен" with RequestState 2.
void ParseBalance_BeeCorp(const QStringList &pages, TIssa &issa);

} // namespace sdm
