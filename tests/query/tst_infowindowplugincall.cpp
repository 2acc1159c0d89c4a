// The request an information-window plug-in library is given.
#include "query/InfoWindowPluginCall.h"
#include "util/Cp1251.h"

#include <QtTest>

using namespace sdm;

class TstInfoWindowPluginCall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected text fixes the element order, the CR LF line ends, the two-space indent, and
    // that no line end follows </Request>. The characters &, < and > inside values become
    // entities. The function returns bytes, so the expected text is converted to cp1251 before the
    // comparison.
    void requestText()
    {
        InfoWindowRequestData d;
        d.parentWindow = "0001A2B3";
        d.n = 12;
        d.phoneNumber = "9161234567";
        d.operatorShort = "МтсЛК";
        d.operatorLong = "МТС <Личный кабинет> & ко";
        d.loginUrl = "https://login.example/a?x=1&y=2";
        const QByteArray bytes = InfoWindowPluginRequest(d);
        QCOMPARE(bytes,
                 toCp1251(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n"
                                         "<Request>\r\n"
                                         "  <ParentWindow>0001A2B3</ParentWindow>\r\n"
                                         "  <NN>12</NN>\r\n"
                                         "  <PhoneNumber>9161234567</PhoneNumber>\r\n"
                                         "  <Operator_Short>МтсЛК</Operator_Short>\r\n"
                                         "  <Operator_Long>МТС &lt;Личный кабинет&gt; &amp; ко</Operator_Long>\r\n"
                                         "  <LoginURL>https://login.example/a?x=1&amp;y=2</LoginURL>\r\n"
                                         "</Request>")));
    }

    // A phone number shaped to close its element and open a new NN element must stay inside
    // PhoneNumber once escaped. So "<NN>" and "</PhoneNumber>" each appear once in the request.
    void requestOfAnEscapedValueStaysOneElement()
    {
        InfoWindowRequestData d;
        d.phoneNumber = "</PhoneNumber><NN>99</NN><PhoneNumber>";
        const QString text = fromCp1251(InfoWindowPluginRequest(d));
        QCOMPARE(text.count("<NN>"), 1);
        QCOMPARE(text.count("</PhoneNumber>"), 1);
    }

    // A handle prints as eight upper-case hex digits with leading zeros. For example, 0x1a2b
    // becomes "00001A2B" and 0 becomes "00000000".
    void windowHandle_data()
    {
        QTest::addColumn<quintptr>("handle");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quintptr(0) << "00000000";
        QTest::newRow("padded upper") << quintptr(0x1a2b) << "00001A2B";
        QTest::newRow("full") << quintptr(0xDEADBEEF) << "DEADBEEF";
    }

    void windowHandle()
    {
        QFETCH(quintptr, handle);
        QFETCH(QString, text);
        QCOMPARE(WindowHandleHex(handle), text);
    }
};

QTEST_GUILESS_MAIN(TstInfoWindowPluginCall)
#include "tst_infowindowplugincall.moc"
