#pragma once
// Reads the account page of the UTEL cabinet.

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

// The third kept page is the account page; fewer pages mean the log-in failed.
void ParseBalance_UTEL(const QStringList &pages, TIssa &issa);

} // namespace sdm
