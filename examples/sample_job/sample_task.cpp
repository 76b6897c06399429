#include "examples/sample_job/sample_task.h"

#include "certificates/utc_offset.h"
#include "editor/task.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

const bool kKeepOwnUuid = true;

// Which timed text the job carries: that of the last entry, as the editor
// shows a loaded job.
CTask::TimedTextKind timedTextKind(const CTask &task)
{
    CTask::TimedTextKind kind = CTask::TimedTextKind::Subtitle;
    for (const auto &entry : task.timedText) {
        if (entry)
            kind = entry->type == QLatin1String("Caption") ? CTask::TimedTextKind::Caption
                                                           : CTask::TimedTextKind::Subtitle;
    }
    return kind;
}

} // namespace

bool writeSampleTask(const QString &sample, const QString &output, const QString &certFolder,
                     const s_kdm_srv_struct &recipient, const QDateTime &now, QString &error)
{
    if (QFileInfo::exists(output) || QFileInfo(output).isSymLink()) {
        error = QStringLiteral("%1 exists already").arg(output);
        return false;
    }
    CTask task(QStringLiteral("DCP/ZEP"), QStringLiteral("Compressor"));
    if (!task.load(sample, kKeepOwnUuid)) {
        error = QStringLiteral("cannot read the task file %1").arg(sample);
        return false;
    }

    task.serverCertDir = certFolder;
    task.signerCertDir = certFolder;
    s_kdm_srv_struct kdm = task.kdmServers.value(0);
    if (task.kdmServers.isEmpty())
        kdm.init();
    kdm.serverName = recipient.serverName;
    kdm.certName = recipient.certName;
    kdm.certLocation = recipient.certLocation;
    kdm.projectors = recipient.projectors;
    // The task's dates are clock times in the KDM's time zone (UTC for a
    // text that is no offset).
    const QDateTime start = now.toOffsetFromUtc(utcOffsetSeconds(kdm.props.timeZone));
    kdm.props.startValidity = start;
    kdm.props.endValidity = start.addMonths(1);
    task.kdmServers = {kdm};
    for (auto &entry : task.timedText) {
        if (entry)
            entry->file = QFileInfo(entry->file).absoluteFilePath();
    }

    const QByteArray bytes = task.toXml(timedTextKind(task), certFolder).toUtf8();
    // Written beside the target and moved there whole. Unbuffered, so that
    // every write is checked as it is made.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        error = QStringLiteral("cannot write %1 (%2)").arg(output, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}
