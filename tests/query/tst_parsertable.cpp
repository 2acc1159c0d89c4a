// The hand-off's parser table: every page kind that ends in a parser names one, and the
// program either has that parser or the kind is one of those still waiting for theirs.

#include "handoff/PageKinds.h"
#include "query/HandoffTable.h"
#include "util/IniFile.h"

#include <QSet>
#include <QtTest>

using namespace sdm;

class TestParserTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyParsingKindHasItsParser()
    {
        using namespace PageKind;
        IniFile options;
        const TParserTable table = TParserTable::BuiltIn(&options);

        QList<int> missing;
        QSet<QString> named;
        for (int kind = 0; kind <= UserBlocked; ++kind) {
            const TKindParser kp = ParserOfKind(kind);
            // The kinds that parse are the completion kinds, and no other.
            QVERIFY2(kp.name.isEmpty() != IsCompletionKind(kind), qPrintable(QString::number(kind)));
            if (kp.name.isEmpty()) {
                QVERIFY(kp.second.isEmpty());
                continue;
            }
            named << kp.name;
            if (!kp.second.isEmpty())
                named << kp.second;
            if (!table.Has(kp.name) || (!kp.second.isEmpty() && !table.Has(kp.second)))
                missing << kind;
        }
        // Every kind that parses has its parser; as text, so that a failure names the kinds.
        QStringList numbers;
        for (int kind : missing)
            numbers << QString::number(kind);
        QCOMPARE(numbers.join(QLatin1Char(' ')), QString());
        // A parser under a name no kind asks for would never run.
        for (const QString &name : table.Names())
            QVERIFY2(named.contains(name), qPrintable(name));
    }

    // Without the in-memory Options.ini the Skylink St Petersburg parser cannot keep the
    // operator's message: its kind then answers like a kind without a parser.
    void optionsBoundParserNeedsOptions()
    {
        IniFile options;
        const TParserTable full = TParserTable::BuiltIn(&options);
        const TParserTable plain = TParserTable::BuiltIn();
        const QString spb = ParserOfKind(PageKind::SkylinkSpb).name;
        QVERIFY(full.Has(spb));
        QVERIFY(!plain.Has(spb));
        QCOMPARE(plain.Names().size(), full.Names().size() - 1);
    }

    // Kinds that share a parser, read another text than the working html, or need a
    // second parser.
    void kindUses_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("second");
        const int html = int(TParseSource::Html);
        QTest::newRow("6 MTS cabinet") << 6 << "ParseBalans_Mts" << html << QString();
        QTest::newRow("66 MTS shares it") << 66 << "ParseBalans_Mts" << html << QString();
        QTest::newRow("18 saved source") << 18 << "ParseBalans_MegafonLight" << int(TParseSource::SavedSource)
                                         << QString();
        QTest::newRow("35 text") << 35 << "ParseBalance_MegafonXml" << int(TParseSource::Text) << QString();
        QTest::newRow("36 html") << 36 << "ParseBalance_MegafonXml" << html << QString();
        QTest::newRow("44 Ural tray reads Volga's") << 44 << "ParseBalance_MegafonVolga_XML" << html << QString();
        QTest::newRow("82 with the unbilled calls") << 82 << "ParseBalans_BeeNew2" << html << "ParseMinutes_BeeNew2";
    }
    void kindUses()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(int, source);
        QFETCH(QString, second);
        const TKindParser kp = ParserOfKind(kind);
        QCOMPARE(kp.name, name);
        QCOMPARE(int(kp.source), source);
        QCOMPARE(kp.second, second);
    }
};

QTEST_GUILESS_MAIN(TestParserTable)
#include "tst_parsertable.moc"
