#include "certificates/cert_acceptance.h"

#include "certificates/cert_file_record.h"
#include "certificates/db_names.h"

#include <QFile>

#include <sys/stat.h>

namespace certaccept {

namespace {

QString roleOf(const QString &cn)
{
    return cn.section(QLatin1Char('.'), 0, 0);
}

Standard standardOf(const QString &digest)
{
    if (digest == QLatin1String("sha1"))
        return Standard::Interop;
    if (digest == QLatin1String("sha256"))
        return Standard::Smpte;
    return Standard::Other;
}

QString fileNameFor(const QString &role, Standard standard, bool projector)
{
    const QString pattern = projector                     ? QStringLiteral("projo_%1.pem")
                            : standard == Standard::Smpte ? QStringLiteral("cert_smpte_%1.pem")
                                                          : QStringLiteral("cert_interop_%1.pem");
    return pattern.arg(dbnames::roleFilePart(role));
}

} // namespace

bool Judgement::acceptable() const
{
    return standard != Standard::Other && !interopProjector && !authority && usableName;
}

Judgement judge(const dbcert *node, bool projector)
{
    Judgement j;
    QString suffix;
    certrecord::fill(node, j.cert, suffix);
    j.standard = standardOf(j.cert.algorithm);
    j.interopProjector = projector && j.standard == Standard::Interop;
    j.role = roleOf(j.cert.commonName);
    const QString &cn = j.cert.commonName;
    j.entryName = cn.contains(QLatin1Char('.')) ? cn.section(QLatin1Char('.'), 1, 1) : QString();
    if (projector)
        j.entryName += QLatin1Char('_') + suffix;
    else
        j.entryName.remove(QStringLiteral("_MPEG"));
    const bool projectorRole = j.role.contains(QLatin1String("PR")) || j.role.contains(QLatin1String("LD"));
    j.roleQuestion = projector != projectorRole;
    const QString &usage = j.cert.keyUsage;
    if (!usage.contains(QLatin1String("Key Encipherment"))) {
        j.authority = usage.contains(QLatin1String("CA")) && usage.contains(QLatin1String("Certificate Signature"));
        j.usageUnknown = !j.authority;
    }
    j.usableName = dbnames::isNewName(j.entryName);
    j.fileName = fileNameFor(j.role, j.standard, projector);
    j.cert.name = j.fileName;
    j.cert.relativePath = j.entryName + QLatin1Char('/') + j.fileName;
    j.cert.isProjector = projector ? 1 : 0;
    return j;
}

bool alreadyHeld(const QString &entryFolder, const QString &fileName)
{
    struct stat st;
    return ::lstat(QFile::encodeName(entryFolder + QLatin1Char('/') + fileName).constData(), &st) == 0;
}

} // namespace certaccept
