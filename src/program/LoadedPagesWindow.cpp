/*
 * Shows an account's loaded pages in a browser view that cannot reach anything. Each page is
 * turned into bytes by LoadedPageBytes with the chosen code page and tag mode, held by Source
 * under a fresh address of the private scheme, and loaded. Guard blocks every other request and
 * StillPage every move away. Source, Guard and StillPage share one QUrl by reference,
 * m_source->url, so whatever showPage sets there is what all three allow. The opener keeps a
 * single window that is reused for every account.
 */
#include "program/LoadedPagesWindow.h"

#include "accounts/WindowPlacement.h"
#include "app/AppContext.h"
#include "face/Notice.h"
#include "face/WindowOpeners.h"
#include "face/WindowPlace.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace sdm {

namespace {

const QString kPlacementSection = QStringLiteral("LoadedPages Form");

// The viewer's documents come from memory under a scheme of their own: a document set as
// data cannot pass 2 MB, and its data address names a code page that outranks the page's
// code-page line. Only the viewer's own profile answers the scheme.
const QByteArray kPageScheme = QByteArrayLiteral("saldomir-page");

// A scheme counts only when it is known before the browser engine starts.
void registerPageScheme()
{
    QWebEngineUrlScheme scheme(kPageScheme);
    // Path syntax fits the "saldomir-page:N" addresses that showPage builds, which have no host
    // part.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}
Q_COREAPP_STARTUP_FUNCTION(registerPageScheme)

} // namespace

// Serves the one document shown; any other address of the scheme is refused.
class TfrmLoadedPages::Source : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    QUrl url;
    QByteArray bytes;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        // An old address from an earlier showing no longer matches and is refused. The bytes are
        // read at request time, so they must be set before the view asks.
        if (job->requestUrl() != url) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // The buffer is a child of the job and goes away with it.
        auto *body = new QBuffer(job);
        body->setData(bytes);
        body->open(QIODevice::ReadOnly);
        // No code page here: the document's own bytes say how it is read.
        job->reply(QByteArrayLiteral("text/html"), body);
    }
};

namespace {

// Shows what it is given and goes nowhere else: links, forms, redirects and scripts' moves
// are refused.
class StillPage : public QWebEnginePage
{
public:
    StillPage(QWebEngineProfile *profile, const QUrl &shown, QObject *parent)
        : QWebEnginePage(profile, parent), m_shown(shown)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        Q_UNUSED(isMainFrame)
        // Only the document the window itself sets; anything else is a move away.
        return (type == NavigationTypeTyped || type == NavigationTypeOther) && url == m_shown;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    // This is a reference to m_source->url, so it always follows the address shown now. The Source
    // must outlive this page, which the destructor's order keeps.
    const QUrl &m_shown;
};

} // namespace

// Nothing of the page leaves the program: every request but the document itself is refused.
class TfrmLoadedPages::Guard : public QWebEngineUrlRequestInterceptor
{
public:
    Guard(const QUrl &shown, QObject *parent) : QWebEngineUrlRequestInterceptor(parent), m_shown(shown) {}
    // The number of refused requests, reported by blockedRequests().
    int blocked = 0;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        // about: addresses pass so the engine's own blank pages still work.
        if (url == m_shown || url.scheme() == QLatin1String("about"))
            return;
        info.block(true);
        ++blocked;
    }

private:
    const QUrl &m_shown;
};

TfrmLoadedPages::TfrmLoadedPages(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmLoadedPages"));
    setWindowTitle(QStringLiteral("Загруженная информация по телефону"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    m_headerLabel = new QLabel(this);
    m_headerLabel->setObjectName(QStringLiteral("plHeader"));
    v->addWidget(m_headerLabel);

    auto *codes = new QHBoxLayout;
    codes->addWidget(new QLabel(QStringLiteral("Кодировка:"), this));
    m_win1251 = new QRadioButton(QStringLiteral("Win1251"), this);
    m_win1251->setObjectName(QStringLiteral("rbWin1251"));
    m_utf8 = new QRadioButton(QStringLiteral("UTF-8"), this);
    m_utf8->setObjectName(QStringLiteral("rbUTF8"));
    m_koi8 = new QRadioButton(QStringLiteral("KOI8-R"), this);
    m_koi8->setObjectName(QStringLiteral("rbKOI8"));
    m_showTags = new QPushButton(QStringLiteral("Показать HTML-теги"), this);
    m_showTags->setObjectName(QStringLiteral("bnEncodeHTML"));
    m_showTags->setCheckable(true);
    for (QRadioButton *b : {m_win1251, m_utf8, m_koi8}) {
        codes->addWidget(b);
        // toggled fires for the button going off and the one coming on; only the one coming on
        // redraws, so a change redraws once.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                showPage(m_current);
        });
    }
    codes->addWidget(m_showTags);
    codes->addStretch();
    connect(m_showTags, &QPushButton::toggled, this, [this] { showPage(m_current); });
    v->addLayout(codes);

    // A profile of its own, kept in memory only, whose every request is looked at.
    m_profile = new QWebEngineProfile(this);
    // Source comes first: Guard and StillPage bind references to its url.
    m_source = new Source(m_profile);
    m_profile->installUrlSchemeHandler(kPageScheme, m_source);
    m_guard = new Guard(m_source->url, m_profile);
    m_profile->setUrlRequestInterceptor(m_guard);
    auto *page = new StillPage(m_profile, m_source->url, this);
    // Scripts, images and plug-ins are off, so a shown page runs nothing and asks for no pictures.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WB"));
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    v->addWidget(m_view, 1);

    auto *nav = new QHBoxLayout;
    nav->addWidget(new QLabel(QStringLiteral("Показана страница:"), this));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblViewPage"));
    QFont bold = m_pageLabel->font();
    bold.setBold(true);
    m_pageLabel->setFont(bold);
    m_previous = new QPushButton(QStringLiteral("<<<"), this);
    m_previous->setObjectName(QStringLiteral("bnPred"));
    m_next = new QPushButton(QStringLiteral(">>>"), this);
    m_next->setObjectName(QStringLiteral("bnNext"));
    auto *saveButton = new QPushButton(QStringLiteral("Сохранить на диск"), this);
    saveButton->setObjectName(QStringLiteral("bnSave"));
    nav->addWidget(m_pageLabel);
    nav->addWidget(m_previous);
    nav->addWidget(m_next);
    nav->addStretch();
    nav->addWidget(saveButton);
    v->addLayout(nav);
    // showPage ignores indexes out of range, but the buttons are disabled at the ends anyway.
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_current - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_current + 1); });
    connect(saveButton, &QPushButton::clicked, this, &TfrmLoadedPages::save);
    chooseFile = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(this, QString(), proposed, QStringLiteral("*.html"));
    };

    resize(900, 650);
    // The default size holds only until a saved placement is restored over it.
    RestoreWindowPlace(this, ctx.optionsIni, kPlacementSection);
}

TfrmLoadedPages::~TfrmLoadedPages()
{
    // The page goes before its profile; the view does not own it.
    QWebEnginePage *page = m_view->page();
    delete m_view;
    delete page;
    // Errors while saving the placement are logged, not thrown out of the destructor.
    try {
        SaveWindowPlace(this, m_ctx.optionsIni, kPlacementSection);
    } catch (...) {
        m_ctx.appendError(currentExceptionMessage());
    }
}

int TfrmLoadedPages::blockedRequests() const { return m_guard->blocked; }

void TfrmLoadedPages::setPages(const QString &header, const QStringList &pages)
{
    m_header = header;
    m_pages = pages;
    m_headerLabel->setText(QStringLiteral("   ") + header);
    // The last page is shown first. Example: with 3 pages the label reads "3 (3)" and ">>>" is
    // disabled. An empty list leaves everything as it was.
    showPage(int(m_pages.size()));
}

PageCodePage TfrmLoadedPages::codePage() const
{
    if (m_win1251->isChecked())
        return PageCodePage::Win1251;
    if (m_utf8->isChecked())
        return PageCodePage::Utf8;
    if (m_koi8->isChecked())
        return PageCodePage::Koi8;
    // None is what is returned before any radio button has been checked.
    return PageCodePage::None;
}

void TfrmLoadedPages::showPage(int i)
{
    // Indexes are 1-based.
    if (i < 1 || i > m_pages.size())
        return;
    m_current = i;
    m_pageLabel->setText(QStringLiteral("%1 (%2)").arg(m_current).arg(m_pages.size()));
    m_previous->setEnabled(m_current > 1);
    m_next->setEnabled(m_current < m_pages.size());
    // A new address for each showing, so that the browser asks again.
    m_source->url = QUrl(QStringLiteral("%1:%2").arg(QLatin1String(kPageScheme)).arg(++m_shown));
    m_source->bytes = LoadedPageBytes(m_pages[i - 1], codePage(), m_showTags->isChecked());
    m_view->setUrl(m_source->url);
}

void TfrmLoadedPages::save()
{
    // m_current is still 0 until a page has been shown.
    if (m_current < 1)
        return;
    const QString path = chooseFile(LoadedPageFileName(m_header, m_current));
    if (path.isEmpty())
        return;
    try {
        // The page text is saved as it is stored, not the re-encoded bytes on screen.
        guarded("TfrmLoadedPages.bnSaveClick", [&] { writeTextFileAtomic(path, m_pages[m_current - 1]); });
    } catch (...) {
        ShowNotice(this, QMessageBox::Critical, windowTitle(), currentExceptionMessage());
    }
}

void SetLoadedPagesOpener(WindowOpeners &openers, AppContext &ctx)
{
    openers.loadedPages = [&ctx](int n) {
        // One window across calls. The QPointer turns null once the window closes and deletes
        // itself, and the next call builds a new one. An account with no pages leaves the current
        // window untouched.
        static QPointer<TfrmLoadedPages> window;
        const QStringList pages = ctx.issas[n].Pages;
        if (pages.isEmpty())
            return;
        if (!window)
            window = new TfrmLoadedPages(ctx);
        window->setPages(PhoneHumanInfo(ctx.issas[n]), pages);
        window->show();
        window->raise();
        window->activateWindow();
    };
}

} // namespace sdm
