// Every answer case of tests/data/parsers with its balance written again in each form a page
// may show a sum in: thousands parted by a blank, a no-break or a thin space, a minus sign,
// a plus, a decimal point. tests/data/parsers/balances.txt says where each case writes its
// balance and which forms its page can carry; a new parser's fixture folder must be listed
// there, so its balance is tried in every form too.
#include "ParserCases.h"
#include "parsers/Parsers.h"
#include "util/IniFile.h"

#include <QRegularExpression>
#include <QtTest>
#include <cmath>

using namespace sdm;
using namespace parsercases;

namespace {

// What the engine hands a parser besides the pages.
struct CaseInput
{
    // All pages of the case, after the manifest's pages= limit.
    QStringList pages;
    // Taken from the url= option; only the parsers that take a URL get it.
    QString url;
    // Taken from alias=; only ParseBalance_LanB gets it.
    QString alias;
};

using Run = std::function<void(const CaseInput &, TIssa &)>;

// Parsers that take one text get the pages joined with CR LF.
QString onePage(const CaseInput &in) { return in.pages.join(QStringLiteral("\r\n")); }

// Each adapter turns an entry point, given as a template argument, into a Run; so every adapter
// instance is a lambda without captures.
template <void (*Parse)(const QString &, TIssa &)>
Run page()
{
    return [](const CaseInput &in, TIssa &r) { Parse(onePage(in), r); };
}

template <void (*Parse)(const QStringList &, TIssa &)>
Run pages()
{
    return [](const CaseInput &in, TIssa &r) { Parse(in.pages, r); };
}

// The page the parser reads is the last one kept.
template <void (*Parse)(const QString &, const QStringList &, TIssa &)>
Run lastOfPages()
{
    // The parser gets the last page as its text and the whole list beside it.
    return [](const CaseInput &in, TIssa &r) { Parse(in.pages.last(), in.pages, r); };
}

// Made on the first call and kept for the whole run; ParseBalance_IFon_2 receives it as its third
// argument.
const QString &quietWorkDir()
{
    static sdmtest::TempWorkDir dir;
    static const QString path = dir.path();
    return path;
}

// The key is the entry point's name as text, which is what the parser column of balances.txt must
// hold.
#define SDM_PARSER(adapter, parse)                                                                                     \
    {                                                                                                                  \
        QStringLiteral(#parse), adapter<parse>()                                                                       \
    }

// Every parser with a fixture folder, by its entry point.
const QMap<QString, Run> &parsers()
{
    // Built once, on first use. Entry points whose arguments fit no adapter get their own lambda,
    // passing a URL, an alias, a work folder, a fixed time or an empty IniFile.
    static const QMap<QString, Run> all = {
        SDM_PARSER(page, ParseBalance_AltPh),
        SDM_PARSER(page, ParseBalans_Bee),
        SDM_PARSER(pages, ParseBalance_BeeCorp),
        SDM_PARSER(lastOfPages, ParseBalans_BeeNew1),
        SDM_PARSER(lastOfPages, ParseBalans_BeeNew2),
        {"ParseBalans_BeeNew3", [](const CaseInput &in, TIssa &r) { ParseBalans_BeeNew3(in.pages, in.url, r); }},
        {"ParseBalance_BeeNewLK_1", [](const CaseInput &in, TIssa &r) { ParseBalance_BeeNewLK_1(in.pages, r); }},
        SDM_PARSER(page, ParseBalance_EmkahXml),
        SDM_PARSER(page, ParseBalance_IFon),
        {"ParseBalance_IFon_2",
         [](const CaseInput &in, TIssa &r) { ParseBalance_IFon_2(onePage(in), r, quietWorkDir()); }},
        SDM_PARSER(page, ParseBalance_IssaPlugin),
        SDM_PARSER(pages, ParseBalance_Kyivstar),
        {"ParseBalance_LanB", [](const CaseInput &in, TIssa &r) { ParseBalance_LanB(in.pages, in.alias, r); }},
        SDM_PARSER(pages, ParseBalance_MGTS),
        SDM_PARSER(page, ParseBalance_MegafonCentr),
        SDM_PARSER(page, ParseBalance_MegafonCentrSSever),
        SDM_PARSER(page, ParseBalance_MegafonCentrYug),
        SDM_PARSER(page, ParseBalance_MegafonCentr_XML),
        SDM_PARSER(page, ParseBalance_MegafonDV),
        SDM_PARSER(page, ParseBalance_MegafonDV_XML),
        SDM_PARSER(page, ParseBalance_MegafonKV),
        {"ParseBalans_MegafonLight",
         [](const CaseInput &in, TIssa &r) {
             // A fixed time, so every run gives the parser the same clock value.
             ParseBalans_MegafonLight(onePage(in), r, QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
         }},
        SDM_PARSER(pages, ParseBalance_MegafonNewLK),
        SDM_PARSER(page, ParseBalance_MegafonPV),
        SDM_PARSER(page, ParseBalance_MegafonSZ),
        SDM_PARSER(page, ParseBalance_MegafonSib),
        SDM_PARSER(page, ParseBalance_MegafonSib_XML),
        SDM_PARSER(page, ParseBalance_MegafonUral),
        SDM_PARSER(page, ParseBalance_MegafonVolga),
        SDM_PARSER(page, ParseBalance_MegafonVolga_XML),
        SDM_PARSER(page, ParseBalance_MegafonXml),
        SDM_PARSER(page, ParseBalance_MegafonXml2),
        SDM_PARSER(pages, ParseBalance_Motiv),
        {"ParseBalans_Mts", [](const CaseInput &in, TIssa &r) { ParseBalans_Mts(in.pages, in.url, r); }},
        SDM_PARSER(page, ParseBalance_MtsAlania),
        SDM_PARSER(pages, ParseBalance_SKYPE),
        SDM_PARSER(page, ParseBalance_ShupkarXml),
        SDM_PARSER(page, ParseBalance_SkyE),
        SDM_PARSER(page, ParseBalance_SkyKr),
        SDM_PARSER(page, ParseBalance_SkylinkXml),
        SDM_PARSER(pages, ParseBalance_SkyM),
        SDM_PARSER(pages, ParseBalance_SkyP2),
        SDM_PARSER(pages, ParseBalance_SkyP3),
        {"ParseBalance_SkylinkSpb",
         [](const CaseInput &in, TIssa &r) {
             // An empty IniFile and an empty last argument.
             IniFile options;
             ParseBalance_SkylinkSpb(onePage(in), r, options, {});
         }},
        SDM_PARSER(page, ParseBalance_SonetXml),
        SDM_PARSER(page, ParseBalance_TMobile),
        SDM_PARSER(page, ParseBalans_Tatarstan),
        SDM_PARSER(pages, ParseBalance_Tele2),
        SDM_PARSER(pages, ParseBalance_UTEL),
        SDM_PARSER(pages, ParseBalance_Velcom),
        SDM_PARSER(page, ParseBalance_YarGSM),
    };
    return all;
}

#undef SDM_PARSER

// One way of writing a sum, and the sets of pages that can carry it.
struct Form
{
    // The form's name, as balances.txt writes it after a minus to leave the form out.
    const char *name;
    // The text put in place of the balance.
    QString text;
    // What the parser must read from text, before a debt case negates it.
    double value;
    bool onPage;   // a page written for people
    bool inXml;    // tagged values
    bool asNumber; // a JSON number
};

const QVector<Form> &forms()
{
    // Which set lists a form: page holds all fifteen, xml all but nbsp-entity, number only plain
    // and plain-negative. All forms but gap-point, plain and plain-negative use a comma as the
    // decimal sign.
    static const QVector<Form> all = {
        {"gap", QStringLiteral("1 234,56"), 1234.56, true, true, false},
        {"gap-negative", QStringLiteral("-1 234,56"), -1234.56, true, true, false},
        {"minus-sign", QStringLiteral("\u2212234,56"), -234.56, true, true, false},
        {"gap-minus-sign", QStringLiteral("\u22121 234,56"), -1234.56, true, true, false},
        {"hyphen", QStringLiteral("-234,56"), -234.56, true, true, false},
        {"nbsp", QStringLiteral("1\u00A0234,56"), 1234.56, true, true, false},
        {"nbsp-negative", QStringLiteral("-1\u00A0234,56"), -1234.56, true, true, false},
        {"nbsp-entity", QStringLiteral("1&nbsp;234,56"), 1234.56, true, false, false},
        {"thin-space", QStringLiteral("1\u2009234,56"), 1234.56, true, true, false},
        {"narrow-nbsp", QStringLiteral("1\u202F234,56"), 1234.56, true, true, false},
        {"plus", QStringLiteral("+12,50"), 12.5, true, true, false},
        {"gap-point", QStringLiteral("1 234.56"), 1234.56, true, true, false},
        {"millions", QStringLiteral("12 345 678,90"), 12345678.9, true, true, false},
        {"plain", QStringLiteral("1234.56"), 1234.56, true, true, true},
        {"plain-negative", QStringLiteral("-1234.56"), -1234.56, true, true, true},
    };
    return all;
}

struct Case
{
    // Manifest line, counted from 1, used in error messages.
    int line = 0;
    // A file or folder under tests/data/parsers; its first path part is the fixture folder.
    QString answer;
    QString parser;
    // The text around the balance, with the balance between braces and \n standing for a line
    // break.
    QString written;
    // Names of the forms left after formsOf.
    QStringList forms;
    QString url;
    QString alias;
    int pageCount = 0; // 0: every page
    // Set by the utf8 option: each form is turned into what a UTF-8 page looks like once read as
    // cp1251.
    bool utf8 = false;
    // Set by debt: the balance the parser gives is the written number negated.
    bool debt = false;
};

QString manifestPath() { return sdmtest::dataPath(QStringLiteral("parsers/balances.txt")); }

// The first word names a set (page, xml or number). Each later word must be a minus followed by
// the name of a form still in the list, and takes that form out. Example: "xml -plus" gives 13
// forms, while "xml -plus -plus" is an error because plus is already gone at the second word. Only
// the last problem stays in *error.
QStringList formsOf(const QString &spec, QString *error)
{
    const QStringList words = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList out;
    for (const Form &f : forms()) {
        // An empty spec leaves words empty, so no form matches and the error names an empty set.
        const QString set = words.value(0);
        if ((set == QLatin1String("page") && f.onPage) || (set == QLatin1String("xml") && f.inXml)
            || (set == QLatin1String("number") && f.asNumber))
            out << QString::fromLatin1(f.name);
    }
    if (out.isEmpty())
        *error = QStringLiteral("unknown set of forms \"%1\"").arg(words.value(0));
    for (const QString &w : words.mid(1)) {
        if (!w.startsWith(QLatin1Char('-')) || !out.contains(w.mid(1)))
            *error = QStringLiteral("\"%1\" leaves out no form of the set").arg(w);
        out.removeAll(w.mid(1));
    }
    return out;
}

// The manifest's cases; a line it cannot read fails the test that reads it.
QVector<Case> manifest(QString *error)
{
    // The columns are answer, parser, written text, forms, and an optional fifth column of
    // blank-separated options: url=, alias=, pages=N, utf8 and debt. Blank lines and lines
    // starting with # are skipped.
    QVector<Case> out;
    const QStringList lines = QString::fromUtf8(sdmtest::readBytes(manifestPath())).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cols = lines.at(i).split(QLatin1Char('\t'));
        QString problem;
        Case c;
        c.line = i + 1;
        if (cols.size() < 4 || cols.size() > 5) {
            problem = QStringLiteral("expected 4 or 5 tab-separated columns");
        } else {
            c.answer = cols.at(0);
            c.parser = cols.at(1);
            c.written = cols.at(2);
            c.forms = formsOf(cols.at(3), &problem);
            for (const QString &o : cols.value(4).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (o.startsWith(QLatin1String("url=")))
                    c.url = o.mid(4);
                else if (o.startsWith(QLatin1String("alias=")))
                    c.alias = o.mid(6);
                else if (o.startsWith(QLatin1String("pages=")))
                    c.pageCount = o.mid(6).toInt();
                else if (o == QLatin1String("utf8"))
                    c.utf8 = true;
                else if (o == QLatin1String("debt"))
                    c.debt = true;
                else
                    problem = QStringLiteral("unknown option \"%1\"").arg(o);
            }
            // A parser missing from parsers() is a manifest error, so parsedBalance finds every
            // parser the returned cases name.
            if (!parsers().contains(c.parser))
                problem = QStringLiteral("no parser \"%1\" in this test's table").arg(c.parser);
        }
        if (!problem.isEmpty()) {
            *error = QStringLiteral("balances.txt line %1: %2").arg(c.line).arg(problem);
            // One bad line empties the whole result, so the data-driven tests get no rows and only
            // manifestCoversEveryFolder reports why.
            return {};
        }
        out << c;
    }
    return out;
}

// The written text as an expression that finds it: the braces capture the balance, "\n" is a
// line break of either kind.
QRegularExpression locator(const QString &written)
{
    // Only the first { and the first } after it count. Example: "Баланс: {12,50}\n" finds Баланс:
    // 12,50 followed by LF or CR LF and captures 12,50; every other character is matched
    // literally.
    const qsizetype open = written.indexOf(QLatin1Char('{'));
    const qsizetype close = written.indexOf(QLatin1Char('}'), open);
    auto literal = [](const QString &text) {
        QStringList parts = text.split(QStringLiteral("\\n"));
        for (QString &p : parts)
            p = QRegularExpression::escape(p);
        return parts.join(QStringLiteral("\\r?\\n"));
    };
    // Without braces the expression (?!) never matches, so the case fails as not found.
    if (open < 0 || close < 0)
        return QRegularExpression(QStringLiteral("(?!)"));
    return QRegularExpression(literal(written.left(open)) + QLatin1Char('(')
                              + literal(written.mid(open + 1, close - open - 1)) + QLatin1Char(')')
                              + literal(written.mid(close + 1)));
}

QStringList casePages(const Case &c)
{
    // pages=N keeps the first N pages; 0 or no option keeps them all.
    QStringList all = parsercases::pages(c.answer);
    return c.pageCount > 0 ? all.mid(0, c.pageCount) : all;
}

// The case's pages with its balance written as `text`. Empty when the written text is not
// found exactly once.
QStringList rewritten(const Case &c, const QString &text, QString *error)
{
    QStringList all = casePages(c);
    const QRegularExpression re = locator(c.written);
    // Matches are counted over every page; the balance must be written exactly once in the whole
    // case.
    int found = 0;
    for (QString &p : all) {
        QRegularExpressionMatchIterator it = re.globalMatch(p);
        QVector<QRegularExpressionMatch> matches;
        while (it.hasNext())
            matches << it.next();
        found += int(matches.size());
        // Replacing from the last match backwards keeps the offsets of earlier matches valid when
        // the new text differs in length.
        for (auto m = matches.crbegin(); m != matches.crend(); ++m)
            p.replace(m->capturedStart(1), m->capturedLength(1), text);
    }
    if (found != 1) {
        *error = QStringLiteral("\"%1\" occurs %2 times in %3").arg(c.written).arg(found).arg(c.answer);
        return {};
    }
    return all;
}

// The manifest's cases; none when it cannot be read (manifestCoversEveryFolder says why).
QVector<Case> cases()
{
    // The error is dropped here, and an unreadable manifest gives no cases.
    QString error;
    return manifest(&error);
}

double parsedBalance(const Case &c, const QStringList &pages)
{
    // Each parse starts from usedRecord(), the record left from an earlier query, and only its
    // Balance is read back.
    CaseInput in{pages, c.url, c.alias};
    TIssa issa = usedRecord();
    parsers().value(c.parser)(in, issa);
    return issa.Balance.toDouble();
}

// How a form is written into the case: a page delivered in UTF-8 reaches the parser as its
// bytes read as cp1251.
QString asWritten(const Case &c, const QString &text) { return c.utf8 ? fromCp1251(text.toUtf8()) : text; }

} // namespace

// Three checks on balances.txt: it names every fixture folder, each case's written balance is what
// its parser reads, and each listed form written in that place is read exactly.
class TstBalanceForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The manifest lists a case of every fixture folder.
    void manifestCoversEveryFolder()
    {
        QString error;
        const QVector<Case> all = manifest(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList listed;
        // Only the first path part counts, so a case naming a file inside a folder covers that
        // folder.
        for (const Case &c : all)
            listed << c.answer.section(QLatin1Char('/'), 0, 0);
        // Only folders are required; a single-file case at the top of parsers is not checked here.
        const QStringList folders
            = QDir(sdmtest::dataPath(QStringLiteral("parsers"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &folder : folders)
            QVERIFY2(listed.contains(folder), qPrintable(QStringLiteral("no case of %1 in balances.txt").arg(folder)));
    }

    // Each case as it is written gives the balance the manifest points at: the place is the
    // one the parser reads.
    void writtenBalance_data()
    {
        QTest::addColumn<int>("index");
        // Rows carry an index into cases(); the test reads the manifest again and finds the same
        // case at that index.
        const QVector<Case> all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all.at(i).answer)) << i;
    }
    void writtenBalance()
    {
        QFETCH(int, index);
        const Case c = cases().at(index);
        // The pages are joined with LF only to find the text, and locator accepts either kind of
        // line break.
        const QRegularExpressionMatch m = locator(c.written).match(casePages(c).join(QLatin1Char('\n')));
        QVERIFY2(m.hasMatch(), qPrintable(c.written));
        QString number = m.captured(1);
        // Blanks and &nbsp; are removed and the decimal comma becomes a point, so "1 234,56" gives
        // 1234.56; a debt case then negates it.
        number.remove(QStringLiteral("&nbsp;")).remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
        const double written = (c.debt ? -1 : 1) * number.toDouble();
        // The unchanged fixture pages are parsed, not a rewritten copy.
        const double read = parsedBalance(c, casePages(c));
        // Parsers that round to whole cents read 12.345 as 12.34.
        QVERIFY2(std::fabs(read - written) < 0.006, qPrintable(QStringLiteral("%1 read as %2").arg(written).arg(read)));
    }

    void eachForm_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("form");
        const QVector<Case> all = cases();
        for (int i = 0; i < all.size(); ++i) {
            // One row for each form the case lists, named by the answer and the form.
            for (int f = 0; f < forms().size(); ++f) {
                const QString name = QString::fromLatin1(forms().at(f).name);
                if (all.at(i).forms.contains(name))
                    QTest::newRow(qPrintable(all.at(i).answer + QLatin1Char(' ') + name)) << i << f;
            }
        }
    }
    void eachForm()
    {
        QFETCH(int, index);
        QFETCH(int, form);
        QString error;
        const Case c = cases().at(index);
        const Form &f = forms().at(form);
        // A UTF-8 case gets the form's bytes as cp1251 text, the way pages() reads its pages.
        const QStringList pages = rewritten(c, asWritten(c, f.text), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A debt case expects the form's value negated, so "-234,56" there must read as 234.56.
        const double expected = c.debt ? -f.value : f.value;
        // An exact comparison, unlike the 0.006 tolerance of writtenBalance.
        QCOMPARE(parsedBalance(c, pages), expected);
    }
};

QTEST_GUILESS_MAIN(TstBalanceForms)
#include "tst_balanceforms.moc"
