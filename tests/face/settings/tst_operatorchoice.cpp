// The operator list without a display: the lines and their order, the line an account's code
// selects, what a chosen line gives, the checks of OK, the placeholder marks, how a line is
// drawn, and how a choice is taken over into an account row.
#include "face/settings/OperatorChoice.h"

#include "util/IniFile.h"

#include <QtTest>

using namespace sdm;

namespace {

// A servers.ini section whose name is a separator line and which has no keys.
const QString kSeparatorSection = QStringLiteral("----------- Демонстрационный сайт -----------");

TIssaUrlInfo entry(const QString &code, const QString &name, TColor color, const QString &description = QString())
{
    TIssaUrlInfo e;
    e.ShortName = code;
    e.LongName = name;
    e.Color = color;
    e.Description = description;
    return e;
}

// Four built-in entries, three plug-ins and a servers.ini text with a comment, the separator
// section, a section with its own code and login address, and a section named like a built-in
// entry.
OperatorSources sources()
{
    OperatorSources s;
    // Colours are given with red in the low byte, which the look test relies on.
    s.builtIn = {entry(QStringLiteral("МтсЛК"), QStringLiteral("МТС: Все регионы (Личный кабинет)"), 0xFF00FF),
                 entry(QStringLiteral("BeeNew"), QStringLiteral("Билайн"), 0x0080FF),
                 entry(QStringLiteral("SKYPE"), QStringLiteral("Skype"), 0x008000,
                       QStringLiteral("Оператор IP-телефонии Skype")),
                 entry(QStringLiteral("LanB"), QStringLiteral("LANBilling"), 0x000000)};
    s.lanBLongName = QStringLiteral("LANBilling");
    // Each plug-in is a shown name, a file and a code; the second one's code differs from a
    // built-in code only in case, and the first and third share a code apart from case.
    s.plugins = {{QStringLiteral("Plug One"), QStringLiteral("one.jssdm"), QStringLiteral("PLG")},
                 {QStringLiteral("Bee by plug-in"), QStringLiteral("bee.jssdm"), QStringLiteral("beenew")},
                 {QStringLiteral("Plug Two"), QStringLiteral("two.dll"), QStringLiteral("plg")}};
    IniFile servers;
    // CR LF line ends and a leading comment line, as a real file may have.
    servers.setText(QStringLiteral("; comment\r\n[%1]\r\n[ТЕСТ: Демо]\r\nShortName=ТЕСТ\r\n"
                                   "LoginURL=http://127.0.0.1:19780/demo/login.html\r\n"
                                   "[Skype]\r\nShortName=SkypeIni\r\n")
                        .arg(kSeparatorSection));
    s.servers = ReadServersSections(servers);
    return s;
}

QStringList texts(const OperatorLines &lines)
{
    QStringList out;
    for (const OperatorLine &l : lines.lines())
        out << l.text;
    return out;
}

} // namespace

class TstOperatorChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesInOrder()
    {
        // Built-in entries come first, then a heading and the plug-ins in the order given, then
        // every servers.ini section by name, including duplicates of earlier texts.
        const OperatorLines lines(sources());
        QCOMPARE(texts(lines),
                 QStringList({QStringLiteral("МТС: Все регионы (Личный кабинет)"), QStringLiteral("Билайн"),
                              QStringLiteral("Skype"), QStringLiteral("LANBilling"), kPluginHeadingLine,
                              QStringLiteral("Plug One"), QStringLiteral("Bee by plug-in"), QStringLiteral("Plug Two"),
                              kSeparatorSection, QStringLiteral("ТЕСТ: Демо"), QStringLiteral("Skype")}));

        // Without plug-ins there is no heading; without servers.ini no sections.
        OperatorSources bare = sources();
        bare.plugins.clear();
        bare.servers.clear();
        // Only the four built-in lines are left.
        QCOMPARE(OperatorLines(bare).lines().size(), size_t(4));
    }

    // Expected values are indexes into the list checked in linesInOrder.
    void lineForCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("line");
        QTest::newRow("built-in") << QStringLiteral("SKYPE") << 2;
        QTest::newRow("built-in, other case") << QStringLiteral("мтслк") << 0;
        QTest::newRow("plug-in replaces built-in") << QStringLiteral("BEENEW") << 6;
        QTest::newRow("later plug-in wins") << QStringLiteral("Plg") << 7;
        // A code given by no built-in entry and no plug-in is looked up among the sections'
        // ShortName values.
        QTest::newRow("servers.ini fallback") << QStringLiteral("тест") << 9;
        // The section named like a built-in entry gives its own code through the first line
        // of that name, which is the built-in one.
        QTest::newRow("section shares a built-in name") << QStringLiteral("skypeini") << 2;
        QTest::newRow("no match") << QStringLiteral("Nothing") << 0;
        QTest::newRow("custom in other case") << QStringLiteral("custom") << 0;
        QTest::newRow("empty code") << QString() << 0;
    }
    void lineForCode()
    {
        QFETCH(QString, code);
        QFETCH(int, line);
        QCOMPARE(OperatorLines(sources()).lineFor(code), line);
    }

    // -1 comes only when there are no lines at all.
    void noLinesAtAll() { QCOMPARE(OperatorLines(OperatorSources()).lineFor(QStringLiteral("X")), -1); }

    // hintFor gives the code, the address to show and whether that address may be edited, from a
    // line's text and the row's own address.
    void hintOfLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rowAddress");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("editable");
        // With no description the long name is shown as the address.
        QTest::newRow("built-in, no description")
            << QStringLiteral("Билайн") << QString() << QStringLiteral("BeeNew") << QStringLiteral("Билайн") << false;
        // A description takes the place of the address, and the row's own address is ignored.
        QTest::newRow("built-in with description")
            << QStringLiteral("Skype") << QStringLiteral("http://x") << QStringLiteral("SKYPE")
            << QStringLiteral("Оператор IP-телефонии Skype") << false;
        // The LanB line is the only editable one; with no row address it shows a prompt.
        QTest::newRow("LanB without address")
            << QStringLiteral("LANBilling") << QString() << kLanBShortName << kLanBAddressPrompt << true;
        QTest::newRow("LanB with address") << QStringLiteral("LANBilling") << QStringLiteral("https://stat.local/")
                                           << kLanBShortName << QStringLiteral("https://stat.local/") << true;
        // Line texts are matched without regard to case.
        QTest::newRow("plug-in") << QStringLiteral("plug one") << QString() << QStringLiteral("PLG")
                                 << kPluginAddressText << false;
        // A servers.ini section shows its LoginURL.
        QTest::newRow("servers.ini section") << QStringLiteral("ТЕСТ: Демо") << QString() << QStringLiteral("ТЕСТ")
                                             << QStringLiteral("http://127.0.0.1:19780/demo/login.html") << false;
        // The heading and separator lines give empty values.
        QTest::newRow("plug-in heading") << kPluginHeadingLine << QString() << QString() << QString() << false;
        QTest::newRow("separator section") << kSeparatorSection << QString() << QString() << QString() << false;
    }
    void hintOfLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, rowAddress);
        const OperatorLineHint h = OperatorLines(sources()).hintFor(text, rowAddress);
        QTEST(h.code, "code");
        QTEST(h.address, "address");
        QTEST(h.editable, "editable");
    }

    // Only the LanB line can be refused, and only while its address lacks http.
    void checkOfChosenLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("closes");
        QTest::newRow("LanB prompt") << QStringLiteral("LANBilling") << kLanBAddressPrompt << false;
        QTest::newRow("LanB empty") << QStringLiteral("LANBilling") << QString() << false;
        QTest::newRow("LanB http") << QStringLiteral("LANBilling") << QStringLiteral("http://10.0.0.1/") << true;
        // The check looks for a lower-case http anywhere in the address, so text around it is
        // accepted and capitals are refused.
        QTest::newRow("LanB https inside") << QStringLiteral("LANBilling") << QStringLiteral("see https://a") << true;
        QTest::newRow("LanB capitals") << QStringLiteral("LANBilling") << QStringLiteral("HTTP://A/") << false;
        QTest::newRow("other entry, no address") << QStringLiteral("Skype") << QString() << true;
        QTest::newRow("separator") << kPluginHeadingLine << QString() << true;
    }
    void checkOfChosenLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(bool, closes);
        const QString warning = OperatorLines(sources()).checkChosen(text, address);
        QCOMPARE(warning, closes ? QString() : kLanBAddressWarning);
    }

    // A custom definition must have a URL; the query string may be empty.
    void customDefinitionNeedsUrl()
    {
        TCustomOperator d;
        d.QueryString = QStringLiteral("u=[login]");
        QCOMPARE(CheckCustomDefinition(d), QStringLiteral("Заполните URL адрес"));
        d.URL = QStringLiteral("http://op/");
        d.QueryString.clear();
        QCOMPARE(CheckCustomDefinition(d), QString());
    }

    // Each mark is a start and a length. Only the first [login] and the first [password] are
    // found, matched without regard to case, and the login mark is always listed first.
    void placeholderMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("marks"); // start, length pairs
        // "[Login]" starts at 2 with length 7, and "[PASSWORD]" starts at 12 with length 10.
        QTest::newRow("both, other case") << QStringLiteral("u=[Login]&p=[PASSWORD]") << QList<int>({2, 7, 12, 10});
        QTest::newRow("only the first of each")
            << QStringLiteral("[login][login][password]") << QList<int>({0, 7, 14, 10});
        // "[password]" covers 0 to 9, "=" is at 10 and "[login]" starts at 11; the login mark
        // still comes first.
        QTest::newRow("password before login") << QStringLiteral("[password]=[login]") << QList<int>({11, 7, 0, 10});
        QTest::newRow("none") << QStringLiteral("[log in] [pass]") << QList<int>();
        QTest::newRow("empty") << QString() << QList<int>();
    }
    void placeholderMarks()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, marks);
        QList<int> got;
        for (const TextMark &m : PlaceholderMarks(text))
            got << m.start << m.length;
        QCOMPARE(got, marks);
    }

    void lookOfLines()
    {
        const OperatorLines lines(sources());
        // Index 0 is the first built-in entry, 4 the plug-in heading, 5 the first plug-in, 8 the
        // separator section and 9 the section with a login address.
        const auto look = [&](int i, bool selected) { return LookOf(lines.lines()[i], lines.sources(), selected); };

        const OperatorLineLook mts = look(0, false);
        QCOMPARE(mts.text, QColor(0xFF, 0x00, 0xFF));
        QVERIFY(mts.bold);
        // A left offset of 25 leaves room for a picture; section lines start at 5 and have none.
        QCOMPARE(mts.textLeft, 25);
        // 0x0080FF read with red in the low byte gives red 0xFF, green 0x80 and blue 0x00.
        QCOMPARE(look(1, false).text, QColor(0xFF, 0x80, 0x00)); // stored blue-green-red

        const OperatorLineLook plugin = look(5, false);
        QCOMPARE(plugin.text, QColor(Qt::blue));
        QVERIFY(!plugin.bold);
        QVERIFY(plugin.picture);
        QCOMPARE(plugin.textLeft, 25);

        const OperatorLineLook section = look(9, false);
        QCOMPARE(section.text, QColor(Qt::black));
        QCOMPARE(section.textLeft, 5);
        QVERIFY(!section.picture);

        // Selected lines other than separators take yellow text.
        for (int i : {0, 5, 9})
            QCOMPARE(look(i, true).text, QColor(Qt::yellow));

        // Separators stay purple on light yellow, selected or not.
        for (int i : {4, 8}) {
            for (bool selected : {false, true}) {
                const OperatorLineLook sep = look(i, selected);
                QCOMPARE(sep.text, QColor(0x80, 0x00, 0x80));
                QCOMPARE(sep.background, QColor(0xFF, 0xFF, 0xEA));
                QVERIFY(sep.bold);
            }
        }
        // Lines that are not separators carry an invalid background colour.
        QVERIFY(!mts.background.isValid());
    }

    void applyToRow()
    {
        // The row starts as custom, with an old definition and an extra address.
        TPhoneSetting row;
        row.Region = kCustomShortName;
        row.Custom.URL = QStringLiteral("http://old/");
        row.ExSetup.AddUrl = QStringLiteral("http://stat/");

        TCustomOperator edited;
        edited.URL = QStringLiteral("http://new/");
        edited.UseGet = true;
        edited.Minutes.Enabled = true;

        // The choice is a code, the edited definition and the address text; with the custom code
        // the edited definition is kept and AddUrl is cleared.
        ApplyOperatorChoice({kCustomShortName, edited, kCustomAddressText}, row);
        QCOMPARE(row.Region, kCustomShortName);
        QCOMPARE(row.Custom, edited);
        QCOMPARE(row.ExSetup.AddUrl, QString());

        // Choosing LanB drops the definition and stores the address as AddUrl.
        ApplyOperatorChoice({kLanBShortName, edited, QStringLiteral("http://10.1.1.1/")}, row);
        QCOMPARE(row.Custom, TCustomOperator());
        QCOMPARE(row.ExSetup.AddUrl, QStringLiteral("http://10.1.1.1/"));

        // Only exactly "Custom" keeps a definition.
        ApplyOperatorChoice({QStringLiteral("custom"), edited, QString()}, row);
        // Any other code, even one that differs from the custom code only in case, clears the
        // definition and is stored as given.
        QCOMPARE(row.Custom, TCustomOperator());
        QCOMPARE(row.Region, QStringLiteral("custom"));
    }
};

// No widgets are made here, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TstOperatorChoice)
#include "tst_operatorchoice.moc"
