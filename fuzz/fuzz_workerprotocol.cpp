// The worker's frames come from another process that may have gone wrong (or from the
// program, for a worker): any bytes, fed in pieces of any size, must give whole messages
// or a failed stream, never more than the caps allow; a message must decode as a job or an
// answer or be refused with SdmError, and what decodes must encode and decode the same.
#include "query/WorkerProtocol.h"
#include "util/SdmError.h"

#include <QCborValue>

#include <cstddef>
#include <cstdint>

using namespace sdm;

namespace {

QVector<QCborMap> readInPieces(const QByteArray &bytes, const QByteArray &pieces, FrameReader &reader)
{
    QVector<QCborMap> out;
    int at = 0;
    for (int i = 0; at < bytes.size(); ++i) {
        const int piece = pieces.isEmpty() ? int(bytes.size()) : 1 + uchar(pieces.at(i % pieces.size())) % 64;
        reader.append(bytes.mid(at, piece));
        at += piece;
        while (auto m = reader.next())
            out << *m;
    }
    return out;
}

void decodeAgain(const QCborMap &m)
{
    try {
        const QueryJob job = decodeJob(m);
        const QueryJob again = decodeJob(encodeJob(job));
        if (again.id != job.id || again.n != job.n || again.options != job.options
            || again.row.Password != job.row.Password || again.record.Pages != job.record.Pages)
            __builtin_trap();
    } catch (const SdmError &) {
    }
    try {
        const QueryAnswer answer = decodeAnswer(m);
        const QueryAnswer again = decodeAnswer(encodeAnswer(answer));
        if (again.id != answer.id || again.errors != answer.errors || again.services.size() != answer.services.size()
            || again.record.ErrorMsg != answer.record.ErrorMsg)
            __builtin_trap();
    } catch (const SdmError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first bytes choose the sizes of the pieces the stream arrives in.
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const int split = input.isEmpty() ? 0 : uchar(input.at(0)) % 8;
    const QByteArray pieces = input.mid(1, split);
    const QByteArray stream = input.mid(1 + split);

    FrameReader whole;
    const QVector<QCborMap> messages = readInPieces(stream, QByteArray(), whole);
    FrameReader inPieces;
    const QVector<QCborMap> again = readInPieces(stream, pieces, inPieces);
    // How the bytes arrive changes nothing.
    if (messages.size() != again.size() || whole.failed() != inPieces.failed() || whole.error() != inPieces.error())
        __builtin_trap();
    for (int i = 0; i < messages.size(); ++i) {
        if (QCborValue(messages[i]).toCbor() != QCborValue(again[i]).toCbor())
            __builtin_trap();
        decodeAgain(messages[i]);
    }
    if (whole.failed() && (whole.error().isEmpty() || whole.pending() != 0))
        __builtin_trap();
    return 0;
}
