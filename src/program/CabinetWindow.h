#pragma once
// The personal cabinet in a visible browser window of the program: "Войти в Интернет-службу"
// asks for (or remembers) the password, then the cabinet opens in a window with an address
// bar, back, forward and reload, and the program logs in by the entry's (or the login's own)
// script or by filling the log-in form. Each account keeps its own browser profile on disk,
// so the user stays logged in between openings.

#include "accounts/OperatorCatalogue.h"
#include "query/CabinetLogin.h"

#include <QDialog>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace sdm {

struct AppContext;
struct WindowOpeners;

class CabinetBrowser : public QWidget
{
    Q_OBJECT
public:
    // `profileDir`: where this account's cookies and storage live.
    CabinetBrowser(const QString &profileDir, const QString &caption, QWidget *parent = nullptr);
    ~CabinetBrowser() override;

    // Logs in: the script's steps when there is a script, else the form of `record`.
    // `done` gets "" or the message for the user.
    void logIn(const QString &script, const TGoToIssaRec &record, const QString &login, const QString &password,
               std::function<void(const QString &error)> done);
    QWebEngineView *view() const { return m_view; }
    // The download question (replaceable in tests): the proposed path in, the chosen one out.
    std::function<QString(const QString &proposed)> chooseDownload;

private:
    void runSteps(std::vector<CabinetStep> steps, size_t next);
    void tryGroups(std::vector<QStringList> groups, size_t next);
    void finish(const QString &error);

    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    QLineEdit *m_address = nullptr;
    std::function<void(const QString &)> m_done;
    std::function<void()> m_onLoad; // the step waiting for a document
    QString m_lastCommand;
};

class TfrmGoToIssa : public QDialog
{
    Q_OBJECT
public:
    TfrmGoToIssa(AppContext &ctx, int n, QWidget *parent = nullptr);

private:
    void enter();

    AppContext &m_ctx;
    QString m_login;
    QString m_script;
    TGoToIssaRec m_record;
    QString m_caption;
    GoToIssaStore m_store;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_remember = nullptr;
    QPushButton *m_enter = nullptr;
};

// The general message of a log-in that went wrong, with the failing command when known.
QString CabinetErrorText(const QString &lastCommand);

// Fills WindowOpeners::cabinet: "Войти в Интернет-службу" of the balance table.
void SetCabinetOpener(WindowOpeners &openers, AppContext &ctx);

} // namespace sdm
