/*
 * Keeps the profiles of one device type from one folder in m_list. load runs the steps in order:
 * it removes unfinished temporary files and renames files to the ".pro" form. It then writes the
 * missing defaults, parses each file and keeps those whose codec belongs to the device type. If no
 * default remains it chooses one, and it applies the corrections. Afterwards, find, defaultProfile
 * and setDefault work on m_list, and save and remove keep the folder in step with it.
 */
#include "profiles/profile_manager.h"
#include "profiles/codec_names.h"

#include "app/base/file_replace.h"
#include "app/base/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

CProfileManager::CProfileManager() = default;

CProfileManager::~CProfileManager() = default;

// A missing folder gives an empty list. Otherwise only plain files are listed, sorted
// case-insensitively, and this order becomes the order of m_list.
QStringList CProfileManager::listFiles() const
{
    QDir dir(m_folder);
    if (!dir.exists())
        return QStringList();
    return dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Each file without the ".pro" suffix is either deleted or renamed to carry it. For example, "A"
// is deleted when "A.pro" is a file, and "notes.txt" becomes "notes.txt.pro". The folder is listed
// again after any pass that renamed something.
void CProfileManager::normaliseFileNames()
{
    // A file whose rename keeps failing is tried once only, so the passes end.
    QSet<QString> tried;
    bool renamed = true;
    while (renamed) {
        renamed = false;
        const QStringList files = listFiles();
        for (const QString &file : files) {
            const QString fileName = CProfile::fileNameFor(file);
            if (fileName == file)
                continue;
            const QString path = m_folder + QLatin1Char('/') + file;
            const QString target = m_folder + QLatin1Char('/') + fileName;
            // Only a real "<name>.pro" file makes this one a stale copy; a
            // folder of that name does not.
            // A folder of that name is left alone, and so is this file.
            const QFileInfo existing(target);
            if (existing.isFile()) {
                QFile::remove(path);
            } else if (!existing.exists() && !existing.isSymLink() && !tried.contains(file)) {
                tried.insert(file);
                renamePath(path, target);
                renamed = true;
            }
        }
    }
}

// Any device type other than the four named ones accepts only the Brondo MPEG2 codec.
bool CProfileManager::codecBelongs(const QString &codec) const
{
    if (m_deviceType == QLatin1String("DCP/ZEP") || m_deviceType == QLatin1String("KT210/KR310/KT5200"))
        return isDigitalCinemaCodec(codec);
    if (m_deviceType == QLatin1String("HVN_UNCOMPRESSED"))
        return codec == kCodecUncompHvn;
    if (m_deviceType == QLatin1String("HVN_HD"))
        return codec == kCodecJpeg2000Hvn;
    return codec == kCodecMpeg2Brondo;
}

bool CProfileManager::load(const QString &folder, const QString &deviceType)
{
    m_folder = folder;
    m_deviceType = deviceType;
    // The list is cleared first, so a second load replaces the profiles rather than adding to
    // them.
    m_list.clear();

    // A profile save that was killed leaves its hidden temporary file: never
    // listed as a profile, it is removed here once its writer is gone.
    removeUnfinishedReplacements(m_folder);
    normaliseFileNames();
    ensureDefaultProfiles();

    const QString absolute = QDir(m_folder).absolutePath();
    const QStringList files = listFiles();
    for (const QString &file : files) {
        // baseName stops at the first dot, so "Default JP2K 125Mbps 3D Comp.pro" is matched and
        // deleted.
        if (QFileInfo(file).baseName() == QLatin1String("Default JP2K 125Mbps 3D Comp")) {
            QFile::remove(m_folder + QLatin1Char('/') + file);
            continue;
        }
        CProfile profile{QString(), QString()};
        // Files that fail to load, or whose codec belongs to another device type, stay in the
        // folder but are not listed.
        if (profile.load(absolute, file) && codecBelongs(profile.video_codec))
            m_list.push_back(profile);
    }

    bool anyDefault = false;
    for (const CProfile &p : m_list)
        anyDefault = anyDefault || p.is_default;
    if (!anyDefault)
        chooseDefaultProfile();
    updateProfiles();
    return true;
}

// A profile whose write fails is not appended; the appended copy is the one passed in.
bool CProfileManager::save(CProfile profile, bool append)
{
    if (!profile.save(m_folder))
        return false;
    if (append)
        m_list.push_back(profile);
    return true;
}

CProfile *CProfileManager::find(const QString &name)
{
    for (CProfile &p : m_list)
        if (p.name == name)
            return &p;
    return nullptr;
}

CProfile *CProfileManager::find3DDefault()
{
    return find(QStringLiteral("Default 3D JP2K 250Mbps"));
}

CProfile *CProfileManager::defaultProfile()
{
    for (CProfile &p : m_list)
        if (p.is_default)
            return &p;
    return nullptr;
}

// Marks each profile whose name matches and clears the mark on all others. When saveChanged is
// set, only the entries whose mark changed are rewritten. A name that is not found clears every
// default.
bool CProfileManager::setDefault(const CProfile &profile, bool saveChanged)
{
    const QString name = profile.name;
    for (CProfile &p : m_list) {
        const bool mark = p.name == name;
        const bool changed = p.is_default != mark;
        p.is_default = mark;
        if (saveChanged && changed)
            save(p, false);
    }
    return true;
}

// Only the first entry with the name is removed, and the loop returns at once after erase. A name
// containing "/" leaves the file alone, and true is returned even when the file removal fails.
bool CProfileManager::remove(const QString &name)
{
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if (it->name != name)
            continue;
        m_list.erase(it);
        if (!name.contains(QLatin1Char('/')))
            QFile::remove(m_folder + QLatin1Char('/') + CProfile::fileNameFor(name));
        return true;
    }
    return false;
}

bool CProfileManager::removeFile(const QString &fileName)
{
    if (!fileName.contains(QLatin1Char('/')))
        QFile::remove(m_folder + QLatin1Char('/') + fileName);
    return true;
}

bool CProfileManager::isDefaultProfileName(const QString &name, const QString &deviceType)
{
    // Rows shorter than seven texts leave null pointers in the remaining slots, which the check
    // below skips.
    static const struct {
        const char *device;
        const char *texts[7];
    } kTable[] = {
        {"Brondo", {"Default 29.97", "none", "Default 25", "Post prod. 25", "Post prod. 29.97"}},
        {"HVN_UNCOMPRESSED", {"Default HVN_UNCOMPPRESSED 29.97"}},
        {"HVN_HD", {"Default HVN JPEG 2000"}},
        {"DCP/ZEP",
         {"Default MPEG2", "none", "Default JP2K 250Mbps", "Default H264", "Default VC1", "Default 3D JP2K 250Mbps"}},
        {"KT210/KR310/KT5200", {"Default MPEG2", "Default H264", "Default VC1", "Default JP2K", "none"}},
    };
    for (const auto &row : kTable) {
        if (deviceType != QLatin1String(row.device))
            continue;
        for (const char *text : row.texts)
            if (text && name.contains(QLatin1String(text)))
                return true;
        return false;
    }
    return false;
}
