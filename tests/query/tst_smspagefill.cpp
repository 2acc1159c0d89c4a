// The SMS window's filling of the operators' pages: which fields get which part of the
// number on which page, and numbers that cannot change what a script does.
#include "query/SmsPageFill.h"

#include <QtTest>

using namespace sdm;

namespace {

// Builds the exact script SmsFillScripts should produce for one field: it looks the element up by
// name, then by id, and sets its value only if one is found. The value goes in without escaping,
// so only digits are passed here.
QString field(const QString &name, const QString &value)
{
    return QStringLiteral("(function(){var e=document.getElementsByName(\"%1\")[0]||document.getElementById(\"%1\");"
                          "if(e)e.value=\"%2\";})();")
        .arg(name, value);
}

} // namespace

class TstSmsPageFill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void header()
    {
        // With no contact name nothing follows the number; with a name, it follows in square
        // brackets after one space.
        QCOMPARE(SmsHeaderText(QStringLiteral("9161234567"), QString()),
                 QStringLiteral(" Здесь можно скопировать номер телефона:    9161234567"));
        QCOMPARE(SmsHeaderText(QStringLiteral("9161234567"), QStringLiteral("Мама")),
                 QStringLiteral(" Здесь можно скопировать номер телефона:    9161234567 [Мама]"));
    }

    void recipient_data()
    {
        // Rows trace the recipient: with no pattern, or one that does not compile, the number gets
        // a leading 7 and the template is not applied; with no template a matching number also
        // gets 7; with both, "291234567" becomes "375291234567"; a number the pattern does not
        // match comes back unchanged, without the 7.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("numberTemplate");
        QTest::addColumn<QString>("recipient");
        QTest::newRow("no pattern") << "9161234567"
                                    << ""
                                    << "375%s"
                                    << "79161234567";
        QTest::newRow("no template") << "291234567"
                                     << "^(29|33)\\d{7}$"
                                     << ""
                                     << "7291234567";
        QTest::newRow("both") << "291234567"
                              << "^(29|33)\\d{7}$"
                              << "375%s"
                              << "375291234567";
        QTest::newRow("no match") << "441234567"
                                  << "^(29|33)\\d{7}$"
                                  << "375%s"
                                  << "441234567";
        QTest::newRow("broken pattern") << "9161234567"
                                        << "("
                                        << "375%s"
                                        << "79161234567";
    }

    void recipient()
    {
        QFETCH(QString, phone);
        QFETCH(QString, pattern);
        QFETCH(QString, numberTemplate);
        QFETCH(QString, recipient);
        QCOMPARE(SmsRecipient(phone, pattern, numberTemplate), recipient);
    }

    void pages()
    {
        const OperatorHosts hosts;
        const QString phone = QStringLiteral("9261234567");
        // Every page is filled for the same ten-digit number with no contact fields, using the
        // default host table.
        const auto fill = [&](const QString &url) { return SmsFillScripts(url, phone, QString(), QString(), hosts); };
        // A page whose address carries the sms_send function gets the whole number with a leading
        // 7 in one field.
        QCOMPARE(fill(QStringLiteral("https://example.org/cgi?function=sms_send&x=1")),
                 QStringList{field("To", "79261234567")});
        // MegaFon splits the number: "7926" goes into the prefix field and the last seven digits
        // into the address field.
        QCOMPARE(fill(hosts.value(QStringLiteral("SmsMegafon")) + QStringLiteral("send")),
                 (QStringList{field("prefix", "7926"), field("addr", "1234567")}));
        // Beeline takes the three-digit code without the 7 and the seven digits in two fields.
        QCOMPARE(fill(hosts.value(QStringLiteral("SmsBeeline"))),
                 (QStringList{field("smstoprefix", "926"), field("smsto", "1234567")}));
        const QStringList mts = fill(hosts.value(QStringLiteral("SmsMts")));
        QCOMPARE(mts.size(), 2);
        // The MTS field names hold a dollar sign, so only the field names and values are checked,
        // not the whole script.
        QVERIFY(mts[0].contains(QStringLiteral("SmsSendingControl$ddPrefix\"")) && mts[0].contains("\"926\""));
        QVERIFY(mts[1].contains(QStringLiteral("SmsSendingControl$tbPhoneNumber\"")) && mts[1].contains("\"1234567\""));
        QCOMPARE(fill(hosts.value(QStringLiteral("SmsSmarts"))), QStringList{field("daddr", "9261234567")});
        QVERIFY(fill(QStringLiteral("https://example.org/other")).isEmpty());
        // Another host with the same path is not the operator's page.
        QVERIFY(fill(QStringLiteral("https://evil.example/customers/sms/")).isEmpty());
        // MegaFon: only ten-digit numbers; the prefix only for the Moscow codes.
        QVERIFY(SmsFillScripts(hosts.value(QStringLiteral("SmsMegafon")), QStringLiteral("926123"), {}, {}, hosts)
                    .isEmpty());
        // For 9031234567 only the seven digits are filled, with no prefix field.
        QCOMPARE(SmsFillScripts(hosts.value(QStringLiteral("SmsMegafon")), QStringLiteral("9031234567"), {}, {}, hosts),
                 QStringList{field("addr", "1234567")});
    }

    // A login with quotes or a closing tag stays a string.
    void numbersAreLiterals()
    {
        // The login holds quotes, a statement and a closing script tag, and goes to the sms_send
        // page, which fills one field.
        const QStringList s = SmsFillScripts(QStringLiteral("https://x/?function=sms_send"),
                                             QStringLiteral("1\";alert(1);\"</script>"), {}, {}, OperatorHosts());
        QCOMPARE(s.size(), 1);
        // The expected text shows each quote escaped with a backslash and the leading 7 still
        // added, so the whole login stays inside one string literal.
        QVERIFY(s[0].contains(QStringLiteral("e.value=\"71\\\";alert(1);\\\"</script>\"")));
    }
};

QTEST_GUILESS_MAIN(TstSmsPageFill)
#include "tst_smspagefill.moc"
