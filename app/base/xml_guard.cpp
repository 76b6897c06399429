#include "app/base/xml_guard.h"

#include "app/base/regular_file.h"

#include <QDomDocument>
#include <QXmlStreamReader>

bool xmlDepthWithin(const QByteArray &bytes, int maxDepth)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
    return true;
}

bool parseXmlBytes(const QByteArray &bytes, QDomDocument &document)
{
    if (!xmlDepthWithin(bytes))
        return false;
    return document.setContent(bytes, true);
}

bool parseXmlFile(const QString &path, QDomDocument &document)
{
    QByteArray bytes;
    if (readRegularFile(path, kMaxXmlFileBytes, bytes) != ReadResult::Ok)
        return false;
    return parseXmlBytes(bytes, document);
}
