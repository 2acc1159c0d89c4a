#pragma once
// Reads the statistics page of Skylink Krasnodar (Kuban): values between the page's
// "<!--VALUE-->" markers.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

// Internet is the traffic spent, as the page shows it.
void ParseBalance_SkyKr(const QString &page, TIssa &issa);

} // namespace sdm
