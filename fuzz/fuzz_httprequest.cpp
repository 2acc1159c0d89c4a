// The information page's request reader gets whatever anyone who reaches the port sends, in
// pieces of any size. For any bytes: a complete request never claims more than it was given
// nor more than the limits allow; a buffer as large as the limits always decides (a client
// cannot stall its connection with bytes the reader neither takes nor refuses); and reading a
// stream as it arrives decides each request as reading it whole does.
#include "util/HttpRequestReader.h"

#include <cstddef>
#include <cstdint>

using namespace sdm;

namespace {

// Small limits, so that the fuzzer reaches them.
const HttpRequestLimits kLimits{256, 64};
const qsizetype kRoom = qsizetype(kLimits.maxHeadBytes) + kLimits.maxBodyBytes + 4;

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

ReadHttpRequest readChecked(const QByteArray &in)
{
    const ReadHttpRequest r = readHttpRequest(in, kLimits);
    switch (r.state) {
    case ReadHttpRequest::Complete:
        check(r.consumed > 0 && r.consumed <= in.size() && r.consumed <= kRoom);
        check(r.body.size() <= kLimits.maxBodyBytes);
        check(r.method == "GET" || r.method == "HEAD" || r.method == "POST");
        (void)httpRequestPath(r.target);
        break;
    case ReadHttpRequest::Error: check(r.status >= 400 && r.status < 600); break;
    case ReadHttpRequest::Incomplete: check(in.size() < kRoom); break;
    }
    return r;
}

// The same decision: what an answer and the rest of the stream depend on.
bool same(const ReadHttpRequest &a, const ReadHttpRequest &b)
{
    return a.state == b.state && a.status == b.status && a.consumed == b.consumed && a.method == b.method
           && a.target == b.target && a.keepAlive == b.keepAlive && a.host == b.host && a.body == b.body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte chooses the size of the pieces the stream arrives in.
    if (size == 0)
        return 0;
    const int piece = 1 + data[0] % 32;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));

    // As the server reads: take at most kRoom bytes, decide, drop what a request used.
    QByteArray whole = stream;
    QByteArray buffer;
    qsizetype fed = 0;
    while (true) {
        const qsizetype take = qMin<qsizetype>(piece, qMin(kRoom - buffer.size(), stream.size() - fed));
        buffer += stream.mid(fed, take);
        fed += take;
        const ReadHttpRequest r = readChecked(buffer);
        if (r.state == ReadHttpRequest::Incomplete) {
            if (fed == stream.size())
                break;
            continue;
        }
        // Read at once, the bytes that were there decide the same.
        check(same(r, readChecked(whole.left(qMax(buffer.size(), kRoom)))));
        if (r.state == ReadHttpRequest::Error)
            break;
        buffer.remove(0, r.consumed);
        whole.remove(0, r.consumed);
    }
    return 0;
}
