/*
 * Converts the worker protocol's messages to CBOR maps and back, and splits the byte stream into
 * length-prefixed frames. A record struct is encoded from a table of its fields, and the same
 * table drives decoding. The nested parts of a job (the settings row and the custom operator) are
 * built by hand around those tables. Decoding checks each value's CBOR type and integer range and
 * raises SdmError with a dotted path such as "job.row.ExSetup.AddUrl"; a missing key keeps the
 * struct's default. FrameReader checks the length, the item and depth caps, the parse and the
 * version, in that order, and after the first fault it clears its buffer and stays failed.
 */
#include "query/WorkerProtocol.h"

#include "util/SdmError.h"

#include <QCborArray>
#include <QCborParserError>
#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>
#include <limits>
#include <variant>

namespace sdm {

namespace {

// The version and type keys are spelled once here and shared by message(), messageType() and
// FrameReader::next.
const QString kV = QStringLiteral("v");
const QString kType = QStringLiteral("type");

// One field of a struct: its name in the map and where it lives. Every field of the
// structs below is listed once; encoding and decoding read the same list.
template <class S>
struct Field
{
    // The name comes from stringifying the member in SDM_F, so it is exactly the key on the wire:
    // renaming a struct member renames its key, and the other side then sees the old key as
    // missing.
    const char *name;
    // std::visit picks the lambda branch by the member's type. qint32, quint8 and quint16 share
    // the last branch of both encodeFields and decodeFields, and decoding still checks each
    // against its own range.
    std::variant<QString S::*, QStringList S::*, Money S::*, double S::*, qint32 S::*, quint8 S::*, quint16 S::*,
                 bool S::*>
        member;
};

// For example, SDM_F(TIssa, Balance) expands to Field<TIssa>{"Balance", &TIssa::Balance}.
#define SDM_F(S, f)                                                                                                    \
    Field<S> { #f, &S::f }

// The table is a function-local static, built on the first call and returned by reference, so each
// encode or decode reuses it.
const std::vector<Field<TIssa>> &issaFields()
{
    static const std::vector<Field<TIssa>> f{
        SDM_F(TIssa, PhoneID),       SDM_F(TIssa, LicSchet),      SDM_F(TIssa, Contract),
        SDM_F(TIssa, Alias),         SDM_F(TIssa, UserName),      SDM_F(TIssa, PhoneNumber),
        SDM_F(TIssa, PhoneReal),     SDM_F(TIssa, TarifPlan),     SDM_F(TIssa, BlockStatus),
        SDM_F(TIssa, AnyString),     SDM_F(TIssa, Balance),       SDM_F(TIssa, Balance2),
        SDM_F(TIssa, Balance3),      SDM_F(TIssa, SpendBalance),  SDM_F(TIssa, KreditLimit),
        SDM_F(TIssa, UslugiOn),      SDM_F(TIssa, UslugiOnText),  SDM_F(TIssa, BalanceRUB),
        SDM_F(TIssa, Currenc),       SDM_F(TIssa, Average),       SDM_F(TIssa, RealAverage),
        SDM_F(TIssa, TurnOff),       SDM_F(TIssa, TurnOffStr),    SDM_F(TIssa, CalcTurnOff),
        SDM_F(TIssa, Recomend),      SDM_F(TIssa, SMS),           SDM_F(TIssa, SMS_USD),
        SDM_F(TIssa, SMS_RUB),       SDM_F(TIssa, Minutes),       SDM_F(TIssa, MinDelta),
        SDM_F(TIssa, MinDeltaQuery), SDM_F(TIssa, MinAverage),    SDM_F(TIssa, SpendMin),
        SDM_F(TIssa, Seconds),       SDM_F(TIssa, MinSonet),      SDM_F(TIssa, MinLocal),
        SDM_F(TIssa, JeansExpired),  SDM_F(TIssa, BeeExpired),    SDM_F(TIssa, BalDelta),
        SDM_F(TIssa, BalDeltaQuery), SDM_F(TIssa, NoChangeDays),  SDM_F(TIssa, ObPlat),
        SDM_F(TIssa, Internet),      SDM_F(TIssa, InternetUSD),   SDM_F(TIssa, InternetRUB),
        SDM_F(TIssa, USDRate),       SDM_F(TIssa, LastQueryTime), SDM_F(TIssa, Success),
        SDM_F(TIssa, ErrorMsg),      SDM_F(TIssa, Pages),         SDM_F(TIssa, RequestState),
    };
    return f;
}

// The ExSetup fields of a settings row; they travel as the nested map job.row.ExSetup.
const std::vector<Field<TExSetupPhone>> &exSetupFields()
{
    using E = TExSetupPhone;
    static const std::vector<Field<E>> f{
        SDM_F(E, Individual),
        SDM_F(E, BalanceLessThen),
        SDM_F(E, TurnOffLessThen),
        SDM_F(E, PauseBeforeRequest),
        SDM_F(E, PhoneDescription),
        SDM_F(E, Indication),
        SDM_F(E, IndicColor),
        SDM_F(E, IndividAverage),
        SDM_F(E, CalcAverageDays),
        SDM_F(E, AverageDays),
        SDM_F(E, CalcAverageBegin),
        SDM_F(E, AverageBegin),
        SDM_F(E, BalanceNotChangedMoreThen),
        SDM_F(E, MultDiv),
        SDM_F(E, mdOperation),
        SDM_F(E, mdConstant),
        SDM_F(E, AddUrl),
        SDM_F(E, ShowInBallon),
        SDM_F(E, IgnoreAutoRequest),
        SDM_F(E, IgnoreZerroIsError),
        SDM_F(E, IgnoreForTotalSumm),
        SDM_F(E, IgnoreForMinBalanceInTray),
    };
    return f;
}

// One parsing block; each custom operator carries five of them, one under each key in
// kCustomParts.
const std::vector<Field<TCustomOperatorParsing>> &parsingFields()
{
    using P = TCustomOperatorParsing;
    static const std::vector<Field<P>> f{
        SDM_F(P, Enabled), SDM_F(P, IsRegExpr), SDM_F(P, StrBefore), SDM_F(P, StrAfter), SDM_F(P, RegExpr),
    };
    return f;
}

#undef SDM_F

// Every decode check throws through here, so callers of decodeJob and decodeAnswer deal with a
// single exception type.
[[noreturn]] void fail(const QString &what) { throw SdmError(what); }

// Writes every field in the table, defaults included, so the encoded map always has all its keys.
// Money goes out as its raw integer, bools as CBOR true/false, and the small integer types widened
// to qint64.
template <class S>
QCborMap encodeFields(const S &s, const std::vector<Field<S>> &fields)
{
    QCborMap m;
    for (const Field<S> &f : fields) {
        const QString key = QLatin1String(f.name);
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(s.*member)>;
                const T &v = s.*member;
                if constexpr (std::is_same_v<T, QString>)
                    m.insert(key, v);
                else if constexpr (std::is_same_v<T, QStringList>)
                    m.insert(key, QCborArray::fromStringList(v));
                else if constexpr (std::is_same_v<T, Money>)
                    m.insert(key, v.raw());
                else if constexpr (std::is_same_v<T, double>)
                    m.insert(key, v);
                else if constexpr (std::is_same_v<T, bool>)
                    m.insert(key, v);
                else
                    m.insert(key, qint64(v));
            },
            f.member);
    }
    return m;
}

// Rejects any CBOR value that is not an integer, so 3.0 fails even though it is whole. Range
// example: for quint8, 300 > 255 fails with "вне допустимого диапазона", while for qint64 the
// bounds equal the type's own and any integer passes.
template <class T>
T integerOf(const QCborValue &v, const QString &where)
{
    if (!v.isInteger())
        fail(where + QStringLiteral(": нужно целое число"));
    const qint64 x = v.toInteger();
    if (x < qint64(std::numeric_limits<T>::min()) || x > qint64(std::numeric_limits<T>::max()))
        fail(where + QStringLiteral(": число вне допустимого диапазона"));
    return T(x);
}

// Walks the table rather than the map, so keys the map has but the table lacks are ignored. A key
// that is absent leaves the field as it was, and a key of the wrong type throws, naming what + "."
// + key.
template <class S>
void decodeFields(const QCborMap &m, S &s, const std::vector<Field<S>> &fields, const QString &what)
{
    for (const Field<S> &f : fields) {
        const QString key = QLatin1String(f.name);
        // QCborMap::value returns an undefined value for a missing key, which is why undefined
        // counts as absent. An explicit CBOR undefined is skipped the same way.
        const QCborValue v = m.value(key);
        if (v.isUndefined())
            continue;
        const QString where = what + QLatin1Char('.') + key;
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(s.*member)>;
                T &out = s.*member;
                if constexpr (std::is_same_v<T, QString>) {
                    if (!v.isString())
                        fail(where + QStringLiteral(": нужна строка"));
                    out = v.toString();
                } else if constexpr (std::is_same_v<T, QStringList>) {
                    if (!v.isArray())
                        fail(where + QStringLiteral(": нужен список строк"));
                    // A non-string element throws before out is assigned, so the field is never
                    // left half filled.
                    QStringList list;
                    for (const QCborValue &e : v.toArray()) {
                        if (!e.isString())
                            fail(where + QStringLiteral(": нужен список строк"));
                        list << e.toString();
                    }
                    out = list;
                } else if constexpr (std::is_same_v<T, Money>) {
                    out = Money::fromRaw(integerOf<qint64>(v, where));
                } else if constexpr (std::is_same_v<T, double>) {
                    // Integers are accepted and converted, so 5 and 5.0 both decode to 5.0.
                    if (!v.isDouble() && !v.isInteger())
                        fail(where + QStringLiteral(": нужно число"));
                    out = v.toDouble();
                } else if constexpr (std::is_same_v<T, bool>) {
                    if (!v.isBool())
                        fail(where + QStringLiteral(": нужно да/нет"));
                    out = v.toBool();
                } else {
                    out = integerOf<T>(v, where);
                }
            },
            f.member);
    }
}

// stringOf, boolOf, mapOf and arrayOf share one rule: absent gives an empty or false value,
// present with the wrong type throws. Because mapOf returns an empty map for a missing nested
// record, decoding it yields a default struct.
QString stringOf(const QCborMap &m, const QString &key, const QString &what)
{
    const QCborValue v = m.value(key);
    if (v.isUndefined())
        return {};
    if (!v.isString())
        fail(what + QLatin1Char('.') + key + QStringLiteral(": нужна строка"));
    return v.toString();
}

bool boolOf(const QCborMap &m, const QString &key, const QString &what)
{
    const QCborValue v = m.value(key);
    if (v.isUndefined())
        return false;
    if (!v.isBool())
        fail(what + QLatin1Char('.') + key + QStringLiteral(": нужно да/нет"));
    return v.toBool();
}

QCborMap mapOf(const QCborMap &m, const QString &key, const QString &what)
{
    const QCborValue v = m.value(key);
    if (v.isUndefined())
        return {};
    if (!v.isMap())
        fail(what + QLatin1Char('.') + key + QStringLiteral(": нужна запись"));
    return v.toMap();
}

QCborArray arrayOf(const QCborMap &m, const QString &key, const QString &what)
{
    const QCborValue v = m.value(key);
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        fail(what + QLatin1Char('.') + key + QStringLiteral(": нужен список"));
    return v.toArray();
}

// A missing or non-string type compares as an empty string; the error names both the expected and
// the received type.
void expectType(const QCborMap &m, const QString &type)
{
    if (messageType(m) != type)
        fail(QStringLiteral("ожидалось сообщение \"%1\", пришло \"%2\"").arg(type, messageType(m)));
}

// kCustomParts and the table in customPart run in parallel, so index i pairs a key with a member.
// Both have five entries, matching the bound of the loops in encodeCustom and decodeCustom.
const QString kCustomParts[] = {QStringLiteral("Balance"), QStringLiteral("Internet"), QStringLiteral("Minutes"),
                                QStringLiteral("Expired"), QStringLiteral("AnyStr")};

// Returns a pointer to member, so c.*customPart(i) reaches the same field on a const operator
// while encoding and on a mutable one while decoding.
TCustomOperatorParsing TCustomOperator::*customPart(int i)
{
    static TCustomOperatorParsing TCustomOperator::*const parts[]
        = {&TCustomOperator::Balance, &TCustomOperator::Internet, &TCustomOperator::Minutes, &TCustomOperator::Expired,
           &TCustomOperator::AnyStr};
    return parts[i];
}

QCborMap encodeCustom(const TCustomOperator &c)
{
    QCborMap m;
    m.insert(QStringLiteral("URL"), c.URL);
    m.insert(QStringLiteral("QueryString"), c.QueryString);
    m.insert(QStringLiteral("UseGet"), c.UseGet);
    for (int i = 0; i < 5; ++i)
        m.insert(kCustomParts[i], encodeFields(c.*customPart(i), parsingFields()));
    return m;
}

// A missing part map decodes as empty and leaves that part at its defaults. Error paths look like
// "job.row.Custom.Balance.RegExpr".
TCustomOperator decodeCustom(const QCborMap &m, const QString &what)
{
    TCustomOperator c;
    c.URL = stringOf(m, QStringLiteral("URL"), what);
    c.QueryString = stringOf(m, QStringLiteral("QueryString"), what);
    c.UseGet = boolOf(m, QStringLiteral("UseGet"), what);
    for (int i = 0; i < 5; ++i)
        decodeFields(mapOf(m, kCustomParts[i], what), c.*customPart(i), parsingFields(),
                     what + QLatin1Char('.') + kCustomParts[i]);
    return c;
}

} // namespace

// Example: a 300-byte body gets the prefix 00 00 01 2C. Size is not capped here; FrameReader
// refuses any body above kMaxWorkerFrameBytes.
QByteArray encodeFrame(const QCborMap &message)
{
    const QByteArray body = message.toCborValue().toCbor();
    // Leaving the bytes uninitialized is enough because qToBigEndian overwrites all four of them.
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), frame.data());
    return frame + body;
}

namespace {

// Walks one CBOR item without building values, counting items and depth; the reason the
// frame goes beyond the caps, or nothing. Stops at the first item beyond them, so a frame
// of millions of items costs no more than its bytes.
class CapsCheck
{
public:
    explicit CapsCheck(const QByteArray &body) : m_reader(body) {}
    QString run()
    {
        item(0);
        return m_why;
    }

private:
    // The count is taken before the kind is looked at, so each tag, container and leaf counts as
    // one item. The method returns false either on a cap or on a reader error, and only a cap sets
    // m_why, so a malformed body yields an empty reason.
    bool item(int depth)
    {
        if (++m_items > kMaxWorkerFrameItems) {
            m_why = QStringLiteral("больше %1 элементов").arg(kMaxWorkerFrameItems);
            return false;
        }
        // A tag and its value stay at the same depth, so tags add items but not nesting.
        if (m_reader.isTag()) {
            m_reader.next(); // to the tagged value
            return m_reader.lastError() == QCborError::NoError ? item(depth) : false;
        }
        if (m_reader.isArray() || m_reader.isMap()) {
            // The top-level container is at depth 0, so sixteen nested containers pass and a
            // seventeenth, reached at depth 16, is refused.
            if (depth >= kMaxWorkerFrameDepth) {
                m_why = QStringLiteral("вложенность больше %1").arg(kMaxWorkerFrameDepth);
                return false;
            }
            if (!m_reader.enterContainer())
                return false;
            while (m_reader.lastError() == QCborError::NoError && m_reader.hasNext())
                if (!item(depth + 1))
                    return false;
            return m_reader.lastError() == QCborError::NoError && m_reader.leaveContainer();
        }
        return m_reader.next(); // strings are skipped in chunks, other values are leaves
    }

    QCborStreamReader m_reader;
    qint64 m_items = 0;
    QString m_why;
};

} // namespace

// After a failure the bytes are dropped, so a failed reader's buffer stays empty however much
// keeps arriving.
void FrameReader::append(const QByteArray &bytes)
{
    if (!failed())
        m_buffer.append(bytes);
}

// Hands out at most one message per call. A caller that appended several frames at once must call
// next() until it returns nothing.
std::optional<QCborMap> FrameReader::next()
{
    if (failed() || m_buffer.size() < 4)
        return std::nullopt;
    // The length is judged as soon as its four bytes arrive, so a huge announced length fails at
    // once instead of waiting for that many bytes.
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (qint64(length) > kMaxWorkerFrameBytes) {
        m_error = QStringLiteral("кадр длиной %1 байт: это не сообщение обработчика").arg(length);
        m_buffer.clear();
        return std::nullopt;
    }
    // An incomplete frame leaves the buffer untouched, and the next call after append retries. The
    // qint64 arithmetic keeps 4 + length from overflowing.
    if (m_buffer.size() < qint64(4) + length)
        return std::nullopt;
    // The int conversion fits because length has already been held to 64 MiB.
    const QByteArray body = m_buffer.mid(4, int(length));
    m_buffer.remove(0, 4 + int(length));
    // Malformed bytes are left to the parser below, which says what is wrong with them.
    const QString beyondCaps = CapsCheck(body).run();
    if (!beyondCaps.isEmpty()) {
        m_error = QStringLiteral("сообщение обработчика слишком сложное: ") + beyondCaps;
        m_buffer.clear();
        return std::nullopt;
    }
    QCborParserError parseError;
    const QCborValue value = QCborValue::fromCbor(body, &parseError);
    // Well-formed CBOR that is not a map, such as a top-level array, is reported as "нет записи".
    if (parseError.error != QCborError::NoError || !value.isMap()) {
        m_error = QStringLiteral("сообщение обработчика не читается: ")
                  + (parseError.error != QCborError::NoError ? parseError.errorString() : QStringLiteral("нет записи"));
        m_buffer.clear();
        return std::nullopt;
    }
    const QCborMap map = value.toMap();
    const QCborValue version = map.value(kV);
    // A version that is missing or not an integer is reported as "нет".
    if (!version.isInteger() || version.toInteger() != kWorkerProtocolVersion) {
        m_error = QStringLiteral("сообщение обработчика другой версии (%1, нужна %2)")
                      .arg(version.isInteger() ? QString::number(version.toInteger()) : QStringLiteral("нет"))
                      .arg(kWorkerProtocolVersion);
        m_buffer.clear();
        return std::nullopt;
    }
    // The type is not checked here; decodeJob and decodeAnswer check it with expectType.
    return map;
}

QString messageType(const QCborMap &message)
{
    const QCborValue t = message.value(kType);
    return t.isString() ? t.toString() : QString();
}

QCborMap message(const QString &type)
{
    QCborMap m;
    m.insert(kV, kWorkerProtocolVersion);
    m.insert(kType, type);
    return m;
}

QCborMap encodeIssa(const TIssa &issa) { return encodeFields(issa, issaFields()); }

TIssa decodeIssa(const QCborMap &map)
{
    TIssa issa;
    // The path starts at "record" even inside a job or answer, so errors read "record.Balance: …".
    decodeFields(map, issa, issaFields(), QStringLiteral("record"));
    return issa;
}

// The options key is written only when options is non-empty. The decoder turns a missing key into
// an empty string, so absent and empty mean the same thing.
QCborMap encodeJob(const QueryJob &job)
{
    QCborMap m = message(QStringLiteral("job"));
    m.insert(QStringLiteral("id"), qint64(job.id));
    m.insert(QStringLiteral("n"), job.n);
    m.insert(QStringLiteral("pauseMs"), job.pauseMs);
    m.insert(QStringLiteral("record"), encodeIssa(job.record));
    QCborMap row;
    row.insert(QStringLiteral("Number"), job.row.Number);
    row.insert(QStringLiteral("Password"), job.row.Password);
    row.insert(QStringLiteral("Alias"), job.row.Alias);
    row.insert(QStringLiteral("Region"), job.row.Region);
    row.insert(QStringLiteral("Monitor"), job.row.Monitor);
    row.insert(QStringLiteral("TrayShow"), job.row.TrayShow);
    row.insert(QStringLiteral("ExSetup"), encodeFields(job.row.ExSetup, exSetupFields()));
    row.insert(QStringLiteral("Custom"), encodeCustom(job.row.Custom));
    m.insert(QStringLiteral("row"), row);
    m.insert(QStringLiteral("servicesDue"), job.servicesDue);
    m.insert(QStringLiteral("infoWindowVisible"), job.infoWindowVisible);
    if (!job.options.isEmpty())
        m.insert(QStringLiteral("options"), job.options);
    return m;
}

// id and n are required, since undefined is no integer, and n must lie within 1..kMaxPhones.
// pauseMs, options and the row fields are optional. servicesDue and infoWindowVisible turn any
// non-bool into false instead of throwing.
QueryJob decodeJob(const QCborMap &m)
{
    expectType(m, QStringLiteral("job"));
    const QString what = QStringLiteral("job");
    QueryJob job;
    // The qint64 cast round-trips: an id beyond the qint64 range travels as a negative integer and
    // comes back unchanged.
    job.id = quint64(integerOf<qint64>(m.value(QStringLiteral("id")), what + QStringLiteral(".id")));
    job.n = integerOf<qint32>(m.value(QStringLiteral("n")), what + QStringLiteral(".n"));
    if (job.n < 1 || job.n > kMaxPhones)
        fail(what + QStringLiteral(".n: нет такой строки (%1)").arg(job.n));
    const QCborValue pause = m.value(QStringLiteral("pauseMs"));
    if (!pause.isUndefined())
        job.pauseMs = integerOf<qint32>(pause, what + QStringLiteral(".pauseMs"));
    job.record = decodeIssa(mapOf(m, QStringLiteral("record"), what));
    const QString rowWhat = what + QStringLiteral(".row");
    const QCborMap row = mapOf(m, QStringLiteral("row"), what);
    job.row.Number = stringOf(row, QStringLiteral("Number"), rowWhat);
    job.row.Password = stringOf(row, QStringLiteral("Password"), rowWhat);
    job.row.Alias = stringOf(row, QStringLiteral("Alias"), rowWhat);
    job.row.Region = stringOf(row, QStringLiteral("Region"), rowWhat);
    job.row.Monitor = boolOf(row, QStringLiteral("Monitor"), rowWhat);
    job.row.TrayShow = boolOf(row, QStringLiteral("TrayShow"), rowWhat);
    decodeFields(mapOf(row, QStringLiteral("ExSetup"), rowWhat), job.row.ExSetup, exSetupFields(),
                 rowWhat + QStringLiteral(".ExSetup"));
    job.row.Custom = decodeCustom(mapOf(row, QStringLiteral("Custom"), rowWhat), rowWhat + QStringLiteral(".Custom"));
    const QCborValue due = m.value(QStringLiteral("servicesDue"));
    job.servicesDue = due.isBool() && due.toBool();
    const QCborValue visible = m.value(QStringLiteral("infoWindowVisible"));
    job.infoWindowVisible = visible.isBool() && visible.toBool();
    job.options = stringOf(m, QStringLiteral("options"), what);
    return job;
}

// The errors, services, optionWrites and messages lists are always written, even when empty.
QCborMap encodeAnswer(const QueryAnswer &answer)
{
    QCborMap m = message(QStringLiteral("answer"));
    m.insert(QStringLiteral("id"), qint64(answer.id));
    m.insert(QStringLiteral("n"), answer.n);
    m.insert(QStringLiteral("record"), encodeIssa(answer.record));
    m.insert(QStringLiteral("errors"), QCborArray::fromStringList(answer.errors));
    QCborArray services;
    for (const ServicesWrite &s : answer.services) {
        QCborMap w;
        w.insert(QStringLiteral("login"), s.login);
        w.insert(QStringLiteral("text"), s.text);
        w.insert(QStringLiteral("time"), s.time);
        services.append(w);
    }
    m.insert(QStringLiteral("services"), services);
    QCborArray writes;
    for (const OptionWrite &w : answer.optionWrites) {
        QCborMap e;
        e.insert(QStringLiteral("section"), w.section);
        e.insert(QStringLiteral("key"), w.key);
        e.insert(QStringLiteral("value"), w.value);
        writes.append(e);
    }
    m.insert(QStringLiteral("optionWrites"), writes);
    QCborArray messages;
    for (const OperatorMessage &om : answer.messages) {
        QCborMap e;
        e.insert(QStringLiteral("title"), om.title);
        e.insert(QStringLiteral("text"), om.text);
        messages.append(e);
    }
    m.insert(QStringLiteral("messages"), messages);
    m.insert(QStringLiteral("loadedPages"), answer.loadedPages);
    m.insert(QStringLiteral("siteSilent"), answer.siteSilent);
    return m;
}

// id and n are required. Every services entry must carry a numeric time, and every option write a
// non-empty section and key, while its value may be empty. A missing list reads as no entries.
QueryAnswer decodeAnswer(const QCborMap &m)
{
    expectType(m, QStringLiteral("answer"));
    const QString what = QStringLiteral("answer");
    QueryAnswer a;
    a.id = quint64(integerOf<qint64>(m.value(QStringLiteral("id")), what + QStringLiteral(".id")));
    a.n = integerOf<qint32>(m.value(QStringLiteral("n")), what + QStringLiteral(".n"));
    a.record = decodeIssa(mapOf(m, QStringLiteral("record"), what));
    for (const QCborValue &e : arrayOf(m, QStringLiteral("errors"), what)) {
        if (!e.isString())
            fail(what + QStringLiteral(".errors: нужен список строк"));
        a.errors << e.toString();
    }
    for (const QCborValue &e : arrayOf(m, QStringLiteral("services"), what)) {
        if (!e.isMap())
            fail(what + QStringLiteral(".services: нужен список записей"));
        const QCborMap w = e.toMap();
        ServicesWrite s;
        s.login = stringOf(w, QStringLiteral("login"), what + QStringLiteral(".services"));
        s.text = stringOf(w, QStringLiteral("text"), what + QStringLiteral(".services"));
        const QCborValue t = w.value(QStringLiteral("time"));
        if (!t.isDouble() && !t.isInteger())
            fail(what + QStringLiteral(".services.time: нужно число"));
        s.time = t.toDouble();
        a.services << s;
    }
    const QString writesWhat = what + QStringLiteral(".optionWrites");
    for (const QCborValue &e : arrayOf(m, QStringLiteral("optionWrites"), what)) {
        if (!e.isMap())
            fail(writesWhat + QStringLiteral(": нужен список записей"));
        const QCborMap w = e.toMap();
        OptionWrite ow{stringOf(w, QStringLiteral("section"), writesWhat),
                       stringOf(w, QStringLiteral("key"), writesWhat),
                       stringOf(w, QStringLiteral("value"), writesWhat)};
        // Empty names are refused here, so the program never receives an option write without a
        // place to put it.
        if (ow.section.isEmpty() || ow.key.isEmpty())
            fail(writesWhat + QStringLiteral(": нужны раздел и ключ"));
        a.optionWrites << ow;
    }
    const QString messagesWhat = what + QStringLiteral(".messages");
    for (const QCborValue &e : arrayOf(m, QStringLiteral("messages"), what)) {
        if (!e.isMap())
            fail(messagesWhat + QStringLiteral(": нужен список записей"));
        const QCborMap w = e.toMap();
        a.messages << OperatorMessage{stringOf(w, QStringLiteral("title"), messagesWhat),
                                      stringOf(w, QStringLiteral("text"), messagesWhat)};
    }
    const QCborValue pages = m.value(QStringLiteral("loadedPages"));
    if (!pages.isUndefined())
        a.loadedPages = integerOf<qint32>(pages, what + QStringLiteral(".loadedPages"));
    const QCborValue silent = m.value(QStringLiteral("siteSilent"));
    // Like servicesDue, a siteSilent that is not a bool counts as false.
    a.siteSilent = silent.isBool() && silent.toBool();
    return a;
}

// Walks only `after`, so a key removed from it is not reported. Example: before {A=1}, after {A=1,
// B=2} gives the single write B=2; after {A=3} gives A=3.
QVector<OptionWrite> ChangedOptions(const IniFile &before, const IniFile &after)
{
    QVector<OptionWrite> out;
    for (const QString &section : after.sections()) {
        for (const QString &key : after.keys(section)) {
            const QString value = after.readString(section, key);
            if (!before.valueExists(section, key) || before.readString(section, key) != value)
                out << OptionWrite{section, key, value};
        }
    }
    return out;
}

} // namespace sdm
