// The JavaScript plug-in file (header, body, icon, writing it back) and what becomes of a
// plug-in's response: the key table with its conversions and the report page.

#include "query/JsPluginFile.h"
#include "query/JsPluginResults.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QtTest>

using namespace sdm;

// Registers TIssa with Qt's meta-type system so that a value of it can be held in a QVariant.
Q_DECLARE_METATYPE(sdm::TIssa)

namespace {

// Builds one key and value pair of a plug-in's response. The key is read as UTF-8 so that Cyrillic
// keys such as "Баланс" come out intact.
TPluginResponse resp(const char *key, const QVariant &value) { return {QString::fromUtf8(key), value}; }

} // namespace

class TestJsPluginFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void header_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QStringList>("description");
        QTest::addColumn<QStringList>("body");
        // Keys match in any letter case, and blanks around the colon and at the ends of the value
        // are dropped. The first blank line ends the header, and every line after it is one body
        // entry.
        QTest::newRow("key in any case, value trimmed")
            << "//   fullname:  Мой оператор  \r\n// ShortName : Мой\r\n\r\nvar a = 1;\r\nvar b;"
            << "Мой оператор"
            << "Мой" << QStringList() << QStringList{"var a = 1;", "var b;"};
        // Only the first FullName line counts, while each Descript line adds one entry. A line of
        // blanks and a tab still counts as blank and ends the header.
        QTest::newRow("first match counts, two descriptions")
            << "// FullName : Первый\n// FullName : Второй\n// Descript : строка 1\n// Descript  : строка 2\n  \t\nx();"
            << "Первый"
            << "" << QStringList{"строка 1", "строка 2"} << QStringList{"x();"};
        // Without a blank line the whole text is header. The code line is no key, so it sets
        // nothing, and the body stays empty.
        QTest::newRow("no blank line: no body") << "// FullName : Имя\r\nvar a = 1;"
                                                << "Имя"
                                                << "" << QStringList() << QStringList();
        // A blank first line ends an empty header at once, so the key line after it becomes the
        // first body line.
        QTest::newRow("first line blank: empty header")
            << "\r\n// FullName : Имя\r\nvar a = 1;"
            << ""
            << "" << QStringList() << QStringList{"// FullName : Имя", "var a = 1;"};
        // A key is read only where a line starts with //, so "var FullName: x" sets nothing.
        // Nothing follows the blank line, so the body is empty.
        QTest::newRow("key only in the text of a line, not after //") << "var FullName: x\r\n\r\n"
                                                                      << ""
                                                                      << "" << QStringList() << QStringList();
    }
    void header()
    {
        QFETCH(QString, text);
        TJsPluginFile f;
        // Version is set before loading to show that LoadFromText resets fields the text does not
        // set.
        f.Version = QStringLiteral("old");
        f.LoadFromText(text);
        QTEST(f.FullName, "fullName");
        QTEST(f.ShortName, "shortName");
        QTEST(f.Description, "description");
        QTEST(f.Body, "body");
        QVERIFY(f.Version.isEmpty()); // loading clears what was there
        QVERIFY(f.Icon.isEmpty());
    }

    // The bitmap is mostly zero bytes, so it packs well. The hex must be upper case and start with
    // 78, the zlib header byte, so qCompress's four-byte length prefix is absent. Text that does
    // not decode gives an empty array.
    void iconRoundTrip()
    {
        QByteArray bmp("BM");
        for (int i = 0; i < 3000; ++i)
            bmp.append(char(i % 7 == 0 ? i : 0));
        const QString hex = EncodePluginIcon(bmp);
        QCOMPARE(hex, hex.toUpper());
        QVERIFY(hex.startsWith(QStringLiteral("78"))); // a zlib stream, no length in front
        QCOMPARE(DecodePluginIcon(hex), bmp);
        QVERIFY(DecodePluginIcon(QStringLiteral("ZZ")).isEmpty());
    }

    // After saving, the label of each key is padded so the colons line up, and values and
    // description lines are trimmed, so " Оператор " is written as "Оператор". Author is written
    // under the key Types. The header ends with an empty line at index 14.
    void saveAndLoad()
    {
        TJsPluginFile f;
        f.FullName = QStringLiteral(" Оператор ");
        f.ShortName = QStringLiteral("Op");
        f.Version = QStringLiteral("2.1");
        f.Author = QStringLiteral("Автор");
        f.Icon = QByteArray("BM\x01\x02\x03", 5);
        f.Description = QStringList{QStringLiteral("  первая"), QStringLiteral("вторая  ")};
        f.Body = QStringList{QStringLiteral("var s = \"ё\";"), QString(), QStringLiteral("external.Sleep(1);")};
        sdmtest::TempWorkDir dir;
        const QString path = dir.file(QStringLiteral("p.jssdm"));
        f.SaveToFile(path);

        const QByteArray bytes = sdmtest::readBytes(path);
        const QStringList lines = fromCp1251(bytes).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(6), QStringLiteral("// FullName  : Оператор"));
        QCOMPARE(lines.value(11), QStringLiteral("// Types     : Автор"));
        QCOMPARE(lines.value(12), QStringLiteral("// Descript  : первая"));
        QCOMPARE(lines.value(13), QStringLiteral("// Descript  : вторая"));
        QCOMPARE(lines.value(14), QString());
        // The body is written in cp1251, so the cp1251 byte of "ё" must appear in the file.
        QVERIFY(bytes.contains(toCp1251(QStringLiteral("ё")))); // cp1251 on disk

        TJsPluginFile back;
        back.LoadFromFile(path);
        QCOMPARE(back.FullName, QStringLiteral("Оператор"));
        QCOMPARE(back.Version, QStringLiteral("2.1"));
        QCOMPARE(back.Icon, f.Icon);
        QCOMPARE(back.Description, (QStringList{QStringLiteral("первая"), QStringLiteral("вторая")}));
        // The body comes back line for line, including its empty middle line.
        QCOMPARE(back.Body, f.Body);
        // Loading a file that does not exist throws.
        QVERIFY_THROWS_EXCEPTION(std::exception, back.LoadFromFile(dir.file(QStringLiteral("none.jssdm"))));
    }

    // A file read and written back unedited comes out byte for byte: its line ends, the end
    // of its last line, tabs and blanks in the body, and an icon another zlib writer packed.
    void unchangedFileKeepsItsBytes_data()
    {
        // The body holds a tab and trailing blanks, so the round trip also shows that body lines
        // are not trimmed.
        TJsPluginFile f;
        f.FullName = QStringLiteral("Оператор");
        f.ShortName = QStringLiteral("Op");
        f.Version = QStringLiteral("1");
        f.Author = QStringLiteral("Автор");
        f.Body = QStringList{QStringLiteral("if (a) {"), QStringLiteral("\tb();  "), QString(), QStringLiteral("}")};
        // ToText joins lines with CR LF and puts no line end after the last line, which is the
        // "last line open" case.
        const QString crlf = f.ToText();
        QString lf = crlf;
        lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QByteArray bmp("BM");
        bmp.append(QByteArray(600, '\x11'));
        QString otherIcon = crlf;
        // Puts after the Icon label the same bitmap as packed by qCompress at level 9, without its
        // four-byte length prefix.
        otherIcon.replace(QStringLiteral("// Icon      : "),
                          QStringLiteral("// Icon      : ")
                              + QString::fromLatin1(qCompress(bmp, 9).mid(4).toHex().toUpper()));
        // That packing must differ from EncodePluginIcon's own. Only then does the row show that a
        // loaded icon's text is kept as read, not packed again.
        QVERIFY(EncodePluginIcon(bmp) != QString::fromLatin1(qCompress(bmp, 9).mid(4).toHex().toUpper()));

        QTest::addColumn<QString>("text");
        QTest::newRow("CR LF, last line open") << crlf;
        QTest::newRow("CR LF, last line ended") << crlf + QStringLiteral("\r\n");
        QTest::newRow("LF only") << lf + QStringLiteral("\n");
        QTest::newRow("icon packed at another level") << otherIcon;
    }
    void unchangedFileKeepsItsBytes()
    {
        QFETCH(QString, text);
        sdmtest::TempWorkDir dir;
        const QString path = dir.file(QStringLiteral("p.jssdm"));
        sdmtest::writeBytes(path, toCp1251(text));
        TJsPluginFile f;
        f.LoadFromFile(path);
        // Passing the body out and back in, as the editor does, must not change its line ends or
        // whether the last line is ended.
        f.SetBodyText(f.BodyText()); // as the editor hands the body back
        f.SaveToFile(path);
        QCOMPARE(fromCp1251(sdmtest::readBytes(path)), text);
        // An edited icon is packed anew.
        f.Icon.append('\0');
        // Once the icon bytes change, the text read from the file no longer applies, and the icon
        // is written as EncodePluginIcon packs it.
        QVERIFY(f.ToText().contains(QStringLiteral("// Icon      : ") + EncodePluginIcon(f.Icon)));
    }

    // Every key of the table with its conversion; keys in any case.
    void keyTable()
    {
        // Every field set here gets a new value below, showing that a response replaces old
        // values, Pages included.
        TIssa r;
        r.Balance = Money::fromDouble(99);
        r.UserName = QStringLiteral("старое");
        r.Pages = QStringList{QStringLiteral("старая страница")};
        r.Internet = 5;
        // "pages" in either case only gives the count and sets nothing, and the pages_N keys fill
        // Pages in order. The unknown key "Баланс" produces no error.
        const QVector<TPluginResponse> in{resp("balance", 12.34567),
                                          resp("Balance2", QStringLiteral(" 7,5 ")),
                                          resp("BALANCE3", -1.0),
                                          resp("SpendBalance", true),
                                          resp("KreditLimit", QVariant()),
                                          resp("LicSchet", 123.0),
                                          resp("UserName", QStringLiteral("Иван")),
                                          resp("PhoneReal", QStringLiteral("+7 900")),
                                          resp("TarifPlan", QStringLiteral("Т")),
                                          resp("BlockStatus", QStringLiteral("Активен")),
                                          resp("AnyString", false),
                                          resp("UslugiOn", QStringLiteral("u")),
                                          resp("UslugiOnText", QStringLiteral("ut")),
                                          resp("Currenc", QStringLiteral("RUB")),
                                          resp("TurnOffStr", QStringLiteral("через 3 дня")),
                                          resp("Average", 1.5),
                                          resp("RealAverage", QStringLiteral("2.25")),
                                          resp("Recomend", 3.0),
                                          resp("SpendMin", 4.0),
                                          resp("ObPlat", 5.0),
                                          resp("Internet", 6.5),
                                          resp("TurnOff", 2.5),
                                          resp("SMS", 3.5),
                                          resp("Min", QStringLiteral("42")),
                                          resp("Sec", 7.0),
                                          resp("Expired", QStringLiteral("01.01.2027")),
                                          resp("Success", 1.0),
                                          resp("ErrorMsg", QVariant::fromValue(nullptr)),
                                          resp("pages", QStringLiteral("список")),
                                          resp("Pages", QStringLiteral("список")),
                                          resp("pages_0", QStringLiteral("<p>один</p>")),
                                          resp("pages_1", QStringLiteral("два")),
                                          resp("Баланс", 1.0)};
        const QVector<TResponseError> errors = ApplyPluginResponses(r, in);
        QVERIFY(errors.isEmpty());
        // 12.34567 rounds to 12.3457, which is held raw as 123457.
        QCOMPARE(r.Balance, Money::fromRaw(123457)); // four decimals
        // The blanks are trimmed and a comma is accepted as the decimal separator, so " 7,5 "
        // reads as 7.5.
        QCOMPARE(r.Balance2, Money::fromDouble(7.5));
        QCOMPARE(r.Balance3, Money::fromDouble(-1));
        QCOMPARE(r.SpendBalance, Money::fromDouble(-1)); // true is -1 as a number
        QCOMPARE(r.KreditLimit, Money());                // undefined reads as empty
        // A number given for a text field is written without decimals, so 123.0 becomes "123".
        QCOMPARE(r.LicSchet, QStringLiteral("123"));
        QCOMPARE(r.UserName, QStringLiteral("Иван"));
        QCOMPARE(r.PhoneReal, QStringLiteral("+7 900"));
        QCOMPARE(r.TarifPlan, QStringLiteral("Т"));
        QCOMPARE(r.BlockStatus, QStringLiteral("Активен"));
        // The boolean false is stored as its text "false".
        QCOMPARE(r.AnyString, QStringLiteral("false"));
        QCOMPARE(r.UslugiOn, QStringLiteral("u"));
        QCOMPARE(r.UslugiOnText, QStringLiteral("ut"));
        QCOMPARE(r.Currenc, QStringLiteral("RUB"));
        QCOMPARE(r.TurnOffStr, QStringLiteral("через 3 дня"));
        QCOMPARE(r.Average, 1.5);
        QCOMPARE(r.RealAverage, 2.25);
        QCOMPARE(r.Recomend, 3.0);
        QCOMPARE(r.SpendMin, 4.0);
        QCOMPARE(r.ObPlat, 5.0);
        QCOMPARE(r.Internet, 6.5);
        QCOMPARE(r.TurnOff, 2); // half to even
        // Half to even again: 3.5 rounds to 4.
        QCOMPARE(r.SMS, 4);
        // A numeric string converts for an integer field, and the keys Min, Sec and Expired fill
        // Minutes, Seconds and BeeExpired.
        QCOMPARE(r.Minutes, 42);
        QCOMPARE(r.Seconds, 7);
        QCOMPARE(r.BeeExpired, QStringLiteral("01.01.2027"));
        QCOMPARE(r.Success, true);
        // A null value reads as an empty string for a text field.
        QCOMPARE(r.ErrorMsg, QString());
        QCOMPARE(r.Pages, (QStringList{QStringLiteral("<p>один</p>"), QStringLiteral("два")}));
    }

    // A value that does not convert is reported; its field stays empty and the rest is read.
    void conversionErrors()
    {
        // Each bad value is reported, in input order: "abc" is no number, 1e12 does not fit SMS,
        // null is rejected for the number field Average, and infinity is rejected for Min.
        // UserName, given after them, is still applied.
        TIssa r;
        const QVector<TPluginResponse> in{resp("Balance", QStringLiteral("abc")), resp("SMS", 1e12),
                                          resp("Average", QVariant::fromValue(nullptr)), resp("Min", qInf()),
                                          resp("UserName", QStringLiteral("Иван"))};
        const QVector<TResponseError> errors = ApplyPluginResponses(r, in);
        QCOMPARE(errors.size(), 4);
        QCOMPARE(errors.at(0).key, QStringLiteral("Balance"));
        // The error text gives the key in quotes, a CR LF, and then the reason with the value in
        // quotes.
        QCOMPARE(ResponseErrorText(errors.at(0)),
                 QStringLiteral("При получении ответа из плагина по переменной \"Balance\" произошла ошибка: \r\n"
                                "значение \"abc\" не является числом"));
        QCOMPARE(errors.at(1).key, QStringLiteral("SMS"));
        QCOMPARE(errors.at(2).key, QStringLiteral("Average"));
        QCOMPARE(errors.at(3).key, QStringLiteral("Min"));
        QCOMPARE(r.Balance, Money());
        QCOMPARE(r.UserName, QStringLiteral("Иван"));
    }

    // The report escapes &, <, > and " in the plug-in's fields and joins description lines with
    // "<br>\r\n". Each response becomes a row, and pages_N rows are shown as "pages[N]" with their
    // length instead of the page text.
    void report()
    {
        TJsPluginFile f;
        f.FullName = QStringLiteral("Опер & <Ко>");
        f.Version = QStringLiteral("1\"0");
        f.Author = QStringLiteral("А");
        f.Description = QStringList{QStringLiteral("раз"), QStringLiteral("два <b>")};
        const QVector<TPluginResponse> in{resp("pages", QString()), resp("Balance", 12.5),
                                          resp("pages_0", QString(1234, 'x')), resp("Баланс", 1.0),
                                          resp("pages_1", QStringLiteral("abc"))};
        const QString page = PluginReportPage(f, in);
        QVERIFY(page.startsWith(
            QStringLiteral("<html><body style=\"font-family: verdana; font-size:12px\">Информация о плагине:")));
        QVERIFY(page.contains(QStringLiteral("<tr><td><b>Название</b></td><td>Опер &amp; &lt;Ко&gt;</td></tr>")));
        QVERIFY(page.contains(QStringLiteral("<tr><td><b>Версия</b></td><td>1&quot;0</td></tr>")));
        QVERIFY(page.contains(QStringLiteral("<td>раз<br>\r\nдва &lt;b&gt;</td>")));
        QVERIFY(page.contains(QStringLiteral("<tr><td>Balance</td><td>12.5</td><td>&nbsp;</td></tr>")));
        // The value column holds the page's length, so 1234 characters read "1234 байт", and the
        // status column is a non-breaking space.
        QVERIFY(page.contains(QStringLiteral("<tr><td>pages[0]</td><td>1234 байт</td><td>&nbsp;</td></tr>")));
        QVERIFY(page.contains(QStringLiteral("<tr><td>pages[1]</td><td>3 байт</td>")));
        // A key the table does not know keeps its value, and its status shows in red.
        QVERIFY(page.contains(QStringLiteral(
            "<tr><td>Баланс</td><td>1</td><td><font color=\"red\">Неизвестный параметр</font></td></tr>")));
        // The bare "pages" count gets no row.
        QVERIFY(!page.contains(QStringLiteral("<td>pages</td>")));
        QVERIFY(page.endsWith(QStringLiteral("</table></body></html>")));
    }
};

// Generates main without creating any application object.
QTEST_APPLESS_MAIN(TestJsPluginFile)
#include "tst_jspluginfile.moc"
