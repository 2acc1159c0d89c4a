// cp1251 codec, atomic text files and the in-memory INI file.
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/IniFile.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;

// Each slot builds its own IniFile from text or from a file in a fresh temporary folder, so no
// case depends on another's state.
class TstTextFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyByteRoundTrips()
    {
        // All 256 byte values, so every byte the decoder accepts must come back unchanged from the
        // encoder.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(toCp1251(fromCp1251(all)), all);
    }

    void cyrillicMapsToItsBytes()
    {
        QCOMPARE(toCp1251(QStringLiteral("Баланс ёЁ №")), QByteArray("\xC1\xE0\xEB\xE0\xED\xF1 \xB8\xA8 \xB9"));
        // A character outside cp1251 is encoded as "?", and fitsCp1251 is false if even one
        // character of the string does not fit.
        QCOMPARE(toCp1251(QStringLiteral("漢")), QByteArray("?"));
        QVERIFY(!fitsCp1251(QStringLiteral("a漢")));
    }

    void utf8FileWithByteOrderMarkIsRead()
    {
        sdmtest::TempWorkDir dir;
        // The file begins with the UTF-8 byte order mark, so load must read it as UTF-8, not
        // cp1251: D0 94 is "Д" in UTF-8. Section and key are upper case here and read in lower
        // case.
        sdmtest::writeBytes(dir.file("a.ini"), "\xEF\xBB\xBF[S]\r\nK=\xD0\x94\r\n");
        IniFile ini(dir.file("a.ini"));
        QVERIFY(ini.load());
        QCOMPARE(ini.readString("s", "k"), QStringLiteral("Д"));
    }

    void iniLookupIgnoresCaseAndTrims()
    {
        IniFile ini;
        // A comment before any section and spaces around key and value must be skipped, and
        // Cyrillic names must match without regard to case.
        ini.setText(
            QStringLiteral("; top comment\r\n[Mark]\r\n  cbMarkIfBalance  =  1 \r\n[Сеть]\r\nКлюч=Значение\r\n"));
        QCOMPARE(ini.readString("MARK", "CBMARKIFBALANCE"), QStringLiteral("1"));
        QCOMPARE(ini.readString(QStringLiteral("сеть"), QStringLiteral("КЛЮЧ")), QStringLiteral("Значение"));
        QCOMPARE(ini.readString("Mark", "missing", "def"), QStringLiteral("def"));
    }

    // The default 7 shows where the integer parse fails. readBool gets the default true, so only
    // the zero row reads false; the other rows expect true from a non-zero number or from the
    // default.
    void typedReadsFollowTheFileRules_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("asBool");
        QTest::newRow("one") << "1" << 1 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("TRUE is no integer") << "TRUE" << 7 << true;
        // Both hex prefixes are read: 0x1F gives 31 and $10 gives 16.
        QTest::newRow("hex 0x") << "0x1F" << 31 << true;
        QTest::newRow("hex $") << "$10" << 16 << true;
        QTest::newRow("negative") << "-5" << -5 << true;
        QTest::newRow("garbage") << "12a" << 7 << true;
        QTest::newRow("empty") << "" << 7 << true;
        // 99999999999 is beyond the range of a 32-bit int, so the default comes back.
        QTest::newRow("too large") << "99999999999" << 7 << true;
    }
    void typedReadsFollowTheFileRules()
    {
        QFETCH(QString, value);
        QFETCH(int, asInt);
        QFETCH(bool, asBool);
        IniFile ini;
        ini.setText("[S]\r\nK=" + value + "\r\n");
        QCOMPARE(ini.readInteger("S", "K", 7), asInt);
        QCOMPARE(ini.readBool("S", "K", true), asBool);
    }

    void writesKeepOrderAndComments()
    {
        IniFile ini;
        ini.setText(QStringLiteral("[A]\r\n; keep me\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"));
        // The existing key is matched without case and replaced in place, keeping its spelling
        // "x". The new key z goes after the section's last key, before the blank line, and the new
        // section C is added at the end after a blank line.
        ini.writeString("a", "X", "5");
        ini.writeString("A", "z", "new");
        ini.writeBool("C", "flag", true);
        QCOMPARE(ini.text(),
                 QStringLiteral("[A]\r\n; keep me\r\nx=5\r\nz=new\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nflag=1\r\n"));
    }

    void sectionBodiesAndErasing()
    {
        IniFile ini;
        // The raw lines become the section body. Erasing that section later must leave the
        // LastRequest section alone.
        ini.setSectionLines("List_123", {"<Services format=\"MTS\">", "</Services>"});
        ini.writeString("LastRequest", "123", "20261212101010");
        QCOMPARE(ini.sectionLines("list_123"), QStringList({"<Services format=\"MTS\">", "</Services>"}));
        ini.eraseSection("LIST_123");
        QVERIFY(!ini.sectionExists("List_123"));
        QCOMPARE(ini.readString("LastRequest", "123"), QStringLiteral("20261212101010"));
    }

    void flushIsAtomicAndCp1251()
    {
        sdmtest::TempWorkDir dir;
        IniFile ini(dir.file("Options.ini"));
        // load is false for a missing file, yet the object stays usable and flush creates the file
        // in cp1251.
        QVERIFY(!ini.load());
        ini.writeString(QStringLiteral("Раздел"), "k", QStringLiteral("д"));
        ini.flush();
        QCOMPARE(sdmtest::readBytes(dir.file("Options.ini")), QByteArray("[\xD0\xE0\xE7\xE4\xE5\xEB]\r\nk=\xE4\r\n"));
        QVERIFY(!ini.isModified());
        // A folder in the way: the write fails with a clear error and the old file stays.
        IniFile bad(dir.path());
        bad.writeString("x", "y", "z");
        try {
            bad.flush();
            QFAIL("flush into a folder must fail");
        } catch (const SdmError &e) {
            QVERIFY(e.message().startsWith("IniFile.Flush -- > "));
        }
    }

    // What cp1251 cannot hold is refused where it enters the object and again when the
    // file is written: the old file stays, and nothing turns into "?" unnoticed.
    void iniRefusesCharactersOutsideCp1251()
    {
        sdmtest::TempWorkDir dir;
        const QString path = dir.file("Options.ini");
        sdmtest::writeBytes(path, "[WWW]\r\nPort=80\r\n");
        IniFile ini(path);
        QVERIFY(ini.load());
        try {
            // The message names section and key but not the refused character, and the value is
            // not stored.
            ini.writeString("WWW", "Title", QStringLiteral("Баланс ₽"));
            QFAIL("value outside cp1251 taken");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Символы вне кодировки Windows-1251 не могут быть сохранены")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains("WWW/Title"), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QStringLiteral("₽")));
        }
        QVERIFY(!ini.valueExists("WWW", "Title"));

        // The last line of defence: a text read from a UTF-8 file that cp1251 cannot write.
        ini.setText(QStringLiteral("[WWW]\r\nPort=81\r\n; 漢字\r\n"));
        try {
            ini.flush();
            QFAIL("file written with lost characters");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().startsWith("IniFile.Flush -- > "), qPrintable(e.message()));
            QVERIFY2(e.message().contains("Windows-1251"), qPrintable(e.message()));
        }
        QCOMPARE(sdmtest::readBytes(path), QByteArray("[WWW]\r\nPort=80\r\n"));
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TstTextFiles)
#include "tst_textfiles.moc"
