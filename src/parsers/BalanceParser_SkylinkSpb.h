#pragma once
// Reads the XML answer of Skylink St Petersburg, with the operator's message and its notice
// of a new address.

#include "accounts/Issa.h"

#include <QString>
#include <functional>

namespace sdm {

class IniFile;

// Shows a message to the user (an information box, modal).
using TShowOperatorMessage = std::function<void(const QString &title, const QString &text)>;

// options is the in-memory Options.ini: section "Pelorin" keeps the last message shown
// ("CompanyMessage") and the operator's new address ("NewUrl", scrambled). The caller saves
// the options as it always does. showMessage may be empty.
void ParseBalance_SkylinkSpb(const QString &answer, TIssa &issa, IniFile &options,
                             const TShowOperatorMessage &showMessage);

} // namespace sdm
