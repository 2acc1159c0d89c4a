#pragma once
// Reads the widget page of Megafon's all-regions entry.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonXml2(const QString &page, TIssa &issa);

} // namespace sdm
