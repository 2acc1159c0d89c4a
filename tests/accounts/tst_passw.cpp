// Stored password form and the command-line encoder.
#include "accounts/Passw.h"
#include "accounts/PasswordEncoderCli.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QRegularExpression>
#include <QtTest>

using namespace sdm;

// Each slot checks the encoder and decoder only through their inputs and outputs; a stored form is
// 54 upper-case hex digits, which is 27 bytes, with the decoded length in the low half of the
// second byte.
class TstPassw : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One hex digit of length holds at most 15, so the 20-character row decodes to its first 15
    // characters; the Cyrillic row stays inside Windows-1251, including its upper half.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("ascii") << "secret"
                               << "secret";
        QTest::newRow("one char") << "x"
                                  << "x";
        QTest::newRow("cyrillic and upper half") << QStringLiteral("Пароль№ё") << QStringLiteral("Пароль№ё");
        QTest::newRow("exactly 15") << "123456789012345"
                                    << "123456789012345";
        QTest::newRow("20 cut to 15") << "12345678901234567890"
                                      << "123456789012345";
        QTest::newRow("empty") << ""
                               << "";
    }
    void roundTrip()
    {
        QFETCH(QString, password);
        QFETCH(QString, decoded);
        const QString stored = EncodePass(password);
        // An empty password is stored as an empty string rather than as a 54-digit form, and that
        // empty string decodes back to empty.
        if (password.isEmpty()) {
            QVERIFY(stored.isEmpty());
        } else {
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{54}$")).match(stored).hasMatch());
            QCOMPARE(stored.at(3), QChar(QLatin1Char("0123456789ABCDEF"[decoded.size()])));
        }
        QCOMPARE(DecodePass(stored), decoded);
    }

    void layoutOfOneCharacter()
    {
        // Characters 5-6 are the character XOR B, characters 7-8 are B.
        const QString stored = EncodePass(QStringLiteral("Ж"));
        const int b = stored.mid(6, 2).toInt(nullptr, 16);
        const int c = stored.mid(4, 2).toInt(nullptr, 16);
        // The XOR is taken on the character's Windows-1251 byte, not on its Unicode value.
        QCOMPARE(c ^ b, int(static_cast<unsigned char>(toCp1251(QStringLiteral("Ж")).at(0))));
        QVERIFY(stored.left(2).toInt(nullptr, 16) < 255);
        QVERIFY(b < 255);
    }

    void encodingIsRandomised()
    {
        const QString a = EncodePass(QStringLiteral("same"));
        const QString b = EncodePass(QStringLiteral("same"));
        // Two calls on the same text give different forms that decode to the same text, so stored
        // forms can only be compared after decoding.
        QVERIFY(a != b);
        QCOMPARE(DecodePass(a), DecodePass(b));
    }

    void decodeOfAKnownForm()
    {
        // A = 0x10, L = 2, "ab" = 0x61 ^ B(0x20), 0x62 ^ A(0x10); lower-case digits also read.
        const QString stored
            = QStringLiteral("10F2") + QStringLiteral("4172") + QStringLiteral("20") + QString(44, QLatin1Char('0'));
        // Traced: 0x61 ^ 0x20 = 0x41 and 0x62 ^ 0x10 = 0x72, so the first character is XORed with
        // B and the second with A; the 'F' above the length is ignored, B follows the characters,
        // and 44 zeros pad the form to 54 digits.
        QCOMPARE(stored.size(), 54);
        QCOMPARE(DecodePass(stored), QStringLiteral("ab"));
        QCOMPARE(DecodePass(stored.toLower()), QStringLiteral("ab"));
    }

    void damagedFormsFail_data()
    {
        QTest::addColumn<QString>("stored");
        // Lengths 4 and 55 both miss 54; the 'G' row has the right length but one non-hex digit; a
        // plain password is text that was never encoded.
        QTest::newRow("too short") << "1234";
        QTest::newRow("too long") << QString(55, QLatin1Char('A'));
        QTest::newRow("not hex") << QString(53, QLatin1Char('A')) + QLatin1Char('G');
        QTest::newRow("plain password") << "mypassword";
    }
    void damagedFormsFail()
    {
        QFETCH(QString, stored);
        try {
            DecodePass(stored);
            QFAIL("no error");
        } catch (const SdmError &e) {
            // Each damaged form raises SdmError with the decoder's message prefix instead of
            // returning a wrong password.
            QVERIFY2(e.message().startsWith(QStringLiteral("Passw.DecodePass -- > ")), qPrintable(e.message()));
        }
    }

    void charactersOutsideCp1251AreRefused()
    {
        // '☎' has no Windows-1251 byte, so the encoder throws rather than encode a lost character.
        const QString secret = QStringLiteral("Ключ☎42");
        try {
            EncodePass(secret);
            QFAIL("encoded with a lost character");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Passw.EncodePass -- > Символы вне кодировки Windows-1251 "
                                                           "не могут быть сохранены")),
                     qPrintable(e.message()));
            QVERIFY(!e.message().contains(secret));
        }
    }

    void encoderCommandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("password"); // what the written file decodes to
        // '%1' is replaced by the output path below, and switch names match in any letter case;
        // without /EncodePassword the run is not handled, which means exit 0, no message and no
        // file.
        QTest::newRow("no switch") << QStringList{"/Password=x", "/OutFile=%1"} << false << 0 << ""
                                   << "";
        QTest::newRow("no password") << QStringList{"/EncodePassword", "/OutFile=%1"} << true << 1
                                     << "/Password is empty"
                                     << "";
        QTest::newRow("empty password") << QStringList{"/ENCODEPASSWORD", "/Password=", "/OutFile=%1"} << true << 1
                                        << "/Password is empty"
                                        << "";
        QTest::newRow("no file") << QStringList{"/EncodePassword", "/Password=x"} << true << 1 << "/OutFile is empty"
                                 << "";
        QTest::newRow("encodes") << QStringList{"/encodepassword", "/PASSWORD=Пароль", "/outfile=%1"} << true << 0 << ""
                                 << QStringLiteral("Пароль");
        // A repeated /Password keeps the last value, even when an earlier one comes before the
        // switch.
        QTest::newRow("later wins") << QStringList{"/Password=first", "/EncodePassword", "/Password=second",
                                                   "/OutFile=%1"}
                                    << true << 0 << ""
                                    << "second";
        // An SdmError becomes a single message, "Error: " followed by its text, with exit code 1.
        QTest::newRow("outside cp1251") << QStringList{"/EncodePassword", QStringLiteral("/Password=Ключ☎"),
                                                       "/OutFile=%1"}
                                        << true << 1 << "Error: Passw.EncodePass -- > "
                                        << "";
        // The path lies in a directory that does not exist, so the write fails with exit code 1.
        QTest::newRow("unwritable") << QStringList{"/EncodePassword", "/Password=x", "/OutFile=%1/missing/dir/out.txt"}
                                    << true << 1 << "Error: "
                                    << "";
    }
    void encoderCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, handled);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(QString, password);
        sdmtest::TempWorkDir dir;
        const QString out = dir.file(QStringLiteral("out.txt"));
        for (QString &a : args)
            a.replace(QStringLiteral("%1"), out);
        QStringList messages;
        const EncoderCliOutcome r = RunPasswordEncoderCli(args, [&](const QString &m) { messages << m; });
        QCOMPARE(r.handled, handled);
        QCOMPARE(r.exitCode, exitCode);
        if (message.isEmpty()) {
            QVERIFY(messages.isEmpty());
        } else {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.at(0).startsWith(message), qPrintable(messages.at(0)));
        }
        if (password.isEmpty()) {
            // Failed runs and unhandled runs leave no output file.
            QVERIFY(!QFile::exists(out));
        } else {
            const QByteArray bytes = sdmtest::readBytes(out);
            // The file holds only the 54 digits, with no line break after them.
            QCOMPARE(bytes.size(), 54);
            QCOMPARE(DecodePass(QString::fromLatin1(bytes)), password);
        }
    }
};

QTEST_GUILESS_MAIN(TstPassw)
#include "tst_passw.moc"
