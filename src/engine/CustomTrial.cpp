/*
 * Runs a trial operator query in a browser of its own. Start builds the request and navigates.
 * Every BeforeNavigate stores the address and reports it. Every completed document has its source
 * read again, and failed reads are retried until the source is reported or the read fails for
 * good.
 */
#include "engine/CustomTrial.h"

#include "engine/EmbeddedBrowser.h"
#include "query/CustomOperatorRequest.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QTimer>

namespace sdm {

CustomTrial::CustomTrial(QObject *parent) : QObject(parent), m_browser(std::make_unique<EmbeddedBrowser>())
{
    connect(m_browser.get(), &EmbeddedBrowser::BeforeNavigate, this, [this](const QString &address) {
        m_url = address;
        Q_EMIT urlChanged(m_url);
    });
    // Each completed document starts its own count of read attempts from zero.
    connect(m_browser.get(), &EmbeddedBrowser::DocumentComplete, this, [this](const QString &) { readSource(0); });
}

CustomTrial::~CustomTrial() = default;

void CustomTrial::readSource(int attempt)
{
    // A document that has just replaced the previous one may leave the first script
    // unanswered: ask again a little later.
    constexpr int kAttempts = 10;
    try {
        m_source = m_browser->SavedSource();
    } catch (...) {
        const QString message = currentExceptionMessage();
        // Attempts 0 to 9 give ten reads, nine retries 200 ms apart, before failed is emitted; a
        // retry timer tied to this object is dropped when the object is destroyed.
        if (attempt + 1 < kAttempts)
            QTimer::singleShot(200, this, [this, attempt] { readSource(attempt + 1); });
        else
            Q_EMIT failed(message);
        return;
    }
    // m_source changes only on a successful read, so after failed it still holds the previous
    // document's source.
    Q_EMIT sourceChanged(m_source);
}

void CustomTrial::Start(const TCustomOperator &definition, const QString &login, const QString &password)
{
    const CustomRequest request = BuildCustomRequest(definition, login, password);
    if (request.get) {
        m_browser->Navigate2(AddTrialCacheParam(request.url), 0, QByteArray(), QString());
    } else {
        // Non-null post data turns the request into a POST; the body goes out in CP1251 as a form.
        m_browser->Navigate2(request.url, 0, toCp1251(request.body),
                             QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n"));
    }
}

} // namespace sdm
