// Page text helpers: XML answers rebuilt from what the browser shows (real Qt WebEngine
// viewer output captured in tests/data/handoff), escaping, site roots.
#include "handoff/PageText.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QDomDocument>
#include <QtTest>

using namespace sdm;

namespace {

QString fixture(const QString &name)
{
    return QString::fromUtf8(sdmtest::readBytes(sdmtest::dataPath("handoff/" + name)));
}

// The served answer without its XML declaration, as the viewer keeps it.
QString answerBody(const QString &name, bool cp1251)
{
    const QByteArray bytes = sdmtest::readBytes(sdmtest::dataPath("handoff/" + name));
    QString text = cp1251 ? fromCp1251(bytes) : QString::fromUtf8(bytes);
    if (text.startsWith(u"<?xml"))
        text = text.mid(text.indexOf(u'\n') + 1);
    return text;
}

} // namespace

class TstPageText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void restoreXmlText()
    {
        const QString tree = QStringLiteral("- <ANSWER>\r\n  <NAME>Иванов & сын</NAME>\r\n"
                                            "  <param name=\"pwd\">secret</param>\r\n- </ANSWER>");
        QCOMPARE(RestoreXmlText(tree), QStringLiteral("<ANSWER>\r\n<NAME>Иванов &amp; сын</NAME>\r\n"
                                                      "<param name=\"pwd\">**********</param>\r\n</ANSWER>"));
        QCOMPARE(RestoreXmlText(QString()), QString());
        QCOMPARE(RestoreXmlText("a\nbcd"), QStringLiteral("\r\nd"));
    }

    void htmlEscape()
    {
        QCOMPARE(HtmlEscape(QStringLiteral("<a href=\"x\">&'Ё</a>")),
                 QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;'Ё&lt;/a&gt;"));
    }

    void siteRoot_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("root");
        QTest::newRow("with a path") << "https://light.example.ru/ML/index.html"
                                     << "https://light.example.ru/";
        QTest::newRow("host and slash") << "http://a.ru/"
                                        << "http://a.ru/";
        QTest::newRow("host only") << "http://a.ru"
                                   << "http://";
        QTest::newRow("query without path") << "http://a.ru?x=1/2"
                                            << "http://a.ru?x=1/";
        QTest::newRow("tag") << "MgfM"
                             << "";
    }
    void siteRoot()
    {
        QFETCH(QString, address);
        QFETCH(QString, root);
        QCOMPARE(SiteRoot(address), root);
    }

    // The viewer keeps the answer in a hidden element of its page: the answer comes back
    // exactly, whatever encoding it was served in, with the password masked.
    void viewerSourceElementGivesTheAnswer_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cp1251");
        QTest::addColumn<bool>("sameText"); // else the same document (a character reference became its character)
        QTest::newRow("cp1251") << "viewer_cp1251"
                                << "answer_cp1251.xml" << true << true;
        QTest::newRow("utf-8") << "viewer_utf8"
                               << "answer_utf8.xml" << false << true;
        QTest::newRow("div elements and CDATA inside") << "viewer_nested"
                                                       << "answer_nested.xml" << false << true;
        QTest::newRow("entities in attributes and text") << "viewer_entities"
                                                         << "answer_entities.xml" << false << false;
    }
    void viewerSourceElementGivesTheAnswer()
    {
        QFETCH(QString, capture);
        QFETCH(QString, answer);
        QFETCH(bool, cp1251);
        QFETCH(bool, sameText);
        const QString xml = XmlAnswerFromViewerPage(fixture(capture + ".outer.html"), fixture(capture + ".inner.txt"));
        QString expected = answerBody(answer, cp1251);
        expected = MaskPwdParams(expected);
        if (sameText)
            QCOMPARE(xml.trimmed(), expected.trimmed());
        QVERIFY(!xml.contains("s3cr"));
        QDomDocument doc, want;
        QVERIFY(doc.setContent(xml));
        QVERIFY(want.setContent(expected));
        QCOMPARE(doc.toString(), want.toString());
    }

    void viewerTextWithoutTheSourceElement()
    {
        const QString xml = XmlAnswerFromViewerPage(QString(), fixture("viewer_cp1251.inner.txt"));
        QVERIFY(xml.startsWith(QStringLiteral("<TRAY_INFO>\r\n<REQUEST>")));
        QVERIFY(xml.contains(QStringLiteral("<CLIENT_NAME>Иванов Пётр &amp; сыновья</CLIENT_NAME>")));
        QVERIFY(xml.contains(QStringLiteral("<param name=\"pwd\">**********</param>")));
        QVERIFY(!xml.contains("s3cr"));
        QVERIFY(xml.contains(QStringLiteral("<BALANCE>123.45</BALANCE>")));
    }

    void answersThatAreNoViewerPage()
    {
        // A request procedure's own answer is taken as it is, the password masked; a one-line
        // answer keeps everything around the password element.
        const QString raw = QStringLiteral("<A><param name=\"pwd\">p&amp;w</param><B>1 &amp; 2</B></A>");
        QCOMPARE(XmlAnswerFromViewerPage(raw, raw),
                 QStringLiteral("<A><param name=\"pwd\">**********</param><B>1 &amp; 2</B></A>"));
        // A malformed answer has no source element; the page stays what it is and classifies
        // as an XML error.
        const QString bad = fixture("viewer_malformed.outer.html");
        QVERIFY(XmlAnswerFromViewerPage(bad, QString()).contains("This page contains the following errors:"));
    }
};

QTEST_GUILESS_MAIN(TstPageText)
#include "tst_pagetext.moc"
