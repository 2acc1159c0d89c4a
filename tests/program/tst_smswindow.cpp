// The SMS window with the real browser engine: the operator's page opens, the recipient's
// number lands in the page's form, and the header shows the number to copy.
#include "app/AppContext.h"
#include "program/SmsWindow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace sdm;

class TstSmsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillsTheRecipientIntoTheOperatorsForm()
    {
        // The operator's SMS page is a local file with only a To input and a Text area, so nothing
        // needs the network.
        sdmtest::TempWorkDir dir;
        sdmtest::writeBytes(dir.file(QStringLiteral("sms.html")),
                            "<html><body><form><input name=\"To\"><textarea name=\"Text\"></textarea></form>"
                            "</body></html>");
        const QString page = QUrl::fromLocalFile(dir.file(QStringLiteral("sms.html"))).toString()
                             + QStringLiteral("?function=sms_send");
        AppContext ctx;
        ctx.workDir = dir.path() + QLatin1Char('/');
        ctx.catalogue.unical_ChangeStaticOperators();
        // The operator SMSX gets this page as its SMS address. PhoneRegExpr accepts 291234567 (29
        // and seven digits), and SMS_Number's %s puts the phone after 375, giving 375291234567.
        ctx.catalogue.setServersIniText(QStringLiteral("[Оператор с SMS]\r\nShortName=SMSX\r\nLoginURL=http://x/\r\n"
                                                       "SMS_URL=%1\r\nPhoneRegExpr=^(29|33)\\d{7}$\r\n"
                                                       "SMS_Number=375%s\r\n")
                                            .arg(page));
        ctx.phones.setPhoneCount(1);
        // Phone rows count from 1; the window below opens for row 1, whose Region links it to
        // SMSX.
        TPhoneSetting &row = ctx.phones.editRow(1);
        row.Number = QStringLiteral("291234567");
        row.Alias = QStringLiteral("Брат");
        row.Region = QStringLiteral("SMSX");
        row.Monitor = true;

        auto *w = new TfrmSendSMS(ctx, 1);
        QPointer<TfrmSendSMS> guard(w);
        w->show();
        // The header ends with the number and the alias in brackets.
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edHeader"))->text(),
                 QStringLiteral(" Здесь можно скопировать номер телефона:    291234567 [Брат]"));
        QString value;
        // runJavaScript answers asynchronously. Each try asks for the To field's value, waits 100
        // ms for the answer, and compares it. Tries repeat for up to 30 s, until the page has
        // loaded and been filled.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                w->view()->page()->runJavaScript(QStringLiteral("document.getElementsByName('To')[0].value"),
                                                 [&value](const QVariant &v) { value = v.toString(); });
                QTest::qWait(100);
                return value == QLatin1String("375291234567");
            }(),
            30000);
        w->close();
        // The check below runs only after the window has been deleted.
        QTRY_VERIFY(!guard);
        // The place is kept for the next window.
        QVERIFY(ctx.optionsIni.sectionExists(QStringLiteral("SendSms Form")));
    }
};

QTEST_MAIN(TstSmsWindow)
#include "tst_smswindow.moc"
