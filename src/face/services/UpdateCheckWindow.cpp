/*
 * Runs one update check in a small tool window. start resolves the host and hands the version file
 * address to an UpdateFetch child, whose answered or failed signal comes back to takeAnswer or
 * takeFailure. DecideUpdate turns an answer into what to store and what to show. Stored values go
 * into both the context and the options file before anything is shown. Ending without showing
 * anything, and closing a shown window, both emit finished, at most once thanks to m_finished.
 */
#include "face/services/UpdateCheckWindow.h"

#include "app/AppContext.h"
#include "face/WindowPlace.h"
#include "face/services/UpdateCheck.h"
#include "util/Version.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QVBoxLayout>

namespace sdm {

UpdateCheckWindow::UpdateCheckWindow(AppContext &ctx, bool silent, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_ctx(ctx), m_silent(silent), m_message(new QLabel(this)),
      m_fetch(new UpdateFetch(this))
{
    setObjectName(QStringLiteral("UpdateCheckWindow"));
    setWindowTitle(UpdateCheckCaption(ctx.programName));
    // Closing only hides the window, so the object stays alive after close while finished() is
    // handled.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_message->setObjectName(QStringLiteral("lbMessage"));
    m_message->setWordWrap(true);
    // Messages are rich text so the download link can be clicked; every other text is HTML-escaped
    // before it reaches the label.
    m_message->setTextFormat(Qt::RichText);
    m_message->setOpenExternalLinks(false);
    m_message->setMinimumWidth(300);
    // The label does not open links itself; linkActivated hands the address to QDesktopServices.
    connect(m_message, &QLabel::linkActivated, this,
            [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addLayout(buttons);

    connect(m_fetch, &UpdateFetch::answered, this, &UpdateCheckWindow::takeAnswer);
    connect(m_fetch, &UpdateFetch::failed, this, &UpdateCheckWindow::takeFailure);
}

void UpdateCheckWindow::start(int random)
{
    QString error;
    m_host = VersionHostFromOption(m_ctx.options.VersionHost, &error);
    // With an empty host a silent check ends unseen. An interactive one shows the parser's reason
    // for refusing, or the no-host text when the option was simply empty.
    if (m_host.isEmpty()) {
        if (m_silent) {
            end();
            return;
        }
        showMessage((error.isEmpty() ? QString::fromUtf8(kNoVersionHostText) : error).toHtmlEscaped());
        return;
    }
    if (!m_silent)
        showMessage(QString::fromUtf8(kCheckInProgressText).toHtmlEscaped());
    // A caller can pass a fixed number to get a repeatable address; otherwise a number from 0 to
    // 999999 is drawn, and 42, for example, gives "...txt?r=42".
    if (random < 0)
        random = int(QRandomGenerator::global()->bounded(1000000));
    m_fetch->start(VersionFileUrl(m_host, m_ctx.programName, random), m_ctx.programName);
}

void UpdateCheckWindow::takeAnswer(const QString &body)
{
    const UpdateDecision d
        = DecideUpdate(body, m_silent, m_ctx.misc.LastKnownVer, m_host, QLatin1String(kProgramVersion));
    const QString updates = QStringLiteral("Updates");
    // Both settings are stored in memory and in the ini file before the show decision, so they
    // persist even when the window then closes without showing anything.
    if (d.writeLastRequest) {
        m_ctx.misc.UpdatesLastRequest = toOleDate(m_ctx.now());
        WriteDateTimeValue(m_ctx.optionsIni, updates, QStringLiteral("LastRequest"), m_ctx.misc.UpdatesLastRequest);
    }
    if (!d.newLastKnownVer.isEmpty()) {
        m_ctx.misc.LastKnownVer = d.newLastKnownVer;
        m_ctx.optionsIni.writeString(updates, QStringLiteral("LastKnownVer"), d.newLastKnownVer);
    }
    if (!d.show) {
        end();
        return;
    }
    QString html = d.message.toHtmlEscaped();
    // Only a valid link wraps the escaped message; the URL is fully encoded and escaped again so
    // that quotes cannot break the href attribute.
    if (d.link.isValid())
        html = QStringLiteral("<a href=\"%1\">%2</a>").arg(d.link.toString(QUrl::FullyEncoded).toHtmlEscaped(), html);
    showMessage(html);
}

void UpdateCheckWindow::takeFailure(const QString &message)
{
    if (m_silent) {
        end();
        return;
    }
    showMessage(message.toHtmlEscaped());
}

QString UpdateCheckWindow::messageText() const { return m_message->text(); }

void UpdateCheckWindow::showMessage(const QString &html)
{
    m_message->setText(html);
    adjustSize();
    show();
    PlaceBottomRight(this); // once shown, the frame has its size
}

void UpdateCheckWindow::end()
{
    // A shown window is closed so that closeEvent emits finished; a hidden one emits here, and
    // m_finished stops a second emission.
    if (isVisible())
        close(); // closeEvent reports the end
    else if (!m_finished) {
        m_finished = true;
        Q_EMIT finished();
    }
}

void UpdateCheckWindow::closeEvent(QCloseEvent *e)
{
    // Runs for the close button and for end(); m_finished keeps finished() to one emission however
    // many closes arrive.
    QWidget::closeEvent(e);
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished();
    }
}

} // namespace sdm
