/*
 * Turns names from outside into path components and checks relative paths before they are joined
 * to a database folder. isSafeComponent is the base test that isNewName and isSafeRelativePath,
 * and through it pathInside, build on. mapUnusable rewrites free text into a usable file or folder
 * part. namingFailure turns an errno from makeFolder into a message naming the character a disk
 * refused. pathInside checks a path twice: as text after cleaning, then against the canonical
 * folder, so that links cannot lead outside it.
 */
#include "certificates/db_names.h"

#include "app/base/file_utils.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "certificates/db_file_format.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

namespace dbnames {

namespace {

bool isControl(QChar c)
{
    const ushort u = c.unicode();
    // C0 controls, DEL and the C1 range: U+0085 counts, while U+00A0 (no-break space) does not.
    return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0);
}

// True when `path` equals `folder` or lies below it (both cleaned, absolute).
bool isBelow(const QString &path, const QString &folder)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // The added slash keeps "/dbx" from counting as below "/db", and the size test refuses the
    // bare prefix "/db/" itself.
    return path.startsWith(prefix) && path.size() > prefix.size();
}

enum class Blanks { Keep, ToUnderscore };

bool isSeparatorOrControl(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull() || isControl(c);
}

// Every character that could not stand in a file name, or that the database
// files cannot hold (their escaper drops it), becomes "_"; a surrogate pair
// is one character.
QString mapUnusable(const QString &text, Blanks blanks)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is copied whole, so its halves never reach the escaper test alone, where a
        // lone surrogate would come back empty and become "_".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const bool blank = blanks == Blanks::ToUnderscore && c == QLatin1Char(' ');
        // Each character is escaped on its own: an empty result means escapeXml drops it, so it
        // could not survive a round trip through the database files.
        const bool unusable = blank || isSeparatorOrControl(c) || escapeXml(QString(c)).isEmpty();
        out += unusable ? QChar(QLatin1Char('_')) : c;
    }
    return out;
}

} // namespace

bool isSafeComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (isSeparatorOrControl(c))
            return false;
    }
    return true;
}

bool isNewName(const QString &name)
{
    if (!isSafeComponent(name) || name.startsWith(QLatin1Char('.')))
        return false;
    // Judged as the index judges what it writes: whether it reads back as is.
    s_kdm_srv_struct entry;
    entry.serverName = name;
    // A name of blanks only passes isSafeComponent but comes back empty from the index, so it is
    // refused here.
    return dbfile::indexReadsBack({entry});
}

QChar unportableCharacter(const QString &name)
{
    const QLatin1String unportable("\"*:<>?|");
    for (const QChar c : name) {
        if (unportable.contains(c))
            return c;
    }
    return QChar();
}

QString namingFailure(const QString &name, int code)
{
    const QChar unportable = unportableCharacter(name);
    // The character is named only for these three codes. "a:b" with ENOENT gives the "Invalid
    // name" text with ":", while "a:b" with EACCES, or "ab" with ENOENT, gives the system's
    // reason.
    if (unportable.isNull() || (code != ENOENT && code != EINVAL && code != EILSEQ))
        return systemReason(code);
    return QStringLiteral("Invalid name %1: \"%2\" cannot stand in a name on this disk")
        .arg(shownText(name), QString(unportable));
}

QString makeFolder(const QString &path)
{
    int code = createFolderError(path);
    // Success with a file standing at the path is reported as ENOTDIR, so a caller never takes a
    // file for the folder.
    if (code == 0 && !QFileInfo(path).isDir())
        code = ENOTDIR;
    // Only the last component goes to namingFailure, since that is the name the disk was asked to
    // hold.
    return code == 0 ? QString() : namingFailure(QFileInfo(path).fileName(), code);
}

QString roleFilePart(const QString &role)
{
    return mapUnusable(role, Blanks::ToUnderscore);
}

QString titleFolderPart(const QString &title)
{
    QString part = mapUnusable(title, Blanks::Keep);
    // Only the first character is replaced: "..x" becomes "_.x".
    if (part.startsWith(QLatin1Char('.')))
        part[0] = QLatin1Char('_');
    return part;
}

bool isSafeRelativePath(const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char('\\')))
        return false;
    // A doubled or trailing "/" yields an empty part, which isSafeComponent refuses, so "a//b" and
    // "a/" fail.
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (!isSafeComponent(part))
            return false;
    }
    return true;
}

QString pathInside(const QString &dbDir, const QString &relative)
{
    if (dbDir.isEmpty() || !isSafeRelativePath(relative))
        return QString();
    const QString folder = QDir::cleanPath(QDir(dbDir).absolutePath());
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + relative);
    if (!isBelow(path, folder))
        return QString();
    // What exists of the path must stay inside once links are followed: an
    // entry folder that is a link to elsewhere is not part of the database.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    // When the folder itself cannot be resolved, only the textual check applies.
    if (!realFolder.isEmpty()) {
        QString probe = path;
        // The probe climbs from the full path toward the folder until it meets the deepest part
        // that exists or is a dangling link; only that part is resolved. For "e/f" with only "e"
        // present, ".../e/f" is skipped and ".../e" is resolved.
        while (isBelow(probe, folder)) {
            const QFileInfo info(probe);
            if (info.exists() || info.isSymLink()) {
                const QString real = info.canonicalFilePath();
                // An empty canonical path (a dangling link) is refused like one leading outside.
                if (real.isEmpty() || !isBelow(real, realFolder))
                    return QString();
                break;
            }
            probe = QFileInfo(probe).path();
        }
    }
    // The joined text is returned as given, not the cleaned absolute path used for the checks.
    return dbDir + QLatin1Char('/') + relative;
}

QString folderPart(const QString &relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    // "a/b/c" gives "a/b"; "c" gives ".".
    return slash < 0 ? QStringLiteral(".") : relative.left(slash);
}

QString renamedInFolder(const QString &relative, const QString &newName)
{
    const QString folder = folderPart(relative);
    return folder == QLatin1String(".") ? newName : folder + QLatin1Char('/') + newName;
}

} // namespace dbnames
