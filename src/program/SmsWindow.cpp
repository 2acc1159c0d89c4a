/*
 * A dialog that opens the operator's SMS page for account n and fills in the phone number. The
 * constructor looks up the account's catalogue entry and keeps the number, the number pattern and
 * the SMS number template. It then loads the entry's SMS_URL. Each successful load runs the fill
 * scripts worked out for the page's address at that moment. The window's placement is restored
 * when it is built and saved when it is destroyed, and the opener allows only one window at a
 * time.
 */
#include "program/SmsWindow.h"

#include "accounts/WindowPlacement.h"
#include "app/AppContext.h"
#include "face/WindowOpeners.h"
#include "face/WindowPlace.h"
#include "query/SmsPageFill.h"
#include "util/SdmError.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace sdm {

namespace {

const QString kPlacementSection = QStringLiteral("SendSms Form");

} // namespace

TfrmSendSMS::TfrmSendSMS(AppContext &ctx, int n, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmSendSMS"));
    setWindowTitle(QStringLiteral("Отправить SMS сообщение"));
    // Closing deletes the dialog, so the destructor, which saves the placement, runs when the user
    // closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    const TPhoneSetting &row = ctx.phones.row(n);
    // Anything thrown here leaves the constructor, and the opener's catch logs it.
    const TIssaUrlInfo entry
        = guarded("TfrmPhonesInfo.SendSMS", [&] { return ctx.catalogue.GetIssaUrlByPhoneID(ctx.phones, n); });
    m_phone = row.Number;
    m_pattern = entry.PhoneRegExpr;
    m_template = entry.SMS_Number;

    auto *header = new QLineEdit(SmsHeaderText(row.Number, row.Alias), this);
    header->setObjectName(QStringLiteral("edHeader"));
    header->setReadOnly(true);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WB"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(header);
    v->addWidget(m_view, 1);
    connect(m_view, &QWebEngineView::loadFinished, this, &TfrmSendSMS::documentLoaded);

    // The default size comes first, so a saved placement overrides it.
    resize(900, 650);
    RestoreWindowPlace(this, ctx.optionsIni, kPlacementSection);
    // With no SMS address nothing is loaded, so no fill script ever runs.
    if (!entry.SMS_URL.isEmpty())
        m_view->load(QUrl(entry.SMS_URL));
}

TfrmSendSMS::~TfrmSendSMS()
{
    try {
        SaveWindowPlace(this, m_ctx.optionsIni, kPlacementSection);
    } catch (...) {
        m_ctx.appendError(currentExceptionMessage());
    }
}

void TfrmSendSMS::documentLoaded(bool ok)
{
    // A failed load is not filled.
    if (!ok)
        return;
    try {
        const QStringList scripts = guarded("TfrmSendSMS.WBDocumentComplete", [&] {
            // The scripts depend on the address loaded now, so each page reached after a redirect
            // or a submit gets its own.
            return SmsFillScripts(m_view->url().toString(), m_phone, m_pattern, m_template, m_ctx.catalogue.hosts());
        });
        for (const QString &s : scripts)
            m_view->page()->runJavaScript(s);
    } catch (...) {
        m_ctx.appendError(currentExceptionMessage());
    }
}

void SetSmsOpener(WindowOpeners &openers, AppContext &ctx)
{
    openers.sms = [&ctx](int n) {
        // One pointer shared by every call; it becomes null once the dialog deletes itself on
        // close. Until then any request, even for another account, is ignored.
        static QPointer<TfrmSendSMS> open;
        if (open)
            return; // one at a time
        try {
            open = new TfrmSendSMS(ctx, n);
            open->show();
        } catch (...) {
            ctx.appendError(currentExceptionMessage());
        }
    };
}

} // namespace sdm
