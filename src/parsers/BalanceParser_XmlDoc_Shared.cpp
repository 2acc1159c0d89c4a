/*
 * Gives the XML parsers one way to load an answer and read it. load first streams the answer to
 * reject documents nested too deeply, then builds a DOM tree and turns a parse failure into
 * SdmError with its place. The lookups give null elements or empty texts when something is absent,
 * and the number readers fall back to zero.
 */
#include "parsers/BalanceParser_XmlDoc_Shared.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_MegafonXML_Shared.h"
#include "util/SdmError.h"

#include <QDomDocument>
#include <QTextStream>
#include <QXmlStreamReader>

namespace sdm {
namespace xmldoc {

namespace {

void checkDepth(const QString &answer)
{
    QXmlStreamReader reader(answer);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // With kMaxDepth 256, the 257th element open at once throws. Closing tags only lower
            // the count.
            if (++depth > kMaxDepth)
                throw SdmError(
                    QStringLiteral("Документ XML слишком глубоко вложен (больше %1 уровней)").arg(kMaxDepth));
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Syntax errors are left to the document loader, which reports them with their place.
}

} // namespace

QDomDocument load(const QString &answer)
{
    checkDepth(answer);
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    // The loader's message, line and column go into the error text, so the user sees where the
    // answer broke.
    if (!document.setContent(answer, &message, &line, &column)) {
        throw SdmError(QStringLiteral("Ответ не является документом XML: %1 (строка %2, позиция %3)")
                           .arg(message)
                           .arg(line)
                           .arg(column));
    }
    return document;
}

QDomElement child(const QDomElement &parent, const QString &name)
{
    // A null parent, such as an element missing further up, gives a null child. Chains of child
    // calls therefore need no checks in between.
    if (parent.isNull())
        return QDomElement();
    return parent.firstChildElement(name);
}

QString text(const QDomElement &element) { return element.text(); }

QString value(const QDomElement &element)
{
    QString out;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText()) // CDATA sections are text nodes too
            out += n.nodeValue();
    }
    return out;
}

QString markup(const QDomElement &element)
{
    if (element.isNull())
        return QString();
    QString out;
    QTextStream stream(&out);
    element.save(stream, 0);
    return out;
}

Money decimalMoney(const QString &text) { return MoneyTextDef(text, Money()); }

double decimal(const QString &text) { return StrToFloatDef(text, 0); }

int integer(const QString &text) { return StrToIntDef(text, 0); }

void setOperatorError(TIssa &issa, const QString &message, quint8 state)
{
    // A message of only blanks counts as no text and is replaced by the shared kErrorWithoutText,
    // so the query still fails with a readable message.
    issa.ErrorMsg = TrimBlanks(message).isEmpty() ? QString::fromUtf8(mgfxml::kErrorWithoutText) : message;
    issa.RequestState = state;
}

} // namespace xmldoc
} // namespace sdm
