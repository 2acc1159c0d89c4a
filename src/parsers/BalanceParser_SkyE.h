#pragma once
// Reads the Skylink (SkyE) account page by the comment markers it carries.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_SkyE(const QString &page, TIssa &issa);

} // namespace sdm
