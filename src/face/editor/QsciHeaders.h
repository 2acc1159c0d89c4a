#pragma once
// QScintilla's headers, which spell Qt's "signals" and "slots" as plain words; the project
// builds with those words switched off (QT_NO_KEYWORDS).

#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots
