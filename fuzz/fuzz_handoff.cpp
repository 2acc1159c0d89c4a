// Pages and addresses are outside input: the page classification and the rebuilding of XML
// answers from the browser's viewer page must take any bytes without crashing or raising.
#include "accounts/OperatorHosts.h"
#include "handoff/PageText.h"
#include "handoff/SecretMask.h"
#include "handoff/WhatKindOfFile.h"
#include "util/Cp1251.h"

#include <cstddef>
#include <cstdint>

using namespace sdm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const OperatorHosts hosts;
    const QString input = fromCp1251(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    // The first line serves as the address (and, its start, the password to mask: the user's
    // own, so of a password's length), the rest as the page.
    const int nl = input.indexOf(QLatin1Char('\n'));
    const QString address = nl < 0 ? input : input.left(nl);
    const QString html = nl < 0 ? QString() : input.mid(nl + 1);
    const QString password = address.left(64);

    KindContext ctx;
    ctx.hosts = &hosts;
    ctx.entryLoginUrl = [&](const QString &) { return address; };
    ctx.lastHtml = html;
    const KindResult r = WhatKindOfFile(html, address, ctx);
    if (r.kind < 0 || r.kind > 93)
        __builtin_trap();

    XmlAnswerFromViewerPage(html, html);
    XmlAnswerFromViewerPage(html, QString());
    RestoreXmlText(html);
    HtmlEscape(html);
    SiteRoot(address);
    const QString masked = MaskPassword(html, password);
    if (password.size() >= 3 && !password.contains(QLatin1Char('*')) && masked.contains(password))
        __builtin_trap();
    return 0;
}
