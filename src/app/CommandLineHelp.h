#pragma once
// "--help" and "--version" in the usual form of a Linux program, beside the program's own
// "/" switches: both answer before any window, socket or file of the program exists.

#include <QString>
#include <QStringList>

namespace sdm {

enum class InfoSwitch { None, Help, Version };

// The first of "--help", "-h", "/?", "/help" or "--version", "-v", "/version" among the
// arguments (the "/" and "-" forms without regard to case).
InfoSwitch infoSwitchOf(const QStringList &args);

// The usage text with every switch the program understands.
QString helpText(const QString &programName);
// "Saldomir 18.03 [08.05.2018]".
QString versionText(const QString &programName);

} // namespace sdm
