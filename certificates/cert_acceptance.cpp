/*
 * Decides how a certificate joins an entry of the database, from the texts certrecord::fill reads
 * out of it. The digest gives the standard: sha1 is Interop and sha256 is Smpte. The common name
 * gives the role and the entry name. The kind, standard and role give the copy's file name.
 * placeOf rebuilds that same name from a stored record, and EntryPlaces keys its map by it, so one
 * place holds at most one file. keptFor turns a name of those forms back into words for the user.
 */
#include "certificates/cert_acceptance.h"

#include "certificates/cert_file_record.h"
#include "certificates/db_names.h"

#include <QFile>

#include <sys/stat.h>

namespace certaccept {

namespace {

QString roleOf(const QString &cn)
{
    // The text before the first dot, or the whole name when it has none: "SM.server1" gives "SM".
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

// The names an add gives its copies: a prefix by kind and standard, the role
// part of the common name, the suffix.
const char *const kSmptePrefix = "cert_smpte_";
const char *const kInteropPrefix = "cert_interop_";
const char *const kProjectorPrefix = "projo_";
const char *const kCopySuffix = ".pem";

QString fileNameFor(const QString &role, Standard standard, bool projector)
{
    // A projector's prefix wins whatever its standard. Other falls to the interop prefix here, but
    // placeOf returns before reaching this and acceptable() refuses it.
    const char *prefix = projector ? kProjectorPrefix : standard == Standard::Smpte ? kSmptePrefix : kInteropPrefix;
    return QLatin1String(prefix) + dbnames::roleFilePart(role) + QLatin1String(kCopySuffix);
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
    // For a server, "SM.srv_MPEG.x" gives "srv_MPEG" and then "srv". For a projector with serial
    // 42, "PR.proj" gives "proj_42". A name with no dot gives an empty entry, or just "_42" for a
    // projector.
    j.entryName = cn.contains(QLatin1Char('.')) ? cn.section(QLatin1Char('.'), 1, 1) : QString();
    if (projector)
        j.entryName += QLatin1Char('_') + suffix;
    else
        j.entryName.remove(QStringLiteral("_MPEG"));
    const bool projectorRole = j.role.contains(QLatin1String("PR")) || j.role.contains(QLatin1String("LD"));
    // Asked only when the kind and the role disagree: a projector whose role lacks "PR" and "LD",
    // or a server whose role has one of them.
    j.roleQuestion = projector != projectorRole;
    const QString &usage = j.cert.keyUsage;
    // Both flags stay false for an encryption certificate.
    if (!usage.contains(QLatin1String("Key Encipherment"))) {
        j.authority = usage.contains(QLatin1String("CA")) && usage.contains(QLatin1String("Certificate Signature"));
        j.usageUnknown = !j.authority;
    }
    // Checked on the final entry name, after "_MPEG" is removed or the suffix is added.
    j.usableName = dbnames::isNewName(j.entryName);
    j.fileName = fileNameFor(j.role, j.standard, projector);
    j.cert.name = j.fileName;
    j.cert.relativePath = j.entryName + QLatin1Char('/') + j.fileName;
    j.cert.isProjector = projector ? 1 : 0;
    return j;
}

QString placeOf(const s_server_cert_prop_struct &cert)
{
    const Standard standard = standardOf(cert.algorithm);
    if (standard == Standard::Other)
        return QString();
    return fileNameFor(roleOf(cert.commonName), standard, cert.isProjector != 0);
}

QString keptFor(const QString &fileName)
{
    static const struct {
        const char *prefix;
        const char *who;
    } forms[] = {
        {kSmptePrefix, "an smpte cert"}, {kInteropPrefix, "an interop cert"}, {kProjectorPrefix, "a projector cert"}};
    const QString suffix = QLatin1String(kCopySuffix);
    for (const auto &form : forms) {
        const QString prefix = QLatin1String(form.prefix);
        if (!fileName.startsWith(prefix) || !fileName.endsWith(suffix)
            || fileName.size() < prefix.size() + suffix.size())
            continue;
        // "cert_interop_SM_X.pem" gives "SM_X", shown as "an interop cert with the common name 'SM
        // X'".
        const QString role = fileName.mid(prefix.size(), fileName.size() - prefix.size() - suffix.size());
        return QStringLiteral("%1 with the common name '%2'")
            .arg(QLatin1String(form.who), QString(role).replace(QLatin1Char('_'), QLatin1Char(' ')));
    }
    return QString();
}

void EntryPlaces::hold(const s_server_cert_prop_struct &cert, const QString &fileName)
{
    const QString place = placeOf(cert);
    // The first file recorded for a place keeps it; a later one with the same place does not
    // replace it.
    if (!place.isEmpty() && !m_holders.contains(place))
        m_holders.insert(place, fileName);
}

EntryPlaces::Verdict EntryPlaces::judge(const s_server_cert_prop_struct &cert, const QString &fileName,
                                        QString *holder) const
{
    const QString place = placeOf(cert);
    const auto held = place.isEmpty() ? m_holders.constEnd() : m_holders.constFind(place);
    if (held != m_holders.constEnd()) {
        if (holder != nullptr)
            *holder = held.value();
        return Verdict::PlaceHeld;
    }
    // A name of an add's form that is not this certificate's own place, such as an SMPTE
    // certificate kept as "cert_interop_SM.pem".
    if (fileName != place && !keptFor(fileName).isEmpty())
        return Verdict::NameOfAnother;
    return Verdict::Free;
}

bool alreadyHeld(const QString &entryFolder, const QString &fileName)
{
    struct stat st;
    // lstat does not follow links, so a dangling link also counts as taking the name.
    return ::lstat(QFile::encodeName(entryFolder + QLatin1Char('/') + fileName).constData(), &st) == 0;
}

} // namespace certaccept
