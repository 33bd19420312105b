/*
 * Parses XML into a DOM in two passes: a streaming depth check that refuses deep nesting, then the
 * DOM parse, which reports malformed text with its location.
 */
#include "lang/XmlDocument.h"

#include <QXmlStreamReader>

namespace {

QString Located(const QString& message, qint64 line, qint64 column) {
    return QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
}

}  // namespace

bool ParseXmlDocument(const QByteArray& bytes, QDomDocument& doc, QString* error) {
    // A streaming pass first: it needs no recursion whatever the depth.
    QXmlStreamReader reader(bytes);
    int depth = 0;
    // After a well-formedness error the reader reports atEnd, so malformed text leaves this loop
    // and gets its message from setContent below.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Depth counts open elements, so the 257th nested start element is refused.
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxXmlDepth) {
            if (error) *error = Located(QStringLiteral("elements nested too deeply"), reader.lineNumber(), reader.columnNumber());
            return false;
        }
        if (token == QXmlStreamReader::EndElement) --depth;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(bytes, &message, &line, &column)) {
        if (error) *error = Located(message, line, column);
        return false;
    }
    return true;
}
