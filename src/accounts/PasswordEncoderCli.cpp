/*
 * Turns a command line into one file holding the stored form of a password. The argument loop
 * picks out the switches, RunPasswordEncoderCli checks them, and the text from EncodePass is
 * written with writeTextFileAtomic.
 */
#include "accounts/PasswordEncoderCli.h"

#include "accounts/Passw.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <cstdio>

namespace sdm {
namespace {

// Writes in the local 8-bit encoding with a trailing newline and flushes at once, so the message
// is out even if the process ends right after.
void toStandardError(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

EncoderCliOutcome RunPasswordEncoderCli(const QStringList &args, const std::function<void(const QString &)> &message)
{
    // An empty callback falls back to standard error, so a message always has somewhere to go.
    const auto show = message ? message : std::function<void(const QString &)>(toStandardError);
    const QString passwordSwitch = QStringLiteral("/Password=");
    const QString outFileSwitch = QStringLiteral("/OutFile=");
    bool encode = false;
    QString password;
    QString outFile;
    // Switch names match without regard to case, and a repeated switch keeps its last value:
    // "/password=abc /PASSWORD=xyz" gives "xyz". Unknown arguments are ignored.
    for (const QString &a : args) {
        if (a.compare(QLatin1String("/EncodePassword"), Qt::CaseInsensitive) == 0)
            encode = true;
        else if (a.startsWith(passwordSwitch, Qt::CaseInsensitive))
            password = a.mid(passwordSwitch.size());
        else if (a.startsWith(outFileSwitch, Qt::CaseInsensitive))
            outFile = a.mid(outFileSwitch.size());
    }
    EncoderCliOutcome outcome;
    // Without /EncodePassword the outcome stays unhandled with exit code 0, and the caller goes on
    // starting the program.
    if (!encode)
        return outcome;
    outcome.handled = true;
    // From here, every return except a successful write reports exit code 1.
    outcome.exitCode = 1;
    if (password.isEmpty()) {
        show(QStringLiteral("/Password is empty"));
        return outcome;
    }
    if (outFile.isEmpty()) {
        show(QStringLiteral("/OutFile is empty"));
        return outcome;
    }
    try {
        writeTextFileAtomic(outFile, EncodePass(password));
        outcome.exitCode = 0;
    } catch (...) {
        show(QStringLiteral("Error: ") + currentExceptionMessage());
    }
    return outcome;
}

} // namespace sdm
