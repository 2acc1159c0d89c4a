#include "engine/CustomTrial.h"

#include "engine/EmbeddedBrowser.h"
#include "query/CustomOperatorRequest.h"
#include "util/Cp1251.h"

namespace sdm {

CustomTrial::CustomTrial(QObject *parent) : QObject(parent), m_browser(std::make_unique<EmbeddedBrowser>())
{
    connect(m_browser.get(), &EmbeddedBrowser::BeforeNavigate, this, [this](const QString &address) {
        m_url = address;
        Q_EMIT urlChanged(m_url);
    });
    connect(m_browser.get(), &EmbeddedBrowser::DocumentComplete, this, [this](const QString &) {
        m_source = m_browser->SavedSource();
        Q_EMIT sourceChanged(m_source);
    });
}

CustomTrial::~CustomTrial() = default;

void CustomTrial::Start(const TCustomOperator &definition, const QString &login, const QString &password)
{
    const CustomRequest request = BuildCustomRequest(definition, login, password);
    if (request.get) {
        m_browser->Navigate2(AddTrialCacheParam(request.url), 0, QByteArray(), QString());
    } else {
        m_browser->Navigate2(request.url, 0, toCp1251(request.body),
                             QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n"));
    }
}

} // namespace sdm
