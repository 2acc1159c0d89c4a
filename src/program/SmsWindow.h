#pragma once
// "Отправить SMS сообщение": the operator's own page for sending a free message, in a visible
// browser, with the recipient's number put into its form; the user types and sends the
// message there. One window at a time, not holding up anything else.

#include <QDialog>

class QWebEngineView;

namespace sdm {

struct AppContext;
struct WindowOpeners;

class TfrmSendSMS : public QDialog
{
    Q_OBJECT
public:
    // Opens the SMS page of account n's operator.
    TfrmSendSMS(AppContext &ctx, int n, QWidget *parent = nullptr);
    ~TfrmSendSMS() override;

    QWebEngineView *view() const { return m_view; }

private:
    void documentLoaded(bool ok);

    AppContext &m_ctx;
    QString m_phone;
    QString m_pattern;
    QString m_template;
    QWebEngineView *m_view = nullptr;
};

// Fills WindowOpeners::sms: "Отправить SMS абоненту" of the balance table.
void SetSmsOpener(WindowOpeners &openers, AppContext &ctx);

} // namespace sdm
