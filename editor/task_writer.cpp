// The PLUGINS_GUI_TASK writer of the task record and the job summary it
// carries in DESCRIPTION.
#include "editor/task.h"

#include "app/base/file_utils.h"
#include "app/base/xml_text.h"
#include "filters/embedded_file.h"
#include "profiles/profile.h"

// A fresh budget per call means no earlier document's embedded files count against this one; the
// bytes are decoded back into text at the end.
QString CTask::toXml(TimedTextKind kind, const QString &serverCertDir)
{
    QByteArray utf8;
    EmbeddedFileBudget budget;
    appendXml(utf8, kind, serverCertDir, budget);
    return QString::fromUtf8(utf8);
}

void CTask::appendXml(QByteArray &utf8, TimedTextKind kind, const QString &serverCertDir, EmbeddedFileBudget &budget)
{
    QString xml = QStringLiteral("<PLUGINS_GUI_TASK>\n");
    xml += xmlLeaf("DESCRIPTION", description(kind));

    const CProfile *p = profile.get();
    // The compressor setting is written only in "Compressor" mode; the frame rate is text and is
    // escaped, the other values are numbers.
    if (mode == QLatin1String("Compressor")) {
        xml += QStringLiteral("<KorvelCompressorSetting width=\"%1\" height=\"%2\" audio_channel=\"%3\" "
                              "framerate=\"%4\" stereoscopic=\"%5\"></KorvelCompressorSetting>\n")
                   .arg(QString::number(p->user_defined_resize_width), QString::number(p->user_defined_resize_height),
                        QString::number(p->resample_to_nb_tracks), escapeXml(p->frame_rate),
                        QString::number(p->stereoscopic ? 1 : 0));
    }
    xml += xmlLeaf("MODE", mode);
    xml += xmlLeaf("UUID", uuid);
    xml += QStringLiteral("<PREFERENCES>\n");
    xml += xmlLeaf("SERVER_CERT_DIR", serverCertDir);
    xml += xmlLeaf("SIGNER_CERT_DIR", signerCertDir);
    xml += QStringLiteral("</PREFERENCES>\n");
    xml += xmlLeaf("ANNOTATION_TEXT", annotationText);
    xml += xmlLeaf("ISSUER", issuer);
    xml += xmlLeaf("CREATOR", creator);
    xml += xmlLeaf("CPL_TITLE", cplTitle);
    // The text gathered so far goes into the bytes before the profile's part, keeping document
    // order.
    utf8 += xml.toUtf8();
    // The profile's embedded files make most of the document: they go into
    // the bytes as they are read, never through a text copy.
    profile->appendXml(utf8, true, budget);

    // The same string is reused for the second half, which is appended after the profile.
    xml = QStringLiteral("<SUBS>\n");
    for (int slot : writtenTimedText(kind)) {
        const s_timed_text_struct *entry = timedText[slot].get();
        xml += QStringLiteral("<SUB>\n");
        xml += xmlLeaf("FILE", entry->file);
        xml += xmlLeaf("UUID", entry->id);
        // POS keeps the slot, so a subtitle in slot 0 is written POS 0 and a caption in slot 3 POS
        // 3.
        xml += xmlLeaf("POS", QString::number(slot));
        xml += xmlLeaf("TYPE", entry->type);
        xml += xmlLeaf("LANGUAGE", entry->language);
        xml += xmlLeaf("TITLE", entry->title);
        xml += QStringLiteral("<EXTRA_FILE_LIST>\n");
        for (const QString &extra : entry->extra_files)
            xml += xmlLeaf("EXTRA_FILE", extra);
        xml += QStringLiteral("</EXTRA_FILE_LIST>\n");
        xml += QStringLiteral("</SUB>\n");
    }
    xml += QStringLiteral("</SUBS>\n");

    // Recipients go in only when the profile encrypts content; otherwise they stay in the record,
    // unwritten.
    if (p->mxf_encrypt_content) {
        for (const s_kdm_srv_struct &recipient : kdmServers)
            xml += QStringLiteral("<KDM_SETTINGS>\n") + recipient.toXml() + QStringLiteral("</KDM_SETTINGS>\n");
    }
    xml += QStringLiteral("</PLUGINS_GUI_TASK>\n");
    utf8 += xml.toUtf8();
}

QVector<int> CTask::writtenTimedText(TimedTextKind kind) const
{
    QVector<int> slots;
    const bool captions = kind == TimedTextKind::Caption;
    // Subtitle starts at slot 0 and stops at the first filled slot. Caption starts at 1 and keeps
    // each filled slot, stopping after the first typed "Subtitle", which is included: slots 1
    // Caption, 2 empty, 3 Subtitle, 4 Caption give 1 and 3.
    for (int slot = captions ? 1 : 0; slot < TimedTextSlots; ++slot) {
        const s_timed_text_struct *entry = timedText[slot].get();
        if (!entry)
            continue;
        slots.append(slot);
        if (!captions || entry->type == QLatin1String("Subtitle"))
            break;
    }
    return slots;
}

QString CTask::description(TimedTextKind kind) const
{
    QString html = profile->description();
    for (int slot : writtenTimedText(kind)) {
        const s_timed_text_struct *entry = timedText[slot].get();
        // Captions show their slot number, anything else slot plus one: a subtitle in slot 0 is
        // listed as "Caption 1", a caption in slot 2 as "Caption 2".
        const int number = entry->type == QLatin1String("Caption") ? slot : slot + 1;
        html += QStringLiteral("<b>Caption %1:</b> %2<br>").arg(QString::number(number), entry->file);
    }
    for (int i = 0; i < kdmServers.size(); ++i) {
        const s_kdm_srv_struct &recipient = kdmServers.at(i);
        // Only the first recipient adds its full description and projectors; every recipient adds
        // its server name.
        if (i == 0) {
            html += recipient.description(false);
            for (const s_projector_setting &projector : recipient.projectors)
                html += QStringLiteral("<b>Projector name:</b> %1<br>").arg(projector.projectorName);
        }
        html += QStringLiteral("<b>Server name:</b> %1<br>").arg(recipient.serverName);
    }
    if (!kdmServers.isEmpty())
        html += QStringLiteral("<br>");

    // Removing the bold and underline tags and turning line breaks into newlines makes plain text;
    // other tags are left as they are.
    for (const char *marker : {"<b>", "</b>", "<u>", "</u>"})
        html.remove(QLatin1String(marker));
    html.replace(QLatin1String("<br>"), QLatin1String("\n"));
    return html;
}
