#pragma once
// Reads the account pages of the internet telephony service.

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

// The kept pages of the query, concatenated. Fewer than three pages means the log-in failed.
void ParseBalance_SKYPE(const QStringList &pages, TIssa &issa);

} // namespace sdm
