/*
 * Keeps the program's one settings record and loads it from the family settings store. setDefaults
 * fills every member from HOME and the bundle's folder, and load then reads each key with the
 * member's current value as its default, so setDefaults must run first. For the program's own
 * name, load also writes missing keys back and creates the folders those keys name. While it holds
 * the record's mutex, load only queues its warnings; it shows them, or hands them to the caller,
 * after the lock is released. Each accessor made by the macros below takes the same mutex for one
 * read or one assignment.
 */
#include "app/base/settings.h"

#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "app/base/settings_file.h"
#include "app/base/settings_problems.h"
#include "app/platform/bundle_paths.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "app/base/system_utils.h"

#include <QHostInfo>
#include <QMutexLocker>
#include <QDir>
#include <QStandardPaths>

const char *const kSettingsOrganisation = "KorvelLabs";
const char *const kApplicationName = "Vantor";
const char *const kApplicationVersion = "1.2.5";

CSettings g_settings;

namespace {

// Joins with exactly one slash, e.g. root "/home/ana/Korvel Vantor" and "Temp" give
// "/home/ana/Korvel Vantor/Temp"; a root that already ends in '/' would give a doubled slash.
QString below(const QString &root, const char *name)
{
    return QStringLiteral("%1/%2").arg(root, QLatin1String(name));
}

// The path of the family settings store of `applicationName`, where
// QSettings keeps a user's settings of that organisation and application:
// made up without opening any file.
QString storePath(const QString &applicationName)
{
    // On Linux the generic config location is ~/.config, so "Vantor" gives
    // "~/.config/KorvelLabs/Vantor.conf".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + QLatin1String(kSettingsOrganisation) + QLatin1Char('/') + applicationName + QStringLiteral(".conf");
}

// Changes `number` only for base-10 text above zero: "8" sets 8, while "0", "-3", "4x" and ""
// leave the caller's default and return false.
bool positiveNumber(const QString &text, int &number)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value <= 0)
        return false;
    number = value;
    return true;
}

} // namespace

CSettings::CSettings() = default;

CSettings::~CSettings() = default;

void CSettings::setDefaults(const QString &applicationName)
{
    initialised = false;
    auxFlag2 = false;
    // Both counts start at the CPU count; load replaces them only with a positive stored number.
    coreCount = getCpuCount();
    maxDecoderCount = getCpuCount();
    rootFolder.clear();
    auxText1.clear();
    hostName = QHostInfo::localHostName();

    rootFolder = QString::fromLocal8Bit(qgetenv("HOME"));
    // Backslashes become slashes so that below() and the derived paths join with '/' throughout.
    rootFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    rootFolder += QStringLiteral("/Korvel ") + applicationName;

    displayThumbnails = true;
    displayOnlyTasksForCurrentUser = false;
    version = QLatin1String(kApplicationVersion);
    xmlCode.clear();

    playlistFolder = below(rootFolder, "Playlist");
    // Tasks, logs and reports folders stay empty here, because load derives them from
    // databaseFolder once that key is read.
    tasksFolder.clear();
    tempFolder = below(rootFolder, "Temp");
    logsFolder.clear();
    profilesFolder = below(rootFolder, "Profiles");
    reportsFolder.clear();
    certsFolder = below(rootFolder, "Certs");
    conversionReportsFolder.clear();
    settingsFolder = below(rootFolder, "Settings");
    transferReportsFolder.clear();
    deviceListFile = below(rootFolder, "DeviceList.xml");
    dropinFolderListFile = below(rootFolder, "DropinFolderList.xml");
    kdmsFolder = below(rootFolder, "Kdms");
    schemasFolder = below(rootFolder, "Schemas");

    autoUpdateDb = true;
    auxFlag1 = false;
    auxText2.clear();
    auxText3.clear();
    databaseFolder.clear();
    videosFolder.clear();

    // Program paths are found in the bundle's base folder; load can replace five of them from the
    // store, but not dravikPath, which has no key.
    const QString base = bundleBaseFolder();
    lumoraEditorPath = bundleExecutablePath(base, QStringLiteral("LumoraEditor"));
    lumoraSchedulePath = bundleExecutablePath(base, QStringLiteral("LumoraSchedule"));
    solvanePath = bundleExecutablePath(base, QStringLiteral("Solvane"));
    dravikPath = bundleExecutablePath(base, QStringLiteral("Dravik"));
    lumoraPath = bundleExecutablePath(base, QStringLiteral("Lumora"));
    myrtelPath = bundleExecutablePath(base, QStringLiteral("Myrtel"));
}

void CSettings::queueWarning(const QString &title, const QString &text)
{
    pendingWarnings.append(qMakePair(title, text));
}

// value always ends up holding the stored text or the default. Returns true when the key was
// present or its default was queued for writing and, where asked, the folder exists or was made.
// Returns false when the key is absent and no default may be written, so for another application's
// store any missing key reads as a failure. A folder failure is queued and recorded only with
// showErrors, but is returned either way.
bool CSettings::readKey(SettingsFile &store, const QString &key, const QString &defaultValue, bool makeFolder,
                        QString &value, bool writeDefault, bool showErrors, const QString &title)
{
    const bool present = store.contains(key);
    value = store.value(key, defaultValue).toString();
    if (!present) {
        if (!writeDefault)
            return false;
        store.setValue(key, defaultValue);
    }
    if (!makeFolder)
        return true;
    const int error = createFolderError(value);
    if (error == 0)
        return true;
    if (showErrors) {
        queueWarning(title, QStringLiteral("Cannot create folder %1 (%2)").arg(shownPath(value), systemReason(error)));
        failedFolders.append(value);
    }
    return false;
}

bool CSettings::load(bool showErrors, bool withDatabaseFolders, const QString &applicationName, QStringList *told)
{
    bool result = true;
    QList<QPair<QString, QString>> warnings;
    QStringList folders;
    {
        QMutexLocker lock(&mutex);
        pendingWarnings.clear();
        failedFolders.clear();
        // Only the program's own store gets defaults written back and folders made; any other
        // application's store is only read.
        const bool own = applicationName == QLatin1String(kApplicationName);

        // HOME and the root folder are tried first, and a failure only clears result: the keys are
        // still read.
        if (own) {
            const QByteArray home = qgetenv("HOME");
            int error = createFolderError(QString::fromLocal8Bit(home));
            if (error != 0) {
                if (showErrors) {
                    queueWarning(applicationName, QString::asprintf("Unable to find/create folder %s", home.constData())
                                                      + QStringLiteral(" (%1)").arg(systemReason(error)));
                    failedFolders.append(QString::fromLocal8Bit(home));
                }
                result = false;
            }
            error = createFolderError(rootFolder);
            if (error != 0) {
                if (showErrors) {
                    queueWarning(
                        applicationName,
                        QStringLiteral("Cannot create folder %1 (%2)").arg(shownPath(rootFolder), systemReason(error)));
                    failedFolders.append(rootFolder);
                }
                result = false;
            }
        }

        SettingsFile store(storePath(applicationName));
        const QString title = QLatin1String(kApplicationName);
        // Whether a default went into the store, which then is written.
        bool wrote = false;
        // `wrote` is checked before readKey adds the default, so it is true only when at least one
        // key was really missing. A call with `write` false neither writes its key nor sets
        // `wrote`.
        auto read = [&](const char *key, const QString &def, bool folder, QString &value, bool write = true) {
            wrote = wrote || (write && own && !store.contains(QLatin1String(key)));
            return readKey(store, QLatin1String(key), def, folder, value, write && own, showErrors, title);
        };

        struct KeyMember {
            const char *key;
            QString *member;
            bool folder;
        };
        // Keys whose failure makes load return false. Their folders are made only for the
        // program's own store.
        const KeyMember counted[] = {
            {"/lumora_settings/LumoraEditor", &lumoraEditorPath, false},
            {"/lumora_settings/LumoraSchedule", &lumoraSchedulePath, false},
            {"/lumora_settings/Solvane", &solvanePath, false},
            {"/lumora_settings/Lumora", &lumoraPath, false},
            {"/lumora_settings/Myrtel", &myrtelPath, false},
            {"/lumora_settings/playlist", &playlistFolder, true},
            {"/lumora_settings/Settings", &settingsFolder, true},
            {"/lumora_settings/Certs", &certsFolder, true},
            {"/lumora_settings/Profiles", &profilesFolder, true},
            {"/lumora_settings/Kdms", &kdmsFolder, true},
            {"/lumora_settings/Schemas", &schemasFolder, true},
        };
        for (const KeyMember &k : counted) {
            // The default is copied first, because readKey takes both the default and the output
            // by reference and assigns the output before it writes the default back.
            const QString def = *k.member;
            if (!read(k.key, def, k.folder && own, *k.member))
                result = false;
        }
        {
            const QString def = databaseFolder;
            // The database key's outcome does not count towards result.
            read("/lumora_settings/Database", def, false, databaseFolder);
        }
        // Example: databaseFolder "/data/db" gives "/data/db_Logs", "/data/db_Tasks" and
        // "/data/db_Reports/Conversion".
        const QString db = databaseFolder;
        logsFolder = db + QStringLiteral("_Logs");
        tasksFolder = db + QStringLiteral("_Tasks");
        reportsFolder = db + QStringLiteral("_Reports");
        conversionReportsFolder = reportsFolder + QStringLiteral("/Conversion");
        transferReportsFolder = reportsFolder + QStringLiteral("/Transfer");
        if (own && withDatabaseFolders && !db.isEmpty())
            createDatabaseFolders(db);

        {
            const QString def = tempFolder;
            if (!read("/lumora_settings/Temp", def, own, tempFolder))
                result = false;
        }
        // The cache folder is made only when every earlier counted step succeeded.
        if (result && own)
            createFolder(tempFolder + QStringLiteral("/cache"));
        noOp(tempFolder);

        {
            const QString def = deviceListFile;
            if (!read("/lumora_settings/DeviceList", def, false, deviceListFile))
                result = false;
        }

        QString text;
        // text is reused for each key. A number replaces the CPU count only when the key was read
        // and holds a positive value, so a stored "0" keeps the default.
        if (read("/lumora_settings/MaxDecoder", QString::number(maxDecoderCount), false, text))
            positiveNumber(text, maxDecoderCount);
        if (read("/lumora_settings/Core", QString::number(coreCount), false, text))
            positiveNumber(text, coreCount);

        read("/lumora_settings/Version", QString(), false, version);
        read("/lumora_settings/XMLCode", QString(), false, xmlCode);
        read("/lumora_settings/Videos", QString(), false, videosFolder);

        // Init is never written back; only the exact text "1" marks the record as initialised.
        read("/lumora_settings/Init", QStringLiteral("0"), false, text, false);
        initialised = text == QLatin1String("1");

        read("/lumora_settings/AutoUpdateDb", QStringLiteral("1"), false, text);
        // Any text but "1", such as "true", reads as false.
        autoUpdateDb = text == QLatin1String("1");
        read("/lumora_settings/DisplayThumbnails", QStringLiteral("1"), false, text);
        displayThumbnails = text == QLatin1String("1");
        read("/lumora_settings/DisplayOnlyTasksForCurrentUser", QStringLiteral("0"), false, text);
        displayOnlyTasksForCurrentUser = text == QLatin1String("1");

        validity.clear();
        read("/lumora_settings/Validity", QString(), false, validity);

        auxFlag1 = false;
        // Written before the record is released. A store that cannot be
        // written keeps what it held, and is named among the settings-file
        // problems; the load goes on with the defaults. A store that could
        // not be read is named there too, and never written over.
        if (wrote && store.readError().isEmpty() && !store.sync())
            noteSettingsFileProblem(store.fileName(), QStringLiteral("Cannot write settings file %1 (%2).")
                                                          .arg(shownPath(store.fileName()), store.errorText()));
        // Swapping moves the queued messages into locals that outlive the lock, and leaves the
        // members empty for the next load.
        warnings.swap(pendingWarnings);
        folders.swap(failedFolders);
    }
    // The settings files that could not be read or written so far (this
    // store's, the windows' state files read while the window was built) are
    // named in one box; later ones are shown as they come. Those that lie in
    // a folder that cannot be made are not named apart: the folder is.
    if (showErrors) {
        // A file inside a folder that could not be made is covered by that folder's own warning.
        for (const QString &folder : qAsConst(folders))
            dropSettingsFileProblemsIn(folder);
        const QStringList problems = takeSettingsFileProblems();
        if (!problems.isEmpty())
            warnings.append(qMakePair(QLatin1String(kApplicationName), problems.join(QLatin1Char('\n'))));
        showSettingsFileProblemsAtOnce();
    }
    // With `told`, only the texts go back, one line per warning with titles dropped, and no box is
    // shown here.
    if (told != nullptr) {
        for (const auto &w : qAsConst(warnings))
            told->append(w.second);
        return result;
    }
    // Shown only now, so that nothing running inside a box's event loop can
    // dead-lock on the record.
    for (const auto &w : qAsConst(warnings))
        Dialogs::warning(nullptr, w.first, w.second, QMessageBox::Ok, QMessageBox::NoButton);
    return result;
}

bool CSettings::writeKeyNoLock(const QString &key, const QString &value, const QString &applicationName, QString *error)
{
    // Each call opens the store afresh, so the one key is merged into what the file holds now. A
    // failed sync has already dropped the change, so the store's destructor stays silent.
    SettingsFile store(storePath(applicationName));
    store.setValue(key, value);
    if (store.sync())
        return true;
    if (error)
        *error =
            QStringLiteral("Cannot write settings file %1 (%2).").arg(shownPath(store.fileName()), store.errorText());
    return false;
}

bool CSettings::writeKey(const QString &key, const QString &value, const QString &applicationName, QString *error)
{
    // QMutex is not recursive here, so this must not be called while the record's mutex is already
    // held.
    QMutexLocker lock(&mutex);
    return writeKeyNoLock(key, value, applicationName, error);
}

QString CSettings::storeFile(const QString &applicationName)
{
    return storePath(applicationName);
}

void CSettings::createDatabaseFolders(const QString &db)
{
    QString base = db;
    // One trailing slash is dropped so that "/data/db/" gives "/data/db_Logs" and not
    // "/data/db/_Logs".
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    static const char *const suffixes[] = {"_tMp", "_tMpPlugin", "_tMpResume", "_Logs", "_Tasks", "_Reports"};
    for (const char *suffix : suffixes)
        createFolder(base + QLatin1String(suffix));
}

// Getters return by value under the lock, so a caller never keeps a reference into the record once
// the lock is released.
#define LUMORA_GET(Type, name, member)                                                                                 \
    Type CSettings::name()                                                                                             \
    {                                                                                                                  \
        QMutexLocker lock(&mutex);                                                                                     \
        return member;                                                                                                 \
    }
#define LUMORA_SET(Type, name, member)                                                                                 \
    void CSettings::name(Type value)                                                                                   \
    {                                                                                                                  \
        QMutexLocker lock(&mutex);                                                                                     \
        member = value;                                                                                                \
    }

LUMORA_GET(QString, getSettingsFolder, settingsFolder)
LUMORA_GET(QString, getCertsFolder, certsFolder)
LUMORA_GET(QString, getKdmsFolder, kdmsFolder)
LUMORA_SET(const QString &, setKdmsFolder, kdmsFolder)
LUMORA_GET(QString, getLumoraPath, lumoraPath)
LUMORA_GET(QString, getLumoraSchedulePath, lumoraSchedulePath)
LUMORA_GET(QString, getSolvanePath, solvanePath)
LUMORA_GET(QString, getLumoraEditorPath, lumoraEditorPath)
LUMORA_GET(QString, getDravikPath, dravikPath)
LUMORA_GET(QString, getMyrtelPath, myrtelPath)
LUMORA_GET(QString, getRootFolder, rootFolder)
LUMORA_GET(QString, getProfilesFolder, profilesFolder)
LUMORA_GET(QString, getPlaylistFolder, playlistFolder)
LUMORA_GET(QString, getSchemasFolder, schemasFolder)
LUMORA_GET(QString, getTempFolder, tempFolder)
LUMORA_GET(QString, getVideosFolder, videosFolder)
LUMORA_SET(const QString &, setVideosFolder, videosFolder)
LUMORA_GET(QString, getDatabaseFolder, databaseFolder)
LUMORA_SET(const QString &, setDatabaseFolder, databaseFolder)
LUMORA_GET(QString, getTasksFolder, tasksFolder)
LUMORA_GET(QString, getReportsFolder, reportsFolder)
LUMORA_GET(QString, getLogsFolder, logsFolder)
LUMORA_GET(QString, getConversionReportsFolder, conversionReportsFolder)
LUMORA_GET(QString, getTransferReportsFolder, transferReportsFolder)
LUMORA_GET(QString, getDeviceListFile, deviceListFile)
LUMORA_GET(QString, getDropinFolderListFile, dropinFolderListFile)
LUMORA_GET(QString, getVersion, version)
LUMORA_GET(QString, getValidity, validity)
LUMORA_SET(const QString &, setValidity, validity)
LUMORA_GET(QString, getHostName, hostName)
LUMORA_GET(int, getCoreCount, coreCount)
LUMORA_GET(int, getMaxDecoderCount, maxDecoderCount)
LUMORA_GET(bool, getDisplayOnlyTasksForCurrentUser, displayOnlyTasksForCurrentUser)
LUMORA_SET(bool, setDisplayOnlyTasksForCurrentUser, displayOnlyTasksForCurrentUser)
LUMORA_GET(bool, getAutoUpdateDb, autoUpdateDb)
LUMORA_SET(bool, setAutoUpdateDb, autoUpdateDb)
LUMORA_GET(bool, getDisplayThumbnails, displayThumbnails)
LUMORA_SET(bool, setDisplayThumbnails, displayThumbnails)
LUMORA_GET(QString, getAuxText1, auxText1)
LUMORA_GET(QString, getAuxText2, auxText2)
LUMORA_SET(const QString &, setAuxText2, auxText2)
LUMORA_GET(QString, getAuxText3, auxText3)
LUMORA_GET(bool, getAuxFlag1, auxFlag1)
LUMORA_GET(bool, getAuxFlag2, auxFlag2)
LUMORA_SET(bool, setAuxFlag2, auxFlag2)

QString CSettings::settingsFilePath(const QString &fileName)
{
    // getSettingsFolder takes the non-recursive mutex, so this must not run while load holds it.
    QString folder = getSettingsFolder();
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder + QLatin1Char('/') + fileName;
}
