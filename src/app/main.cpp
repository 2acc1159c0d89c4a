#include "accounts/PasswordEncoderCli.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    {
        // The password encoder ends the process before any application object exists.
        QStringList args;
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        const sdm::EncoderCliOutcome encoder = sdm::RunPasswordEncoderCli(args);
        if (encoder.handled)
            return encoder.exitCode;
    }
    QCoreApplication app(argc, argv);
    return 0;
}
