/*
 * Opens an account's cabinet in two stages. TfrmGoToIssa looks up the account's operator entry,
 * script and remembered password and asks for the password. On "enter" it opens a CabinetBrowser
 * whose profile folder is derived from the login. logIn then either plays the script's steps or
 * tries the record's form-fill groups. Both paths advance only through callbacks: m_onLoad holds
 * the one continuation that the next finished page load consumes, and timers and JavaScript
 * results call the next step. Every path ends in finish, which reports to m_done at most once.
 */
#include "program/CabinetWindow.h"

#include "app/AppContext.h"
#include "face/Notice.h"
#include "face/WindowOpeners.h"
#include "query/QueryText.h"
#include "util/SdmError.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace sdm {

// The base message is always there. The command follows on its own lines only when one is known,
// so an empty lastCommand gives just the two-line general text.
QString CabinetErrorText(const QString &lastCommand)
{
    QString text = QStringLiteral("Произошла нераспознанная ошибка.\r\nВозможно, произошли какие-то изменения на "
                                  "сайте оператора.");
    if (!lastCommand.isEmpty())
        text += QStringLiteral("\r\nОшибка произошла при выполнении команды:\r\n") + lastCommand;
    return text;
}

CabinetBrowser::CabinetBrowser(const QString &profileDir, const QString &caption, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCabinet"));
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    // A profile on disk per account: the cabinet remembers the log-in like a browser does.
    m_profile = new QWebEngineProfile(QFileInfo(profileDir).fileName(), this);
    m_profile->setPersistentStoragePath(profileDir);
    m_profile->setCachePath(profileDir + QStringLiteral("/cache"));
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WB"));
    // The page is built on this account's profile; a page created by the view itself would use the
    // default profile instead.
    m_view->setPage(new QWebEnginePage(m_profile, m_view));

    auto *bar = new QHBoxLayout;
    // Each call makes one tool button that triggers a browser action on the view, and adds it to
    // the bar in call order.
    const auto tool = [this, bar](const char *name, const QString &text, QWebEnginePage::WebAction action) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        connect(b, &QToolButton::clicked, this, [this, action] { m_view->triggerPageAction(action); });
        bar->addWidget(b);
    };
    tool("bnBack", QStringLiteral("←"), QWebEnginePage::Back);
    tool("bnForward", QStringLiteral("→"), QWebEnginePage::Forward);
    tool("bnReload", QStringLiteral("⟳"), QWebEnginePage::Reload);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("edAddress"));
    bar->addWidget(m_address, 1);
    connect(m_address, &QLineEdit::returnPressed, this,
            [this] { m_view->load(QUrl::fromUserInput(m_address->text().trimmed())); });
    connect(m_view, &QWebEngineView::urlChanged, this, [this](const QUrl &u) { m_address->setText(u.toString()); });
    // m_onLoad is taken out before it is called, so each waiting step runs once. A step that
    // installs a new m_onLoad while running is not wiped afterwards. Whether the load succeeded is
    // ignored.
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool) {
        if (auto step = std::exchange(m_onLoad, nullptr))
            step();
    });
    chooseDownload
        = [this](const QString &proposed) { return QFileDialog::getSaveFileName(this, QString(), proposed); };
    // The proposed path is the download's own folder plus its file name. An empty choice cancels
    // the download; otherwise the chosen path is split back into folder and name before accepting.
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *download) {
        const QString path = chooseDownload(QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
        if (path.isEmpty()) {
            download->cancel();
            return;
        }
        download->setDownloadDirectory(QFileInfo(path).absolutePath());
        download->setDownloadFileName(QFileInfo(path).fileName());
        download->accept();
    });
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->addLayout(bar);
    v->addWidget(m_view, 1);
    resize(1000, 720);
}

CabinetBrowser::~CabinetBrowser()
{
    // The page goes before its profile.
    delete m_view;
}

void CabinetBrowser::logIn(const QString &script, const TGoToIssaRec &record, const QString &login,
                           const QString &password, std::function<void(const QString &)> done)
{
    // A new logIn replaces any earlier report target, so only the latest caller hears the outcome.
    m_done = std::move(done);
    m_lastCommand.clear();
    if (!script.trimmed().isEmpty()) {
        std::vector<CabinetStep> steps = CabinetScriptSteps(script, login, password);
        m_onLoad = [this, steps] { runSteps(steps, 0); };
        // The script path starts from a blank document, so its first step runs from that load's
        // loadFinished.
        m_view->load(QUrl(QStringLiteral("about:blank")));
        return;
    }
    // With no script and no form address there is nothing to try, and the failure is reported at
    // once.
    if (record.URL.isEmpty()) {
        finish(CabinetErrorText(QString()));
        return;
    }
    m_onLoad = [this, groups = CabinetFormFillGroups(record, login, password)] {
        // The page gets a second to settle its own scripts.
        QTimer::singleShot(1000, this, [this, groups] { tryGroups(groups, 0); });
    };
    m_view->load(QUrl(record.URL));
}

// The steps travel by value through each callback, so the chain needs no member copy. Running past
// the last step is the success report.
void CabinetBrowser::runSteps(std::vector<CabinetStep> steps, size_t next)
{
    if (next >= steps.size()) {
        finish(QString());
        return;
    }
    const CabinetStep step = steps[next];
    const auto then = [this, steps, next] { runSteps(steps, next + 1); };
    switch (step.kind) {
    // Whichever of the load or the timer fires first flips the shared flag; the other then does
    // nothing. Example: ms 5000 and a page that loads after 2 s advances at 2 s, and the 5 s timer
    // finds the flag set. The timer also clears m_onLoad so a later load cannot run a stale
    // continuation.
    case CabinetStep::WaitBrowser: {
        // The next document, or the time, whichever comes first.
        auto fired = std::make_shared<bool>(false);
        m_onLoad = [fired, then] {
            if (!std::exchange(*fired, true))
                then();
        };
        QTimer::singleShot(step.ms, this, [this, fired, then] {
            if (!std::exchange(*fired, true)) {
                m_onLoad = nullptr;
                then();
            }
        });
        break;
    }
    case CabinetStep::Sleep: QTimer::singleShot(step.ms, this, then); break;
    // The command runs inside a function that returns true only if it does not throw. Any other
    // result, including nothing at all, ends the login with the command named in the message.
    // After a success the next step waits 300 ms.
    case CabinetStep::Run:
        m_lastCommand = step.command;
        m_view->page()->runJavaScript(
            QStringLiteral("(function(){try{%1\nreturn true;}catch(e){return false;}})()").arg(step.command),
            [this, then](const QVariant &ok) {
                if (!ok.toBool()) {
                    finish(CabinetErrorText(m_lastCommand));
                    return;
                }
                QTimer::singleShot(300, this, then);
            });
        break;
    }
}

// Groups are tried in order until one runs without throwing. Example: for groups [a,b] and [c], if
// a throws then [c] runs, and if it succeeds the login has succeeded. When every group fails, the
// message names the last group, shown joined with "; ".
void CabinetBrowser::tryGroups(std::vector<QStringList> groups, size_t next)
{
    if (next >= groups.size()) {
        finish(CabinetErrorText(m_lastCommand));
        return;
    }
    const QStringList commands = groups[next];
    m_lastCommand = commands.join(QStringLiteral("; "));
    m_view->page()->runJavaScript(QStringLiteral("(function(){try{%1;return true;}catch(e){return false;}})()")
                                      .arg(commands.join(QStringLiteral(";\n"))),
                                  [this, groups, next](const QVariant &ok) {
                                      if (ok.toBool())
                                          finish(QString());
                                      else
                                          tryGroups(groups, next + 1);
                                  });
}

void CabinetBrowser::finish(const QString &error)
{
    // Taking m_done out means at most one report per logIn; a later finish finds nothing and stays
    // silent.
    if (auto done = std::exchange(m_done, nullptr))
        done(error);
}

TfrmGoToIssa::TfrmGoToIssa(AppContext &ctx, int n, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_store(ctx.path(GoToIssaStore::kFileName))
{
    setObjectName(QStringLiteral("frmGoToIssa"));
    setWindowTitle(QStringLiteral("Войти в Интернет-службу"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Both lookups use the phone index n; the operator name shown comes from the catalogue entry.
    const TIssaUrlInfo entry = ctx.catalogue.GetIssaUrlByPhoneID(ctx.phones, n);
    const TPhoneSetting &row = ctx.phones.row(n);
    // The login as pages get it: a second account's " #01" is not part of it.
    m_login = LoginWithoutTwinSuffix(row.Number);
    // The script is asked of the store by login, with the catalogue entry's script passed along.
    m_script = m_store.script(m_login, entry.LoginScript);
    m_record = entry.GoToIssa;
    m_caption = CabinetPhoneLabel(m_login, row.Alias);

    auto *form = new QFormLayout;
    auto *op = new QLabel(entry.LongName, this);
    op->setObjectName(QStringLiteral("lblOperator"));
    op->setStyleSheet(QStringLiteral("font-weight: bold; color: maroon"));
    auto *phone = new QLabel(m_caption, this);
    phone->setObjectName(QStringLiteral("lblPhone"));
    phone->setStyleSheet(QStringLiteral("font-weight: bold; color: maroon"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(QStringLiteral("Запомнить пароль"), this);
    m_remember->setObjectName(QStringLiteral("cbSavePassword"));
    form->addRow(QStringLiteral("Оператор:"), op);
    form->addRow(QStringLiteral("Телефон:"), phone);
    form->addRow(QStringLiteral("Пароль:"), m_password);
    form->addRow(m_remember);
    m_enter = new QPushButton(QStringLiteral("Войти в Интернет-службу"), this);
    m_enter->setObjectName(QStringLiteral("bnEnter"));
    m_enter->setDefault(true);
    auto *exit = new QPushButton(QStringLiteral("Закрыть"), this);
    exit->setObjectName(QStringLiteral("bnExit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_enter);
    buttons->addWidget(exit);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    connect(m_password, &QLineEdit::textChanged, this, [this](const QString &t) { m_enter->setEnabled(!t.isEmpty()); });
    connect(m_enter, &QPushButton::clicked, this, &TfrmGoToIssa::enter);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    // The textChanged connection already exists, so setText also updates the enter button. A
    // non-empty remembered password counts as "remembered" and ticks the box.
    const QString remembered = m_store.password(m_login);
    m_password->setText(remembered);
    m_remember->setChecked(!remembered.isEmpty());
    m_enter->setEnabled(!remembered.isEmpty());
}

void TfrmGoToIssa::enter()
{
    const QString password = m_password->text();
    try {
        // A failure to store the password is logged, and the login still goes ahead.
        m_store.setPassword(m_login, password, m_remember->isChecked());
    } catch (...) {
        m_ctx.appendError(currentExceptionMessage());
    }
    // The first 16 hex digits of the login's SHA-1 name the profile folder, so the same login
    // always reopens the same profile and its cookies.
    const QString key
        = QString::fromLatin1(QCryptographicHash::hash(m_login.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    auto *browser = new CabinetBrowser(m_ctx.path(QStringLiteral("Cabinets/") + key), m_caption);
    browser->show();
    // The browser has no parent and deletes itself on close; the QPointer keeps the report from
    // touching a window that was already closed.
    QPointer<CabinetBrowser> shown(browser);
    browser->logIn(m_script, m_record, m_login, password, [shown](const QString &error) {
        if (!error.isEmpty() && shown)
            ShowNotice(shown, QMessageBox::Warning, shown->windowTitle(), error);
    });
    // The callback does not capture the dialog, so closing it here does not affect the login that
    // is under way.
    accept();
}

void SetCabinetOpener(WindowOpeners &openers, AppContext &ctx)
{
    // Each call builds a new dialog, shown window-modal by open(). Failures while building it are
    // logged and shown in a notice with no parent window.
    openers.cabinet = [&ctx](int n) {
        try {
            auto *dialog = new TfrmGoToIssa(ctx, n);
            dialog->open();
        } catch (...) {
            ctx.appendError(currentExceptionMessage());
            ShowNotice(nullptr, QMessageBox::Warning, ctx.programName, currentExceptionMessage());
        }
    };
}

} // namespace sdm
