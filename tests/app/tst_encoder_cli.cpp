// The password encoder of the built program: it runs and ends before any window exists.
#include "accounts/Passw.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

using namespace sdm;

class TstEncoderCli : public QObject
{
    Q_OBJECT
private:
    // The built program under the build folder that SALDOMIR_BINARY_DIR names at compile time.
    static QString program() { return QStringLiteral(SALDOMIR_BINARY_DIR "/bin/Saldomir"); }

    // Outcome of one run: the exit code, or -1 on timeout and -2 on a crash, together with the
    // whole standard error.
    struct Run
    {
        int exitCode;
        QString err;
    };
    static Run run(const QStringList &args)
    {
        QProcess p;
        // No display at all: the encoder must not need one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(program(), args);
        // After 30 seconds the process is killed and waited for, so no child outlives the test.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return {-1, QStringLiteral("timed out")};
        }
        // A crash maps to -2, so it can never pass as a normal exit code.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

private Q_SLOTS:
    // Every test needs the built program; if it is not executable, the case fails here and prints
    // its path.
    void initTestCase() { QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program())); }

    void writesTheStoredForm()
    {
        sdmtest::TempWorkDir dir;
        const QString out = dir.file(QStringLiteral("pass.txt"));
        // The file starts with other content, to show the encoder replaces it rather than
        // appending.
        sdmtest::writeBytes(out, "old content that is replaced");
        const Run r = run({QStringLiteral("/EncodePassword"), QStringLiteral("/Password=Секрет 1"),
                           QStringLiteral("/OutFile=") + out});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        const QByteArray bytes = sdmtest::readBytes(out);
        // The stored form has a fixed expected length for this password, and decoding it with
        // DecodePass must give the password back whole.
        QCOMPARE(bytes.size(), 54);
        // Read as Latin-1, so each stored byte becomes exactly one character before decoding.
        QCOMPARE(DecodePass(QString::fromLatin1(bytes)), QStringLiteral("Секрет 1"));
    }

    void reportsMissingValues_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The lower-case /encodepassword is accepted like /EncodePassword; only the missing
        // password is reported.
        QTest::newRow("no password") << QStringList{"/encodepassword", "/OutFile=x.txt"} << "/Password is empty";
        QTest::newRow("no file") << QStringList{"/EncodePassword", "/Password=x"} << "/OutFile is empty";
        // A folder that does not exist: only the "Error: " prefix is checked, not the rest of the
        // message.
        QTest::newRow("no folder") << QStringList{"/EncodePassword", "/Password=x", "/OutFile=/nonexistent-dir/x.txt"}
                                   << "Error: ";
    }
    void reportsMissingValues()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = run(args);
        // Only a positive code passes, so a timeout (-1) or a crash (-2) fails the test.
        QVERIFY(r.exitCode > 0);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    }

    // A character with no Windows-1251 form must be refused, the secret kept out of the error
    // text, and the old file left untouched.
    void refusesCharactersOutsideCp1251()
    {
        sdmtest::TempWorkDir dir;
        const QString out = dir.file(QStringLiteral("pass.txt"));
        sdmtest::writeBytes(out, "old content");
        const QString secret = QStringLiteral("Ключ☎42");
        const Run r = run({QStringLiteral("/EncodePassword"), QStringLiteral("/Password=") + secret,
                           QStringLiteral("/OutFile=") + out});
        QVERIFY(r.exitCode > 0);
        QVERIFY2(r.err.contains(QStringLiteral("Символы вне кодировки Windows-1251")), qPrintable(r.err));
        QVERIFY(!r.err.contains(secret));
        QCOMPARE(sdmtest::readBytes(out), QByteArray("old content"));
    }
};

QTEST_GUILESS_MAIN(TstEncoderCli)
#include "tst_encoder_cli.moc"
