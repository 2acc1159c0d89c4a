// The operator dialog driven offscreen by object name: choosing a plug-in (drawn with its own
// icon), LanB with and without an address, the user's own operator, the placeholder marks,
// the trial button, Escape and the saved place.
#include "face/settings/OperatorChoiceDialog.h"

#include "app/AppContext.h"
#include "face/WindowOpeners.h"
#include "query/JsPluginFile.h"
#include "support/TestSupport.h"
#include "util/SdmError.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>
#include <memory>

using namespace sdm;

namespace {

// Full names of the two fixture plug-ins. Tests find their list lines by these exact texts, so
// they must stay equal to the names written into the plug-in file and the plugins vector.
const QString kIconPlugin = QStringLiteral("Оператор с картинкой");
const QString kPlainPlugin = QStringLiteral("Оператор без картинки");

// Builds a 16x16 image filled with red and returns it encoded as BMP bytes. It serves as the
// plug-in's icon, so the icon check can spot it by one red pixel in the list.
QByteArray redBmp()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

// Each test builds its own Fixture, so the temporary work directory, context, openers and plug-in
// list never carry over from one test to the next.
struct Fixture
{
    sdmtest::TempWorkDir dir;
    AppContext ctx;
    WindowOpeners openers;
    std::vector<TPluginOperator> plugins;

    Fixture()
    {
        // The trailing slash matters because plug-in file names such as "pic.jssdm" in the plugins
        // vector are relative to this directory.
        ctx.workDir = dir.path() + QLatin1Char('/');
        ctx.catalogue.unical_ChangeStaticOperators();
        // Gives one section header line and one server with short name ДЕМО and a login address;
        // separatorGivesEmptyCode checks both lines.
        ctx.catalogue.setServersIniText(QStringLiteral("[---- Раздел ----]\r\n[Демо]\r\nShortName=ДЕМО\r\n"
                                                       "LoginURL=http://127.0.0.1/demo\r\n"));
        // Only the icon plug-in gets a file on disk, written before any dialog is built; the
        // second entry names a library path that no test creates.
        TJsPluginFile file;
        file.FullName = kIconPlugin;
        file.ShortName = QStringLiteral("PicOp");
        file.Icon = redBmp();
        file.Body = QStringList{QStringLiteral("function f() {}")};
        file.SaveToFile(dir.file(QStringLiteral("pic.jssdm")));
        // Each entry is full name, file name, short name; the tests compare the short-name label
        // against the third field.
        plugins = {{kIconPlugin, QStringLiteral("pic.jssdm"), QStringLiteral("PicOp")},
                   {kPlainPlugin, QStringLiteral("lib/plain.dll"), QStringLiteral("PlainOp")}};
    }

    // The catalogue's edition with LanB added, as a branded edition offers it.
    OperatorSources sources() const
    {
        OperatorSources s = SourcesOf(ctx.catalogue, plugins);
        // Dereferenced without a check, so the catalogue must know LanB for every fixture.
        s.builtIn.push_back(*ctx.catalogue.staticOperator(kLanBShortName));
        return s;
    }

    // Prepare runs before show, so the dialog is already filled from the row when it appears; the
    // caller owns the returned dialog.
    std::unique_ptr<TfrmIssaUrlChoose> open(const TPhoneSetting &row)
    {
        auto d = std::make_unique<TfrmIssaUrlChoose>(ctx, sources(), openers);
        d->Prepare(row);
        d->show();
        return d;
    }
};

// Number and password are fixed so that trialGetsTheEditedDefinition can check they reach the
// trial hook; the address fills the LanB field.
TPhoneSetting rowOf(const QString &region, const QString &address = QString())
{
    TPhoneSetting row;
    row.Number = QStringLiteral("9001234567");
    row.Password = QStringLiteral("secret");
    row.Region = region;
    row.ExSetup.AddUrl = address;
    return row;
}

// A missing child aborts the whole run with qFatal, so a renamed widget fails loudly instead of
// giving a null pointer to the test.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

QString shortName(QWidget *d) { return child<QLabel>(d, "lblShortName")->text(); }
QLineEdit *address(QWidget *d) { return child<QLineEdit>(d, "edIssaUrl"); }

// A failing QVERIFY here returns from this helper only; the failure is recorded but the calling
// test goes on with the old current line.
void selectLine(QWidget *d, const QString &text)
{
    auto *list = child<QListWidget>(d, "lbIssaLongName");
    const auto items = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    list->setCurrentItem(items.first());
}

// Presses OK; returns the warning it raised (closing it), or empty.
QString pressOk(QDialog *d)
{
    // The dialog is expected to raise its warnings as a child QMessageBox named "warningBox"; no
    // such box means the press raised no warning.
    child<QPushButton>(d, "bnOK")->click();
    auto *box = d->findChild<QMessageBox *>(QStringLiteral("warningBox"));
    if (!box)
        return QString();
    const QString text = box->text();
    // After Ok closes the box, deferred deletes are flushed so the box is gone before a later
    // press in the same test looks for one.
    box->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return text;
}

} // namespace

class TstOperatorChoiceDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosesPluginOperator()
    {
        Fixture f;
        auto d = f.open(rowOf(QStringLiteral("мтслк")));
        auto *list = child<QListWidget>(d.get(), "lbIssaLongName");
        // The region's line, or the first line when none matches, starts current on the first tab
        // with the "Выбрать" label.
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(shortName(d.get()), QStringLiteral("МтсЛК"));
        QCOMPARE(child<QTabWidget>(d.get(), "pcOperatorType")->currentIndex(), 0);
        QCOMPARE(child<QPushButton>(d.get(), "bnOK")->text(), QStringLiteral("Выбрать"));

        selectLine(d.get(), kIconPlugin);
        QCOMPARE(shortName(d.get()), QStringLiteral("PicOp"));
        // Plain text keeps a plug-in's short name from being read as rich text.
        QCOMPARE(child<QLabel>(d.get(), "lblShortName")->textFormat(), Qt::PlainText);
        // A plug-in has no address, so the field shows a fixed label and stays read-only.
        QCOMPARE(address(d.get())->text(), QStringLiteral("Модуль расширения (плагин)"));
        QVERIFY(address(d.get())->isReadOnly());

        // The plug-in's own icon is drawn at the line's left; the other gets the common one.
        const QImage shot = list->viewport()->grab().toImage();
        const QRect withIcon = list->visualItemRect(list->currentItem());
        QCOMPARE(shot.pixelColor(withIcon.topLeft() + QPoint(10, 8)), QColor(Qt::red));
        const QRect common = list->visualItemRect(list->findItems(kPlainPlugin, Qt::MatchExactly).first());
        QVERIFY(shot.pixelColor(common.topLeft() + QPoint(10, 8)) != QColor(Qt::red));

        // An empty result means no warning box appeared.
        QCOMPARE(pressOk(d.get()), QString());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(d->choice().code, QStringLiteral("PicOp"));
    }

    void separatorGivesEmptyCode()
    {
        Fixture f;
        auto d = f.open(rowOf(QStringLiteral("ДЕМО")));
        QCOMPARE(shortName(d.get()), QStringLiteral("ДЕМО"));
        QCOMPARE(address(d.get())->text(), QStringLiteral("http://127.0.0.1/demo"));
        // The section header line is selectable; it clears the short name, and OK still accepts
        // with an empty code.
        selectLine(d.get(), QStringLiteral("---- Раздел ----"));
        QCOMPARE(shortName(d.get()), QString());
        QCOMPARE(pressOk(d.get()), QString());
        QCOMPARE(d->choice().code, QString());
    }

    void lanBNeedsAnAddress()
    {
        Fixture f;
        auto d = f.open(rowOf(QStringLiteral("lanb")));
        QCOMPARE(shortName(d.get()), kLanBShortName);
        QLineEdit *edit = address(d.get());
        // With no address in the row the edit holds a prompt, and LanB is the case where the edit
        // is writable.
        QCOMPARE(edit->text(), QStringLiteral("Введите URL-адрес в личный кабинет"));
        QVERIFY(!edit->isReadOnly());

        // The prompt text counts as no address: OK warns and the dialog stays open and rejected.
        QCOMPARE(pressOk(d.get()),
                 QStringLiteral("Для Оператора LANBilling необходимо ввести адрес системы статистики!"));
        QVERIFY(d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));

        // Selecting all first makes the typed address replace the prompt instead of being appended
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("http://stat.local/"));
        QCOMPARE(pressOk(d.get()), QString());
        QCOMPARE(d->result(), int(QDialog::Accepted));

        // ApplyOperatorChoice writes the choice's code into Region and its address into
        // ExSetup.AddUrl.
        TPhoneSetting row = rowOf(QStringLiteral("lanb"));
        ApplyOperatorChoice(d->choice(), row);
        QCOMPARE(row.Region, kLanBShortName);
        QCOMPARE(row.ExSetup.AddUrl, QStringLiteral("http://stat.local/"));

        // Leaving LanB makes the address read-only again.
        selectLine(d.get(), kPlainPlugin);
        QVERIFY(address(d.get())->isReadOnly());
    }

    void lanBShowsTheRowsAddress()
    {
        Fixture f;
        // A stored address replaces the prompt and comes back unchanged in the choice.
        auto d = f.open(rowOf(kLanBShortName, QStringLiteral("https://10.0.0.1/stat")));
        QCOMPARE(address(d.get())->text(), QStringLiteral("https://10.0.0.1/stat"));
        QCOMPARE(pressOk(d.get()), QString());
        QCOMPARE(d->choice().address, QStringLiteral("https://10.0.0.1/stat"));
    }

    void customTabEditsTheDefinition()
    {
        Fixture f;
        TPhoneSetting row = rowOf(kCustomShortName);
        TCustomOperator &def = row.Custom;
        def.URL = QStringLiteral("http://op.local/balance");
        def.QueryString = QStringLiteral("u=[login]&p=[password]");
        def.UseGet = true;
        // The checks below read these fields as enabled, uses regex, text before, text after,
        // regex. Balance is on with a regex, Internet is off and uses before/after texts, and
        // AnyStr is on with a regex.
        def.Balance = {true, true, QString(), QString(), QStringLiteral("(\\d+),(\\d+)")};
        def.Internet = {false, false, QStringLiteral("Трафик:"), QStringLiteral("Мб"), QString()};
        def.AnyStr = {true, true, QString(), QString(), QStringLiteral("Тариф: .*")};
        auto d = f.open(row);

        QCOMPARE(child<QTabWidget>(d.get(), "pcOperatorType")->currentIndex(), 1);
        QCOMPARE(shortName(d.get()), kCustomShortName);
        QCOMPARE(child<QPushButton>(d.get(), "bnOK")->text(), QStringLiteral("Создать"));
        QVERIFY(child<QRadioButton>(d.get(), "rbGET")->isChecked());
        QVERIFY(child<QRadioButton>(d.get(), "rbBalanceRegExpr")->isChecked());
        QCOMPARE(child<QLineEdit>(d.get(), "edAnyStrRegexpr")->text(), QStringLiteral("Тариф: .*"));
        // definition() must read back exactly what Prepare put into the controls; any field the
        // controls do not carry breaks this equality.
        QCOMPARE(d->definition(), def);

        // Rule controls follow the check box and the method.
        QVERIFY(child<QLineEdit>(d.get(), "edBalanceRegExpr")->isEnabled());
        QVERIFY(!child<QLineEdit>(d.get(), "edBalanceStringBefore")->isEnabled());
        QVERIFY(!child<QLineEdit>(d.get(), "edInternetStringBefore")->isEnabled());
        QVERIFY(!child<QRadioButton>(d.get(), "rbInternetBetween")->isEnabled());
        child<QCheckBox>(d.get(), "cbInternetEnabled")->click();
        QVERIFY(child<QLineEdit>(d.get(), "edInternetStringBefore")->isEnabled());
        QVERIFY(child<QLabel>(d.get(), "lblInternetAfter")->isEnabled());
        QVERIFY(!child<QLineEdit>(d.get(), "edInternetRegExpr")->isEnabled());
        child<QRadioButton>(d.get(), "rbBalanceBetween")->click();
        QVERIFY(!child<QLineEdit>(d.get(), "edBalanceRegExpr")->isEnabled());
        QVERIFY(child<QLineEdit>(d.get(), "edBalanceStringAfter")->isEnabled());

        // The URL is required, the query string is not.
        auto *url = child<QTextEdit>(d.get(), "edRequestURL");
        // Both edits are emptied, but only the empty URL raises a warning.
        child<QTextEdit>(d.get(), "edQueryString")->clear();
        url->clear();
        QCOMPARE(pressOk(d.get()), QStringLiteral("Заполните URL адрес"));
        QCOMPARE(d->result(), int(QDialog::Rejected));
        url->setPlainText(QStringLiteral("http://op.local/2"));
        child<QRadioButton>(d.get(), "rbPOST")->click();
        QCOMPARE(pressOk(d.get()), QString());
        QCOMPARE(d->result(), int(QDialog::Accepted));

        const OperatorChoice c = d->choice();
        QCOMPARE(c.code, kCustomShortName);
        QCOMPARE(c.custom.URL, QStringLiteral("http://op.local/2"));
        QCOMPARE(c.custom.QueryString, QString());
        QVERIFY(!c.custom.UseGet);
        QVERIFY(c.custom.Internet.Enabled);
        QVERIFY(!c.custom.Balance.IsRegExpr);
        // Switching Balance to "between" leaves the old regex text in the definition.
        QCOMPARE(c.custom.Balance.RegExpr, def.Balance.RegExpr); // kept, just not used
    }

    void tabSwitchGivesCodeOfTheTab()
    {
        Fixture f;
        auto d = f.open(rowOf(QStringLiteral("CUSTOM")));
        auto *pages = child<QTabWidget>(d.get(), "pcOperatorType");
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(shortName(d.get()), QStringLiteral("МтсЛК")); // no match: the first line
        // The short name follows the tab: the custom tab shows kCustomShortName, and going back
        // restores the list's current line and the "Выбрать" label.
        pages->setCurrentIndex(1);
        QCOMPARE(shortName(d.get()), kCustomShortName);
        pages->setCurrentIndex(0);
        QCOMPARE(shortName(d.get()), QStringLiteral("МтсЛК"));
        QCOMPARE(child<QPushButton>(d.get(), "bnOK")->text(), QStringLiteral("Выбрать"));
    }

    void requestEditsMarkPlaceholdersOnOneLine()
    {
        Fixture f;
        auto d = f.open(rowOf(kCustomShortName));
        auto *url = child<QTextEdit>(d.get(), "edRequestURL");
        url->setFocus();
        QTest::keyClicks(url, QStringLiteral("http://a/?u=[Login]&v=[login]"));
        // Return and Enter are typed after the text. Neither adds a line break nor triggers the
        // dialog's default button, so the text is unchanged and the dialog stays open.
        QTest::keyClick(url, Qt::Key_Return);
        QTest::keyClick(url, Qt::Key_Enter);
        QCOMPARE(url->toPlainText(), QStringLiteral("http://a/?u=[Login]&v=[login]"));
        QVERIFY(d->isVisible());

        auto marks = url->extraSelections();
        QCOMPARE(marks.size(), 1);
        // Positions 12 to 19 cover "[Login]": the mixed-case spelling gets the yellow mark, while
        // the lower-case "[login]" from position 22 gets none.
        QCOMPARE(marks[0].cursor.selectionStart(), 12);
        QCOMPARE(marks[0].cursor.selectionEnd(), 19);
        QCOMPARE(marks[0].format.background().color(), QColor(Qt::yellow));

        auto *query = child<QTextEdit>(d.get(), "edQueryString");
        // setPlainText refreshes the marks too: "[PassWord]" is marked, and "[pass]" leaves no
        // mark at all.
        query->setPlainText(QStringLiteral("p=[PassWord]"));
        QCOMPARE(query->extraSelections().size(), 1);
        QCOMPARE(query->extraSelections()[0].cursor.selectedText(), QStringLiteral("[PassWord]"));
        query->setPlainText(QStringLiteral("p=[pass]"));
        QVERIFY(query->extraSelections().isEmpty());
    }

    void trialGetsTheEditedDefinition()
    {
        Fixture f;
        TCustomOperator got;
        QString login, password;
        int calls = 0;
        // The trial hook is replaced so the test records what the trial button passes instead of
        // opening a window.
        f.openers.customTrial = [&](const TCustomOperator &d, const QString &l, const QString &p) {
            got = d;
            login = l;
            password = p;
            ++calls;
        };
        auto d = f.open(rowOf(kCustomShortName));
        child<QTextEdit>(d.get(), "edRequestURL")->setPlainText(QStringLiteral("http://trial/"));
        child<QCheckBox>(d.get(), "cbMinutesEnabled")->click();
        // The trial gets the current edits, not the definition from Prepare: the typed URL and the
        // minutes rule just ticked, plus the row's number and password.
        child<QPushButton>(d.get(), "SpeedButton1")->click();
        QCOMPARE(calls, 1);
        QCOMPARE(got.URL, QStringLiteral("http://trial/"));
        QVERIFY(got.Minutes.Enabled);
        QCOMPARE(login, QStringLiteral("9001234567"));
        QCOMPARE(password, QStringLiteral("secret"));
        QVERIFY(d->isVisible());
    }

    void escapeCancelsAndKeepsThePlace()
    {
        Fixture f;
        auto d = f.open(rowOf(QStringLiteral("SKYPE")));
        d->setGeometry(QRect(40, 30, 720, 540));
        // Escape rejects, yet the place is still saved under kSection; Width and Left must match
        // the geometry read back, not the one requested.
        const QRect placed = d->geometry(); // the layout's minimum may have widened it
        QTest::keyClick(child<QListWidget>(d.get(), "lbIssaLongName"), Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
        const QString s = QString::fromLatin1(TfrmIssaUrlChoose::kSection);
        QCOMPARE(f.ctx.optionsIni.readInteger(s, QStringLiteral("Width"), 0), placed.width());
        QCOMPARE(f.ctx.optionsIni.readInteger(s, QStringLiteral("Left"), 0), placed.left());

        // A second dialog opened with the same context starts at the saved place.
        auto again = f.open(rowOf(QStringLiteral("SKYPE")));
        QCOMPARE(again->geometry(), placed);
    }

    void unreadablePluginFailsPrepare()
    {
        Fixture f;
        // The file named here does not exist in the work directory, so Prepare must throw an
        // SdmError whose message starts with the dialog's prefix.
        f.plugins.push_back({QStringLiteral("Пропавший"), QStringLiteral("gone.JSSDM"), QStringLiteral("Gone")});
        TfrmIssaUrlChoose d(f.ctx, f.sources(), f.openers);
        try {
            d.Prepare(rowOf(QStringLiteral("SKYPE")));
            // Reached only if Prepare returns normally.
            QFAIL("Prepare must fail");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("TfrmIssaUrlChoose.Prepare -- > ")),
                     qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TstOperatorChoiceDialog)
#include "tst_operatorchoicedialog.moc"
