// The KDM_SETTINGS element of the task file: reader, writer and the HTML
// summary of one KDM recipient.
#include "editor/kdm_records.h"

#include "app/base/file_utils.h"
#include "app/base/xml_text.h"

#include <QDomNode>

// Walks the siblings from first on and matches each element by its local name, so their order does
// not matter and unknown names and non-elements are skipped. The four texts are cleared and
// kdmDefaultSettings is applied first, so an element that is absent leaves its field cleared or at
// that default. The record's own names and projector list are not reset here, so they keep
// whatever the caller put in them.
void s_kdm_srv_struct::readXml(const QDomNode &first, s_kdm_srv_struct &record)
{
    s_kdm_prop_struct &p = record.props;
    p.timeZone.clear();
    p.label.clear();
    p.kdmDir.clear();
    p.annotation.clear();
    kdmDefaultSettings(p);

    // A single projector gathers its fields across elements. Only KDM_PROJ_CRT_LOCATION appends a
    // copy of it, so a name with no location after it is dropped. Because the projector is never
    // reset, a later entry that lacks a name reuses the one before it.
    s_projector_setting projector;
    for (QDomNode node = first; !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QString name = domLocalName(node);
        // Empty when the element's first child is not text, so such an element clears a text field
        // or hands an empty string to readKdmInt or readKdmDate.
        const QString value = domLeafValue(node);
        if (name == QLatin1String("KDM_STANDARD"))
            p.standard = readKdmInt(value);
        else if (name == QLatin1String("KDM_TIMEZONE"))
            p.timeZone = value;
        else if (name == QLatin1String("KDM_LABEL"))
            p.label = value;
        else if (name == QLatin1String("KDM_START_VALIDITY"))
            p.startValidity = readKdmDate(value);
        else if (name == QLatin1String("KDM_END_VALIDITY"))
            p.endValidity = readKdmDate(value);
        else if (name == QLatin1String("KDM_PICTURE_WATERMARK"))
            p.pictureWatermark = readKdmInt(value) == 1;
        else if (name == QLatin1String("KDM_AUDIO_WATERMARK"))
            p.audioWatermark = readKdmInt(value);
        else if (name == QLatin1String("KDM_SRV_NAME"))
            record.serverName = value;
        else if (name == QLatin1String("KDM_SMPTE_CERT_SELECTION"))
            p.smpteCertSelection = readKdmInt(value);
        else if (name == QLatin1String("KDM_DIR_LOCATION"))
            p.kdmDir = value;
        else if (name == QLatin1String("KDM_ANNOTATION_LABEL"))
            p.annotation = value;
        else if (name == QLatin1String("KDM_CRT_NAME"))
            record.certName = value;
        else if (name == QLatin1String("KDM_CRT_LOCATION"))
            record.certLocation = value;
        else if (name == QLatin1String("KDM_PROJ_NAME"))
            projector.projectorName = value;
        else if (name == QLatin1String("KDM_PROJ_CRT_NAME"))
            projector.certName = value;
        else if (name == QLatin1String("KDM_PROJ_CRT_LOCATION")) {
            projector.certLocation = value;
            record.projectors.append(projector);
        } else if (name == QLatin1String("DKDM_DIR_LOCATION"))
            p.dkdmDir = value;
        else if (name == QLatin1String("CPL_DIR_LOCATION"))
            p.cplDir = value;
        else if (name == QLatin1String("CPL_NAME"))
            record.cplName = value;
        else if (name == QLatin1String("DKDM_NAME"))
            record.dkdmName = value;
        else if (name == QLatin1String("CPL_CONTENT_TITLE"))
            record.cplContentTitle = value;
    }
}

// Writes the fields as a flat run of leaf elements with no enclosing element of its own. The order
// differs from the reader's branches, which is harmless because the reader matches by name.
QString s_kdm_srv_struct::toXml() const
{
    QString xml;
    xml += xmlLeaf("KDM_STANDARD", QString::number(props.standard));
    xml += xmlLeaf("KDM_TIMEZONE", props.timeZone);
    xml += xmlLeaf("KDM_LABEL", props.label);
    xml += xmlLeaf("KDM_START_VALIDITY", kdmDateText(props.startValidity));
    xml += xmlLeaf("KDM_END_VALIDITY", kdmDateText(props.endValidity));
    // Written as 1 or 0, matching the reader's test for 1.
    xml += xmlLeaf("KDM_PICTURE_WATERMARK", props.pictureWatermark ? QStringLiteral("1") : QStringLiteral("0"));
    xml += xmlLeaf("KDM_AUDIO_WATERMARK", QString::number(props.audioWatermark));
    xml += xmlLeaf("KDM_SRV_NAME", serverName);
    xml += xmlLeaf("KDM_SMPTE_CERT_SELECTION", QString::number(props.smpteCertSelection));
    xml += xmlLeaf("KDM_DIR_LOCATION", props.kdmDir);
    xml += xmlLeaf("DKDM_DIR_LOCATION", props.dkdmDir);
    xml += xmlLeaf("CPL_DIR_LOCATION", props.cplDir);
    xml += xmlLeaf("CPL_NAME", cplName);
    xml += xmlLeaf("DKDM_NAME", dkdmName);
    xml += xmlLeaf("CPL_CONTENT_TITLE", cplContentTitle);
    xml += xmlLeaf("KDM_ANNOTATION_LABEL", props.annotation);
    xml += xmlLeaf("KDM_CRT_NAME", certName);
    xml += xmlLeaf("KDM_CRT_LOCATION", certLocation);
    // Each projector is written as name, certificate name, then location. The location comes last
    // so that readXml's append on that element rebuilds each projector whole.
    for (const s_projector_setting &projector : projectors) {
        xml += xmlLeaf("KDM_PROJ_NAME", projector.projectorName);
        xml += xmlLeaf("KDM_PROJ_CRT_NAME", projector.certName);
        xml += xmlLeaf("KDM_PROJ_CRT_LOCATION", projector.certLocation);
    }
    return xml;
}

QString s_kdm_srv_struct::description(bool withServer) const
{
    // Builds an HTML fragment of bold labels separated by <br> breaks, for display rather than for
    // the task file.
    QString html = QStringLiteral("<u><br><b>KDM information:</b><br></u>");
    if (!props.annotation.isEmpty())
        html += QStringLiteral("<b>Annotation:</b> %1<br>").arg(props.annotation);
    html += QStringLiteral("<b>KDM Standard:</b> %1<br>")
                .arg(props.standard != 0 ? QStringLiteral("Smpte") : QStringLiteral("Interop"));
    html += QStringLiteral("<b>Timezone:</b> %1<br>").arg(props.timeZone);
    html += QStringLiteral("<b>Start of validity:</b> %1<br>").arg(escapeXml(kdmDateText(props.startValidity)));
    html += QStringLiteral("<b>End of validity:</b> %1<br>").arg(escapeXml(kdmDateText(props.endValidity)));
    html += QStringLiteral("<b>Picture watermark:</b> %1<br>")
                .arg(props.pictureWatermark ? QStringLiteral("Yes") : QStringLiteral("No"));
    // The number is a channel: 0 shows Disabled, and 8 shows "Enabled upto channel 8".
    if (props.audioWatermark != 0)
        html += QStringLiteral("<b>Audio watermark: Enabled upto channel</b> %1<br>").arg(props.audioWatermark);
    else
        html += QStringLiteral("<b>Audio watermark:</b> Disabled<br>");
    // The server name and one line per projector appear only on request.
    if (withServer) {
        html += QStringLiteral("<b>Server name:</b> %1<br>").arg(escapeXml(serverName));
        for (const s_projector_setting &projector : projectors)
            html += QStringLiteral("<b>Projector name:</b> %1<br>").arg(escapeXml(projector.projectorName));
    }
    return html;
}
