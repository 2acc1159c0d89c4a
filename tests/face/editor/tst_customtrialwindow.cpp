// The trial window of a user-defined operator, fed like the trial query feeds it: each test
// button applies its rule to the page source, selects the value's span and reports the value
// or the rule's error.
#include "face/editor/CustomTrialWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace sdm;

namespace {

// Line breaks as the browser may give them, before the values, so the selection must
// account for them.
const QString kPage = QStringLiteral("<html>\r\n<p>Баланс: 1 234,50 руб</p>\r\n<p>Трафик: 15,5 Мб</p>\r\n"
                                     "<p>Тариф: Простой</p>\r\n</html>");

// Five rules read against kPage. Balance and Expired take the text between a before-text and an
// after-text. Internet and AnyStr use a pattern and have their second flag set. Minutes looks for
// a before-text that the page does not contain.
TCustomOperator definition()
{
    TCustomOperator d;
    d.Balance = {true, false, QStringLiteral("Баланс: "), QStringLiteral(" руб"), QString()};
    d.Internet = {true, true, QString(), QString(), QStringLiteral("Трафик: (\\d+),(\\d+)")};
    d.Minutes = {true, false, QStringLiteral("Минуты: "), QString(), QString()};
    d.Expired = {true, false, QStringLiteral("Тариф: "), QStringLiteral("</p>"), QString()};
    d.AnyStr = {true, true, QString(), QString(), QStringLiteral("Тариф: [^<]+")};
    return d;
}

} // namespace

class TstCustomTrialWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testButtons_data()
    {
        // Each row names a button by its object name, then whether the report is an error, the
        // report's text, and the text that must end up selected in the source.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        // Balance finds "1 234,50" between its texts. The report drops the blanks and turns the
        // comma into a point, giving "1234.50", while the selection keeps the page's own "1
        // 234,50".
        QTest::newRow("between texts") << "bnBalance" << false << QStringLiteral("1234.50")
                                       << QStringLiteral("1 234,50");
        // The pattern's groups "15" and "5" are joined with nothing between them into "155". The
        // selection covers the groups' span "15,5", not the whole match.
        QTest::newRow("groups joined") << "bnInternet" << false << QStringLiteral("155") << QStringLiteral("15,5");
        // The before-text of Minutes is absent from the page, so an error is reported and nothing
        // is selected.
        QTest::newRow("text not found") << "bnMinutes" << true << QStringLiteral("Не найдена подстрока \"Перед\"")
                                        << QString();
        QTest::newRow("text value, blanks removed")
            << "bnExpired" << false << QStringLiteral("Простой") << QStringLiteral("Простой");
        // Without groups the whole match is the value: blanks are removed from the report, but the
        // selection is the page's text as it stands.
        QTest::newRow("whole match") << "bnAnyText" << false << QStringLiteral("Тариф:Простой")
                                     << QStringLiteral("Тариф: Простой");
    }
    void testButtons()
    {
        QFETCH(QString, button);
        QFETCH(bool, error);
        QFETCH(QString, text);
        QFETCH(QString, selected);

        TfrmCustomTest w;
        w.setDefinition(definition());
        w.setUrl(QStringLiteral("http://op.local/balance?u=9001234567"));
        w.setSource(kPage);
        w.show();
        // The URL given to the window is shown unchanged in edURL.
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edURL"))->text(),
                 QStringLiteral("http://op.local/balance?u=9001234567"));
        auto *pages = w.findChild<QTabWidget *>(QStringLiteral("pcView"));
        QCOMPARE(pages->currentIndex(), 0);

        // Clicking any of the buttons switches from the first page to the second, where the source
        // and its selection are shown.
        w.findChild<QPushButton *>(button)->click();
        QCOMPARE(pages->currentIndex(), 1);
        auto *box = w.findChild<QMessageBox *>(QStringLiteral("reportBox"));
        QVERIFY(box);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->icon(), error ? QMessageBox::Critical : QMessageBox::Information);
        QCOMPARE(box->textFormat(), Qt::PlainText); // page text is never rendered as markup
        const QString got = w.findChild<QPlainTextEdit *>(QStringLiteral("mmSource"))->textCursor().selectedText();
        QCOMPARE(got, selected);
    }

    void numericRuleNeedsANumber()
    {
        TfrmCustomTest w;
        TCustomOperator d = definition();
        // Balance gets the Expired rule, so it finds the text "Простой"; a Balance rule expects a
        // number and reports the text as an error instead.
        d.Balance = d.Expired; // "Простой"
        w.setDefinition(d);
        w.setSource(kPage);
        w.findChild<QPushButton *>(QStringLiteral("bnBalance"))->click();
        auto *box = w.findChild<QMessageBox *>(QStringLiteral("reportBox"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Полученные данные не являются числом: Простой"));
    }

    void browserViewGoesOnTheVisualTab()
    {
        TfrmCustomTest w;
        auto *view = new QLabel(QStringLiteral("page"));
        // setBrowserView reparents the given widget into the tsVisual page, so the window owns it
        // from then on.
        w.setBrowserView(view);
        QCOMPARE(view->parentWidget(), w.findChild<QWidget *>(QStringLiteral("tsVisual")));
    }
};

QTEST_MAIN(TstCustomTrialWindow)
#include "tst_customtrialwindow.moc"
