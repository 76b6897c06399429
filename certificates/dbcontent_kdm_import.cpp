// Reading a KDM file into a KDM entry of the database.
#include "certificates/dbcontent.h"

#include "app/base/regular_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"

#include "certificates/kdm_file_facts.h"

#include <zovadu/dbkdm.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

struct KdmCloser {
    void operator()(dbkdm *kdm) const { dbkdm_free(kdm); }
};
struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

bool CDbContent::import_kdm_file(const QString &kdm_file, s_kdm_srv_struct &out, const QString &cpl_file,
                                 const QString &folder_tag, QString &error)
{
    const QString name = QFileInfo(kdm_file).fileName();
    // Only a regular file: opening a FIFO must not block, and a device is no KDM.
    errno = 0;
    std::unique_ptr<FILE, FileCloser> file(openRegularFile(kdm_file));
    if (!file) {
        // Opened but no regular file, or the system's reason it could not be.
        const int code = errno;
        const QString reason = code != 0 ? systemReason(code) : QStringLiteral("Not a regular file");
        error = QStringLiteral("Error: Failed to open %1. %2").arg(shownPath(name), reason);
        return false;
    }
    std::unique_ptr<dbkdm, KdmCloser> kdm(dbkdm_new());
    if (!kdm || dbkdm_load_file(kdm.get(), file.get()) != 0) {
        // The reader's own reason, when it gives one, says why.
        const QString reason = kdm ? text(dbkdm_get_error(kdm.get())) : QString();
        error = QStringLiteral("Error: Failed to read from %1").arg(shownPath(name));
        if (!reason.isEmpty())
            error += QStringLiteral(". %1").arg(reason);
        return false;
    }
    s_kdm_file_facts facts;
    facts.recipientCommonName = text(dbkdm_get_recipient_cn(kdm.get()));
    facts.contentTitle = text(dbkdm_get_content_title(kdm.get()));
    facts.annotation = text(dbkdm_get_annotation(kdm.get()));
    facts.pictureForensic = dbkdm_get_picture_forensic(kdm.get());
    facts.audioForensic = dbkdm_get_audio_forensic(kdm.get());
    if (facts.audioForensic > 1)
        facts.audioForensicChannel = dbkdm_get_audio_forensic_channel(kdm.get());
    facts.messageType = text(dbkdm_get_message_type(kdm.get()));
    // The signer chain belongs to the KDM record and goes with it.
    const dbcert *signer = dbcert_next(dbkdm_get_chain(kdm.get()), nullptr);
    facts.hasSigner = signer != nullptr;
    if (signer)
        facts.signerCommonName = text(dbcert_get_cn(signer));
    facts.notValidBefore = text(dbkdm_get_not_valid_before(kdm.get()));
    facts.notValidAfter = text(dbkdm_get_not_valid_after(kdm.get()));
    unsigned char id[16];
    if (dbkdm_get_message_id(kdm.get(), id) == int(sizeof id))
        facts.messageId = QByteArray(reinterpret_cast<const char *>(id), sizeof id);
    return import_kdm_facts(facts, kdm_file, out, cpl_file, folder_tag, error);
}
