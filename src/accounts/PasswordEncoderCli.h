#pragma once
// The password encoder of the command line: "/EncodePassword /Password=... /OutFile=..."
// writes the stored form of the password to the file so that other tools can prepare
// phones.ini files. Runs before any application object exists.

#include <QString>
#include <QStringList>
#include <functional>

namespace sdm {

struct EncoderCliOutcome
{
    bool handled = false; // the command line asked for the encoder: end the process
    int exitCode = 0;
};

// args: the arguments without the program path. Messages ("/Password is empty",
// "/OutFile is empty", "Error: " + message) go to `message`, by default standard error.
EncoderCliOutcome RunPasswordEncoderCli(const QStringList &args,
                                        const std::function<void(const QString &)> &message = {});

} // namespace sdm
