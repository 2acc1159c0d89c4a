#pragma once
// "Список подключенных услуг": one account's stored services as a page (no scripts, nothing
// loaded from the network), all or only the paid ones, saved to a file on request.

#include "face/services/ServicesPage.h"

#include <QWidget>
#include <functional>

class QRadioButton;
class QTextBrowser;

namespace sdm {

struct AppContext;

class TfrmUslugiOn : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmUslugiOn(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmUslugiOn() override;

    void Show(const QString &phoneText, const QString &requestTime, const QString &servicesText);
    const ServicesPage &page() const { return m_page; }
    // Writes the page (cp1251), adding ".html" to a name without extension; false with the
    // reason in `error`.
    bool saveTo(QString path, QString *error);

    // The save dialog (replaceable in tests): the proposed name in, the chosen one out.
    std::function<QString(const QString &proposed)> chooseFile;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void saveToFile();

    AppContext &m_ctx;
    QString m_phone;
    QString m_time;
    QString m_text;
    ServicesPage m_page;
    QRadioButton *m_payed = nullptr;
    QTextBrowser *m_view = nullptr;
};

// "Просмотреть список подключенных услуг" for account n: nothing when it has no stored list.
void ShowServicesForPhone(AppContext &ctx, int n, QWidget *parent);

} // namespace sdm
