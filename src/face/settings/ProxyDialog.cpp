/*
 * Shows the proxy choice held in the shared context and writes it to Options.ini when OK is
 * pressed. The choices are the system settings, no proxy, or a manual host with an optional login.
 * The constructor builds the controls, connects every toggle to updateEnabled, then fills the
 * controls from m_ctx.proxy. edited reads the controls back into a fresh TProxyOptions. save
 * checks the password length, writes and flushes the file, and only after both succeed replaces
 * m_ctx.proxy, so a throw leaves the in-memory choice unchanged and the dialog open.
 */
#include "face/settings/ProxyDialog.h"

#include "app/AppContext.h"
#include "app/SettingsChecks.h"
#include "face/settings/FormControls.h"
#include "util/SdmError.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sdm {

ProxyDialog::ProxyDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmProxyServerSetup"));
    setWindowTitle(QStringLiteral("Настройка Proxy сервера"));
    auto *v = new QVBoxLayout(this);
    m_system = NamedRadio(QStringLiteral("rbProxyIE"),
                          QStringLiteral("Использовать настройки прокси из Internet Explorer"), this);
    m_none = NamedRadio(QStringLiteral("rbProxyNone"), QStringLiteral("Не использовать прокси-сервер"), this);
    m_manual = NamedRadio(QStringLiteral("rbProxyManual"), QStringLiteral("Использовать собственные настройки"), this);
    m_host = NamedEdit(QStringLiteral("edProxyHost"), this);
    m_auth = NamedCheck(QStringLiteral("cbProxyAuth"), QStringLiteral("Требуется авторизация на прокси-сервере"), this);
    m_user = NamedEdit(QStringLiteral("edProxyUser"), this);
    m_password = NamedEdit(QStringLiteral("edProxyPassword"), this);
    m_password->setEchoMode(QLineEdit::Password);
    // All three radios have the dialog as parent, so Qt's auto-exclusivity makes them one choice;
    // each toggle recomputes which fields are enabled.
    for (QRadioButton *b : {m_system, m_none, m_manual}) {
        v->addWidget(b);
        connect(b, &QRadioButton::toggled, this, &ProxyDialog::updateEnabled);
    }
    v->addWidget(m_host);
    v->addWidget(m_auth);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Имя"), m_user);
    form->addRow(QStringLiteral("Пароль"), m_password);
    v->addLayout(form);
    connect(m_auth, &QCheckBox::toggled, this, &ProxyDialog::updateEnabled);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("bnProxyOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ProxyDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);

    const TProxyOptions &p = m_ctx.proxy;
    (p.noProxy() ? m_none : p.useSystemSettings() ? m_system : m_manual)->setChecked(true);
    m_host->setText(p.Proxy_Manual);
    m_auth->setChecked(p.Proxy_UseAuthor);
    m_user->setText(p.ProxyUserName);
    m_password->setText(p.ProxyPassword);
    // Runs once more after loading, because a setChecked that changes nothing emits no toggled
    // signal and would leave the enabling unset.
    updateEnabled();
}

void ProxyDialog::updateEnabled()
{
    // Choosing no proxy clears the authorization box, and its toggled signal re-enters this
    // method. Leaving the no-proxy choice later does not tick the box again.
    if (m_none->isChecked())
        m_auth->setChecked(false);
    m_host->setEnabled(m_manual->isChecked());
    m_user->setEnabled(m_auth->isChecked());
    m_password->setEnabled(m_auth->isChecked());
}

TProxyOptions ProxyDialog::edited() const
{
    TProxyOptions p;
    // The system radio is the fallback when neither of the other two is checked.
    p.Proxy_Type = m_none->isChecked()     ? QStringLiteral("NoProxy")
                   : m_manual->isChecked() ? QStringLiteral("Manual")
                                           : QStringLiteral("IE");
    // Only the host is trimmed; the user name and password are kept exactly as typed.
    p.Proxy_Manual = m_host->text().trimmed();
    p.Proxy_UseAuthor = m_auth->isChecked();
    p.ProxyUserName = m_user->text();
    p.ProxyPassword = m_password->text();
    return p;
}

void ProxyDialog::save()
{
    const TProxyOptions p = edited();
    // The length is checked before the file is touched. A password that is too long keeps the
    // dialog open with the focus on the password field.
    if (p.ProxyPassword.size() > kMaxPasswordLength) {
        QMessageBox::warning(this, windowTitle(), PasswordTooLongText(int(p.ProxyPassword.size())));
        m_password->setFocus();
        return;
    }
    try {
        SaveProxyOptions(m_ctx.optionsIni, p, DefaultPassCodec());
        m_ctx.optionsIni.flush();
        // The context copy changes only after both the write and the flush have returned.
        m_ctx.proxy = p;
    } catch (...) {
        QMessageBox::critical(this, windowTitle(), currentExceptionMessage());
        return;
    }
    // The workers read the proxy when they start; running ones keep theirs.
    QMessageBox::information(this, QStringLiteral("Перезагрузить"),
                             QStringLiteral("Для гарантированного изменения настроек прокси-сервера надо "
                                            "перезагрузить программу"));
    accept();
}

} // namespace sdm
