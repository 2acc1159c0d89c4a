/*
 * Turns the values a script plug-in returns into an account record and into an HTML report.
 * ApplyPluginResponses clears the record's texts and pages, then walks the responses in order.
 * "pages" is skipped, each "pages_" key appends a page, and other keys are looked up in a static
 * table whose rows pair a key with a converting setter. A conversion that throws is caught per key
 * and returned as a TResponseError, so one bad value does not stop the rest. PluginReportPage
 * lists the same responses through ResponseValueText and marks keys the table lacks.
 */
#include "query/JsPluginResults.h"

#include "accounts/Logger.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

#include <QLocale>
#include <cmath>
#include <functional>
#include <limits>

namespace sdm {

namespace {

enum class Conv { Money, Text, Double, Integer, Boolean };

// One table row: the key, matched without regard to case, and the setter that converts the value
// and writes one field of the record.
struct KeyRow
{
    const char *key;
    Conv conv;
    std::function<void(TIssa &, const QVariant &)> apply;
};

double toNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: return 0; // undefined reads as an empty value
    case QMetaType::Nullptr: throw SdmError(QStringLiteral("значение null не является числом"));
    case QMetaType::Bool: return v.toBool() ? -1 : 0;
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw SdmError(QStringLiteral("значение %1 не является числом").arg(ResponseValueText(v)));
        return d;
    }
    default: break;
    }
    // Text: either decimal separator, blanks around ignored.
    QString s = v.toString().trimmed();
    // Commas become points and the C locale parses the result, so "1,5" and " 1.5 " both give 1.5.
    // An empty or blank string fails to parse and raises, whereas undefined gives 0.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(d))
        throw SdmError(QStringLiteral("значение \"%1\" не является числом").arg(v.toString()));
    return d;
}

qint32 toInteger(const QVariant &v)
{
    const double d = std::nearbyint(toNumber(v)); // half to even, as variants round
    // The range is checked after rounding, where 2.5 gives 2 and 3.5 gives 4. So 2147483647.4
    // passes as 2147483647, while 2147483648 raises.
    if (d < double(std::numeric_limits<qint32>::min()) || d > double(std::numeric_limits<qint32>::max()))
        throw SdmError(QStringLiteral("значение %1 вне диапазона целых чисел").arg(ResponseValueText(v)));
    return qint32(d);
}

Money toMoney(const QVariant &v)
{
    const double d = toNumber(v);
    // A larger magnitude of either sign raises before Money::fromDouble sees it.
    if (std::fabs(d) > 9.2e14)
        throw SdmError(QStringLiteral("значение %1 вне диапазона денежных сумм").arg(ResponseValueText(v)));
    return Money::fromDouble(d);
}

bool toBoolean(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: return false;
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Double: return v.toDouble() != 0;
    // Strings accept true and false in any case and otherwise go through toNumber: "0" is false,
    // "2" is true and "yes" raises. Null and any type not listed here raise.
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return toNumber(v) != 0;
    }
    default: throw SdmError(QStringLiteral("значение %1 не является логическим").arg(ResponseValueText(v)));
    }
}

QString toText(const QVariant &v) { return ResponseValueText(v); }

// The key is the field's own name, made by stringizing, so SDM_MONEY(Balance) matches "balance" in
// any case. SDM_TEXT and SDM_INT take the key separately where it differs from the field, as with
// "Min" for Minutes.
#define SDM_MONEY(field)                                                                                               \
    {                                                                                                                  \
#field, Conv::Money, [](TIssa & r, const QVariant &v) { r.field = toMoney(v); }                                \
    }
#define SDM_TEXT(key, field)                                                                                           \
    {                                                                                                                  \
        key, Conv::Text, [](TIssa &r, const QVariant &v) { r.field = toText(v); }                                      \
    }
#define SDM_DOUBLE(field)                                                                                              \
    {                                                                                                                  \
#field, Conv::Double, [](TIssa & r, const QVariant &v) { r.field = toNumber(v); }                              \
    }
#define SDM_INT(key, field)                                                                                            \
    {                                                                                                                  \
        key, Conv::Integer, [](TIssa &r, const QVariant &v) { r.field = toInteger(v); }                                \
    }

const std::vector<KeyRow> &keyTable()
{
    // Built once on first use and never changed afterwards, so the pointers findKey returns into
    // it stay valid.
    static const std::vector<KeyRow> rows{
        SDM_MONEY(Balance),
        SDM_MONEY(Balance2),
        SDM_MONEY(Balance3),
        SDM_MONEY(SpendBalance),
        SDM_MONEY(KreditLimit),
        SDM_TEXT("LicSchet", LicSchet),
        SDM_TEXT("UserName", UserName),
        SDM_TEXT("PhoneReal", PhoneReal),
        SDM_TEXT("TarifPlan", TarifPlan),
        SDM_TEXT("BlockStatus", BlockStatus),
        SDM_TEXT("AnyString", AnyString),
        SDM_TEXT("UslugiOn", UslugiOn),
        SDM_TEXT("UslugiOnText", UslugiOnText),
        SDM_TEXT("Currenc", Currenc),
        SDM_TEXT("TurnOffStr", TurnOffStr),
        SDM_DOUBLE(Average),
        SDM_DOUBLE(RealAverage),
        SDM_DOUBLE(Recomend),
        SDM_DOUBLE(SpendMin),
        SDM_DOUBLE(ObPlat),
        SDM_DOUBLE(Internet),
        SDM_INT("TurnOff", TurnOff),
        SDM_INT("SMS", SMS),
        SDM_INT("Min", Minutes),
        SDM_INT("Sec", Seconds),
        SDM_TEXT("Expired", BeeExpired),
        {"Success", Conv::Boolean, [](TIssa &r, const QVariant &v) { r.Success = toBoolean(v); }},
        SDM_TEXT("ErrorMsg", ErrorMsg),
    };
    return rows;
}

#undef SDM_MONEY
#undef SDM_TEXT
#undef SDM_DOUBLE
#undef SDM_INT

const KeyRow *findKey(const QString &key)
{
    // A linear, case-insensitive search: the first row whose key matches is returned, and null
    // when none does.
    for (const KeyRow &row : keyTable())
        if (key.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

bool isPagesList(const QString &key) { return key.compare(QLatin1String("pages"), Qt::CaseInsensitive) == 0; }

// Any key beginning with "pages_" in any case counts, whatever follows the underscore.
bool isPage(const QString &key) { return key.startsWith(QLatin1String("pages_"), Qt::CaseInsensitive); }

void clearTexts(TIssa &r)
{
    // Contract, Alias and PhoneNumber have no row in the key table, so they are always empty after
    // ApplyPluginResponses. Money, number and Success fields are not reset here and keep the
    // record's earlier values unless a response sets them.
    for (QString *s :
         {&r.LicSchet, &r.Contract, &r.Alias, &r.UserName, &r.PhoneNumber, &r.PhoneReal, &r.TarifPlan, &r.BlockStatus,
          &r.AnyString, &r.UslugiOn, &r.UslugiOnText, &r.Currenc, &r.TurnOffStr, &r.BeeExpired, &r.ErrorMsg})
        s->clear();
    r.Pages.clear();
}

QString htmlEscaped(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // Quotes are escaped as well, so the text can also sit inside an attribute value.
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return s;
}

} // namespace

bool IsKnownResponseKey(const QString &key) { return isPagesList(key) || isPage(key) || findKey(key); }

QString ResponseValueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return QString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        return floatToStr(d);
    }
    default: return value.toString();
    }
}

QString ResponseErrorText(const TResponseError &e)
{
    // Key and message are joined with a CR LF, so the error text starts on its own line.
    return QStringLiteral("При получении ответа из плагина по переменной \"") + e.key
           + QStringLiteral("\" произошла ошибка: \r\n") + e.error;
}

QVector<TResponseError> ApplyPluginResponses(TIssa &record, const QVector<TPluginResponse> &responses)
{
    clearTexts(record);
    QVector<TResponseError> errors;
    // Responses are applied in order, so a key given twice ends with the later value, and pages
    // keep the order their keys came in.
    for (const TPluginResponse &r : responses) {
        if (isPagesList(r.key))
            continue;
        if (isPage(r.key)) {
            record.Pages << toText(r.value);
            continue;
        }
        const KeyRow *row = findKey(r.key);
        if (!row)
            continue;
        try {
            // When the converter throws, the setter never assigns, so the field keeps what it held
            // before this response.
            row->apply(record, r.value);
        } catch (...) {
            errors << TResponseError{r.key, currentExceptionMessage()};
        }
    }
    return errors;
}

QString PluginReportPage(const TJsPluginFile &plugin, const QVector<TPluginResponse> &responses)
{
    const QString table = QStringLiteral("<table border=\"1\" style=\"font-family: verdana; font-size:12px\">");
    QString out = QStringLiteral("<html><body style=\"font-family: verdana; font-size:12px\">")
                  + QStringLiteral("Информация о плагине:") + table;
    auto row = [&out](const QString &name, const QString &value) {
        out += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(name, htmlEscaped(value));
    };
    row(QStringLiteral("Название"), plugin.FullName);
    row(QStringLiteral("Версия"), plugin.Version);
    row(QStringLiteral("Автор"), plugin.Author);
    QStringList description;
    for (const QString &line : plugin.Description)
        description << htmlEscaped(line);
    out += QStringLiteral("<tr><td><b>Описание</b></td><td>%1</td></tr>")
               .arg(description.join(QStringLiteral("<br>\r\n")));
    out += QStringLiteral("</table>") + QStringLiteral("<br>") + QStringLiteral("Плагин вернул следующие результаты:")
           + table + QStringLiteral("<tr><th>Параметр</th><th>Значение</th><th>Примечание</th>");
    // Pages are numbered from 0 by their order among the pages_ keys, not by the text after the
    // underscore: pages_a then pages_b become pages[0] and pages[1].
    int page = 0;
    for (const TPluginResponse &r : responses) {
        if (isPagesList(r.key))
            continue;
        QString key = r.key;
        QString value = ResponseValueText(r.value);
        if (isPage(r.key)) {
            key = QStringLiteral("pages[%1]").arg(page++);
            // A page shows only its length in characters, formatted by formatText, instead of its
            // content.
            value = formatText(QStringLiteral("%.0n байт"), {double(value.size())});
        }
        // A non-breaking space keeps the note cell of a known key from being empty.
        const QString note = IsKnownResponseKey(r.key)
                                 ? QStringLiteral("&nbsp;")
                                 : QStringLiteral("<font color=\"red\">Неизвестный параметр</font>");
        out += QStringLiteral("<tr><td>") + key + QStringLiteral("</td><td>") + value + QStringLiteral("</td><td>")
               + note + QStringLiteral("</td></tr>");
    }
    out += QStringLiteral("</table>") + QStringLiteral("</body></html>");
    return out;
}

} // namespace sdm
