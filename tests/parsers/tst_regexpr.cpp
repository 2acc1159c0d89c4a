// The regular-expression dialect of the page parsers on QRegularExpression.
#include "parsers/RegExpr.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;

// Qt Test case class: each private slot is one test, and a slot ending in _data supplies rows to
// the slot of the same name, which then runs once per row.
class TstRegExpr : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives an expression, an input, whether exec should match, and the expected group 1
    // text, empty when there is no match; the rows pin line-break, anchor, case-folding and
    // character-class behaviour of the dialect.
    void dialect_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("group1");

        QTest::newRow("dot matches line breaks by default") << "a(.)b"
                                                            << "a\nb" << true << "\n";
        QTest::newRow("case-sensitive by default") << "Баланс"
                                                   << "баланс" << false << "";
        QTest::newRow("(?i) folds Cyrillic") << "(?i)(БАЛАНС)"
                                             << "ваш баланс" << true << "баланс";
        QTest::newRow("(?i) folds Ё") << "(?i)(ёлка)"
                                      << "ЁЛКА" << true << "ЁЛКА";
        // With (?-s) the dot excludes CR as well as LF, so "12,5\r\nруб" yields "12,5" rather than
        // "12,5\r".
        QTest::newRow("(?-s) stops before CR of CR LF") << "(?-s)Баланс: (.*)"
                                                        << "Баланс: 12,5\r\nруб" << true << "12,5";
        QTest::newRow("(?-s) stops before a lone CR") << "(?-s)x(.*)"
                                                      << "x1\r2" << true << "1";
        QTest::newRow("(?i-s) both") << "(?i-s)A(.*)"
                                     << "a1\n2" << true << "1";
        QTest::newRow("(?s) as written") << "(?s)x(.*)y"
                                         << "x1\r\n2y" << true << "1\r\n2";
        QTest::newRow("lazy") << "<b>(.*?)</b>"
                              << "<b>1</b><b>2</b>" << true << "1";
        QTest::newRow("greedy") << "<b>(.*)</b>"
                                << "<b>1</b><b>2</b>" << true << "1</b><b>2";
        QTest::newRow("counted group repetition") << "(?:.*?\\n){2}(\\d+)"
                                                  << "a\nb\n42" << true << "42";
        // A repeated capture group keeps only its last iteration: over "a\nb\nc" the second lazy
        // pass captures "b\n".
        QTest::newRow("last iteration of a counted group") << "(.*?\\n){2}"
                                                           << "a\nb\nc" << true << "b\n";
        QTest::newRow("| inside a class is a character") << "([\\d|\\.]+)"
                                                         << "x1|2.5y" << true << "1|2.5";
        QTest::newRow("alternation") << "(мин|сек)"
                                     << "10 сек" << true << "сек";
        QTest::newRow("\\D and \\s") << "(\\D+)\\s\\d"
                                     << "ab 1" << true << "ab";
        QTest::newRow("Cyrillic range") << "([а-я]+)"
                                        << "ABC где" << true << "где";
        // Outside multi-line mode $ means end of input, so a trailing newline after "c" defeats
        // the match instead of being skipped.
        QTest::newRow("$ is the end of input only") << "(c)$"
                                                    << "abc\n"
                                                    << false << "";
        QTest::newRow("$ at the very end") << "(c)$"
                                           << "abc" << true << "c";
        QTest::newRow("escaped $ is a character") << "(\\$\\d)"
                                                  << "x$5" << true << "$5";
        QTest::newRow("$ in a class is a character") << "([$]\\d)"
                                                     << "x$5" << true << "$5";
        QTest::newRow("] first in a class") << "([]x]+)"
                                            << "a]x]b" << true << "]x]";
        QTest::newRow("^ is the start of input only") << "^(b)"
                                                      << "a\nb" << false << "";
        QTest::newRow("(?m) inline keeps line ends") << "(?m)(b)$"
                                                     << "b\nc" << true << "b";
    }
    // The match result is checked before group 1, so after a failed exec match(1) must read as an
    // empty string.
    void dialect()
    {
        QFETCH(QString, expression);
        QFETCH(QString, input);
        QFETCH(bool, matches);
        QFETCH(QString, group1);
        RegExpr re(expression);
        QCOMPARE(re.exec(input), matches);
        QCOMPARE(re.match(1), group1);
    }

    // Multi-line mode switched on after construction applies to the next exec: ^ and $ then anchor
    // at each line, with CR LF counting as one break, so "ab" and "cd" come in turn and a third
    // search fails.
    void multiLineModifierSwitches()
    {
        RegExpr re(QStringLiteral("^(\\w+)$"));
        QVERIFY(!re.exec(QStringLiteral("ab\r\ncd")));
        re.setModifierM(true);
        QVERIFY(re.exec(QStringLiteral("ab\r\ncd")));
        QCOMPARE(re.match(1), QStringLiteral("ab"));
        QVERIFY(re.execNext());
        QCOMPARE(re.match(1), QStringLiteral("cd"));
        QVERIFY(!re.execNext());
    }

    // Positions are offsets in UTF-16 units from the start of the input: "1" at 3, the empty group
    // at 13 inside the "<V></V>" that starts at 10, and "33" at 20 after that pair ends at 17.
    void execNextWalksEveryMatchWithPositions()
    {
        RegExpr re(QStringLiteral("<V>(\\d*)</V>"));
        const QString input = QStringLiteral("<V>1</V>..<V></V><V>33</V>");
        QStringList found;
        QList<int> positions;
        for (bool ok = re.exec(input); ok; ok = re.execNext()) {
            found << re.match(1);
            positions << re.matchPos(1);
        }
        QCOMPARE(found, QStringList({"1", "", "33"}));
        QCOMPARE(positions, QList<int>({3, 13, 20}));
        // The count stays 1, the single capture group of the pattern, after the walk ends.
        QCOMPARE(re.subExprMatchCount(), 1);
        QCOMPARE(re.match(0), QString()); // no current match after the last
    }

    // An empty match must move execNext forward rather than find the same spot again; the guard of
    // 10 ends the loop if it does not, so the comparison fails instead of the test hanging.
    void emptyMatchesAdvance()
    {
        RegExpr re(QStringLiteral("x*"));
        int count = 0;
        for (bool ok = re.exec(QStringLiteral("ab")); ok && count < 10; ok = re.execNext())
            ++count;
        QCOMPARE(count, 3); // before a, before b, at the end
    }

    // A group outside the matched alternative reads as empty text, position -1 and length 0, and a
    // group number beyond the pattern's groups, such as 7, also reads as empty.
    void groupThatDidNotTakePart()
    {
        RegExpr re(QStringLiteral("(a)|(b)"));
        QVERIFY(re.exec(QStringLiteral("b")));
        QCOMPARE(re.match(1), QString());
        QCOMPARE(re.matchPos(1), -1);
        QCOMPARE(re.matchLen(1), 0);
        QCOMPARE(re.match(2), QStringLiteral("b"));
        QCOMPARE(re.match(7), QString());
    }

    // A pattern that fails to compile makes the constructor throw SdmError, and the message quotes
    // the pattern text.
    void badExpressionRaises()
    {
        try {
            RegExpr re(QStringLiteral("(unclosed"));
            QFAIL("no exception");
        } catch (const SdmError &e) {
            QVERIFY(e.message().contains(QStringLiteral("(unclosed")));
        }
    }

    // The adaptations: line-break convention in front, "$" as end of input.
    void translation_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("pattern");
        // Every translation starts with (*ANYCRLF); in single-line mode a bare $ becomes \z, while
        // $ inside brackets, an escaped \$, multi-line mode and a pattern carrying inline (?im)
        // all leave $ unchanged.
        QTest::newRow("plain") << "<B>(.*?)</B>" << false << "(*ANYCRLF)<B>(.*?)</B>";
        QTest::newRow("dollar") << "a$" << false << "(*ANYCRLF)a\\z";
        QTest::newRow("dollar multi-line") << "a$" << true << "(*ANYCRLF)a$";
        QTest::newRow("dollar in class and escaped") << "[$^]\\$[^$]" << false << "(*ANYCRLF)[$^]\\$[^$]";
        QTest::newRow("inline m") << "(?im)a$" << false << "(*ANYCRLF)(?im)a$";
    }
    void translation()
    {
        QFETCH(QString, expression);
        QFETCH(bool, multiLine);
        QFETCH(QString, pattern);
        QCOMPARE(RegExpr::translate(expression, multiLine), pattern);
    }

    void backtrackingOnMegabytesGivesUp()
    {
        // Nested quantifiers over a long run that finally fails: exponential in a plain
        // backtracking engine. It has to come back (as no match).
        const QString input = QString(200000, QLatin1Char('a')) + QLatin1Char('!');
        // The nested quantifier over 200000 a's must make exec return false instead of hanging or
        // throwing.
        RegExpr re(QStringLiteral("(a+)+b"));
        QVERIFY(!re.exec(input));
        // No record in the input has </D>, so each lazy .*? keeps extending across the whole
        // megabyte before the match finally fails.
        RegExpr lazy(QStringLiteral("<D>.*?\\d+ мин.*?<V>(\\d+)</V>.*?</D>"));
        QString many;
        while (many.size() < 1000000)
            many += QStringLiteral("<D>5 мин<V>7</V>");
        QVERIFY(!lazy.exec(many));
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TstRegExpr)
#include "tst_regexpr.moc"
