#pragma once
// "Настройка Proxy сервера": the proxy choice, kept in Options.ini at once on OK, apart from
// the settings window's own OK or Cancel.

#include "accounts/Options.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace sdm {

struct AppContext;

class ProxyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProxyDialog(AppContext &ctx, QWidget *parent = nullptr);

    // The choice as the controls hold it.
    TProxyOptions edited() const;

private:
    void updateEnabled();
    void save();

    AppContext &m_ctx;
    QRadioButton *m_system = nullptr;
    QRadioButton *m_none = nullptr;
    QRadioButton *m_manual = nullptr;
    QLineEdit *m_host = nullptr;
    QCheckBox *m_auth = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
};

} // namespace sdm
