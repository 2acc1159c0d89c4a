// The password masker: every form the password takes in what the program writes down.
#include "handoff/SecretMask.h"

#include <QtTest>

using namespace sdm;

// Each row gives a text, a password and the exact text MaskPassword must return. Every form of the
// password found in the text becomes ten asterisks, and text around the match is kept unchanged.
class TstSecretMask : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void maskPassword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("masked");
        const QString pw = QStringLiteral("Пар о'ль");

        // As typed, and where only part of it or another letter case appears.
        QTest::newRow("as typed") << "pass=Пар о'ль&x" << pw << "pass=**********&x";
        // Each occurrence is replaced on its own, and the space between the two copies stays.
        QTest::newRow("twice") << "Пар о'ль Пар о'ль" << pw << "********** **********";
        // Matching keeps letter case, so a lower-case copy of the password is left as it is.
        QTest::newRow("letter case matters") << "пар о'ль" << pw << "пар о'ль";
        // Only the whole password is masked; a prefix of it stays readable.
        QTest::newRow("part of it stays") << "Пар о" << pw << "Пар о";
        // The password itself contains a space, and the match ends exactly where the password
        // ends, so "&x=1" after it survives.
        QTest::newRow("in an address comment") << "<!-- URL: https://a.ru/?X_Password=pa ss&x=1 -->"
                                               << "pa ss"
                                               << "<!-- URL: https://a.ru/?X_Password=**********&x=1 -->";
        QTest::newRow("cookie value") << "sid=1; pw=topsecret; x=2"
                                      << "topsecret"
                                      << "sid=1; pw=**********; x=2";
        // The password is matched as literal text, so dots, stars, brackets and the other
        // regular-expression signs in it are not treated as a pattern. The next row shows that
        // changing a single character stops the match.
        QTest::newRow("characters of regular expressions are literal") << "x=a.b*c(d)[e]$^|?+\\"
                                                                       << "a.b*c(d)[e]$^|?+\\"
                                                                       << "x=**********";
        QTest::newRow("one character differs") << "x=aXb*c(d)[e]$^|?+\\"
                                               << "a.b*c(d)[e]$^|?+\\"
                                               << "x=aXb*c(d)[e]$^|?+\\";
        // With an empty password the text comes back unchanged, including its empty "a=" value.
        QTest::newRow("empty password masks nothing") << "a=&b=1 nothing here"
                                                      << ""
                                                      << "a=&b=1 nothing here";

        // Escaped for a script string.
        QTest::newRow("script escaped") << "v=\"Пар о\\'ль\";" << pw << "v=\"**********\";";
        // In the script-escaped form both the quote and the backslash get a leading backslash. The
        // whole escaped run, including those backslashes, is what gets replaced.
        QTest::newRow("script escaped quote and backslash") << "s=\"a\\\"b\\\\c\""
                                                            << "a\"b\\c"
                                                            << "s=\"**********\"";

        // HTML entities, masked whole.
        QTest::newRow("numeric entity") << "value=\"Пар о&#39;ль\"" << pw << "value=\"**********\"";
        // The X of a hex character reference is accepted in upper case as well as in lower case.
        QTest::newRow("hex entity, either case") << "v=Пар о&#X27;ль" << pw << "v=**********";
        // Each named entity in the value decodes to one character of the password, and the
        // entities are replaced together with the plain letters around them.
        QTest::newRow("named entities") << "v=\"a&amp;b&lt;c&gt;d&quot;e&apos;f\""
                                        << "a&b<c>d\"e'f"
                                        << "v=\"**********\"";
        // Worked example: in "v=x&amp;;" the run "x&amp;" decodes to the password "x&" and is
        // masked as a whole, so only the final ';' is left after the mask.
        QTest::newRow("entity at the end masked whole") << "v=x&amp;;"
                                                        << "x&"
                                                        << "v=**********;";
        // A password that itself contains "&amp" without a semicolon is found as typed.
        QTest::newRow("an entity name typed in the password") << "v=&amp"
                                                              << "&amp"
                                                              << "v=**********";

        // Percent-encoded in addresses, bodies and cookies.
        QTest::newRow("utf-8 upper hex, plus")
            << "p=%D0%9F%D0%B0%D1%80+%D0%BE%27%D0%BB%D1%8C&" << pw << "p=**********&";
        // Lower-case hex digits and %20 for the space are both read as the same password.
        QTest::newRow("utf-8 lower hex, %20") << "p=%d0%9f%d0%b0%d1%80%20%d0%be'%d0%bb%d1%8c" << pw << "p=**********";
        QTest::newRow("hex digits of mixed case") << "p=%d0%9F%D0%b0%d1%80+%d0%be'%d0%bb%d1%8c" << pw << "p=**********";
        QTest::newRow("cp1251") << "p=%CF%E0%F0+%EE%27%EB%FC" << pw << "p=**********";
        // The row name says these are windows-1251 bytes of a lower-case password; they are
        // percent-encoded in a query.
        QTest::newRow("cp1251 bytes") << "https://a.ru/?pwd=%EF%E0%F0%EE%EB%FC" << QStringLiteral("пароль")
                                      << "https://a.ru/?pwd=**********";
        // A mix of literal characters and %-escapes inside one value still counts as the password.
        QTest::newRow("some characters encoded") << "/x?p=Пар%20о%27ль" << pw << "/x?p=**********";
        QTest::newRow("percent-encoded ascii") << "https://a.ru/?u=1&p=p%40ss%20w&z=2"
                                               << "p@ss w"
                                               << "https://a.ru/?u=1&p=**********&z=2";
        QTest::newRow("plus and lower hex") << "p=p%40ss+w"
                                            << "p@ss w"
                                            << "p=**********";
        QTest::newRow("lower hex") << "p=p%2fx"
                                   << "p/x"
                                   << "p=**********";
        // The password "p%41" is found literally in "a=p%41". In "b=p%2541" its '%' appears as
        // %25, and that form is masked too.
        QTest::newRow("a percent sign typed or encoded") << "a=p%41 b=p%2541"
                                                         << "p%41"
                                                         << "a=********** b=**********";
        // A character outside the basic plane appears as four percent-encoded UTF-8 bytes and is
        // masked along with the letter before it.
        QTest::newRow("character outside the basic plane")
            << "k=%D0%BA%F0%9F%98%80" << QStringLiteral("к\U0001F600") << "k=**********";

        // A windows-1251 page read as Latin-1.
        QTest::newRow("cp1251 read as Latin-1") << QStringLiteral("pwd=\u00EF\u00E0\u00F0\u00EE\u00EB\u00FC;")
                                                << QStringLiteral("пароль") << "pwd=**********;";

        // Encoded whole: base64 (at any byte offset inside a longer value, masked with that
        // value), hex of its bytes, and JSON escapes.
        QTest::newRow("base64") << "p=0J/QsNGAINC+J9C70Yw=&x" << pw << "p=**********&x";
        // The password sits inside a longer base64 value, so the whole value up to ';' is
        // replaced.
        QTest::newRow("base64 with the login, in the cookie comment")
            << "<!-- Cookies: auth=dXNlcjrQn9Cw0YAg0L4n0LvRjA==; x=1 -->" << pw
            << "<!-- Cookies: auth=**********; x=1 -->";
        // These three rows put one, two and three bytes before the password. Base64 groups bytes
        // in threes, so each offset changes how the password's bytes are encoded, and every offset
        // must be found.
        QTest::newRow("base64, one byte before") << "Authorization: Basic dXRvcHNlY3JldDk="
                                                 << "topsecret9"
                                                 << "Authorization: Basic **********";
        QTest::newRow("base64, two bytes before") << "a=eDp0b3BzZWNyZXQ5;"
                                                  << "topsecret9"
                                                  << "a=**********;";
        QTest::newRow("base64, three bytes before") << "t=YWI6dG9wc2VjcmV0OTt4"
                                                    << "topsecret9"
                                                    << "t=**********";
        // The value uses '-', a character from the URL-safe base64 alphabet.
        QTest::newRow("base64 for addresses") << "s=ejrQutC-Pz5-ftC5&" << QStringLiteral("ко?>~~й") << "s=**********&";
        // A base64 value that does not contain the password stays readable.
        QTest::newRow("base64 of something else stays") << "auth=dTpvdGhlcg=="
                                                        << "topsecret9"
                                                        << "auth=dTpvdGhlcg==";
        // The password can also appear as the hex digits of its UTF-8 bytes or its windows-1251
        // bytes, and the next row shows hex in upper case.
        QTest::newRow("hex of utf-8") << "h=d09fd0b0d18020d0be27d0bbd18c;" << pw << "h=**********;";
        QTest::newRow("hex of cp1251, upper case") << "h=CFE0F020EE27EBFC" << pw << "h=**********";
        QTest::newRow("json escapes") << "{\"p\":\"\\u041f\\u0430\\u0440\\u0020\\u043e\\u0027\\u043B\\u044C\"}" << pw
                                      << "{\"p\":\"**********\"}";
        QTest::newRow("json escapes mixed with plain text")
            << "{\"p\":\"\\u041fар о\\u0027ль\"}" << pw << "{\"p\":\"**********\"}";
        QTest::newRow("json escaped slash") << "{\"p\":\"a\\/b\"}"
                                            << "a/b"
                                            << "{\"p\":\"**********\"}";
        QTest::newRow("json escape outside the basic plane")
            << "{\"k\":\"\\ud83d\\ude00x\"}" << QStringLiteral("\U0001F600x") << "{\"k\":\"**********\"}";

        // A short password masks every occurrence, also inside other values.
        QTest::newRow("inside a longer value") << "https://a.ru/?login=9161234567&x=secret1"
                                               << "secret"
                                               << "https://a.ru/?login=9161234567&x=**********1";
        // Worked example: "9161234512" splits as 916|12|345|12, so both copies of the short
        // password "12" in the login are masked, and so is the p value.
        QTest::newRow("short password: digits of the login too") << "login=9161234512&p=12"
                                                                 << "12"
                                                                 << "login=916**********345**********&p=**********";
    }
    // The second comparison masks the result again. For every row nothing changes, which shows the
    // asterisks leave no form of the password to find.
    void maskPassword()
    {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QFETCH(QString, masked);
        QCOMPARE(MaskPassword(text, password), masked);
        // Nothing of the password is left to mask.
        QCOMPARE(MaskPassword(masked, password), masked);
    }
};

// The generated main uses a non-GUI application object and runs every private slot as a test.
QTEST_GUILESS_MAIN(TstSecretMask)
#include "tst_secretmask.moc"
