#pragma once
// What the XML-document parsers share: loading an answer into a document, looking up child
// elements by exact name (a missing child reads as an empty element), and the operator-error
// rule of these parsers.

#include "accounts/Issa.h"
#include "util/Money.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace sdm {
namespace xmldoc {

// Deeper documents are refused: building a tree that deep takes time quadratic in its depth.
constexpr int kMaxDepth = 256;

// The answer as a document. An answer that is not well-formed XML (or is nested deeper than
// kMaxDepth) raises SdmError.
QDomDocument load(const QString &answer);

// The first child element with exactly this name; a null element (empty text) when absent.
QDomElement child(const QDomElement &parent, const QString &name);
// The element's text content, all descendants included.
QString text(const QDomElement &element);
// The element's own text, as a node value: the text of its direct text children.
QString value(const QDomElement &element);
// The element's markup.
QString markup(const QDomElement &element);

// Decimal number with "." as the separator, 0 when the text is no number.
Money decimalMoney(const QString &text);
double decimal(const QString &text);
// Decimal integer, 0 on failure.
int integer(const QString &text);

// ErrorMsg := message, RequestState := state. An operator error without a text still
// fails the query, with a text of our own.
void setOperatorError(TIssa &issa, const QString &message, quint8 state = RequestFailedUser);

} // namespace xmldoc
} // namespace sdm
