#pragma once

#include "app/base/settings_file.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

// The family settings record: folder layout, sibling program paths, counts
// and flags of the "KorvelLabs" settings store. There is exactly one,
// `g_settings`, built before main(). Every accessor takes the record's
// (non-recursive) mutex for one read or one assignment.
class CSettings
{
public:
    CSettings();
    virtual ~CSettings();

    // Fills every member with its default for the application name; the
    // application object calls it once with "Vantor". Takes no lock.
    void setDefaults(const QString &applicationName);

    // Loads the record from the store of `applicationName`, writing missing
    // keys back and creating the folders it names (only when the name is
    // the program's own). False when a counted folder or key failed. With
    // `showErrors`, each failure is told with the system's reason ("Cannot
    // create folder <path> (Permission denied)"), and then the settings files
    // that could not be read or written so far, but those in a folder that
    // could not be made: in warning boxes once the load has released the
    // record, or, where `told` is given, as its lines, for the one box of
    // the caller.
    bool load(bool showErrors, bool withDatabaseFolders, const QString &applicationName, QStringList *told = nullptr);

    // Writes one key to the store of `applicationName`. False when the store
    // could not be written (it keeps what it held), with the message in
    // `error` when one is given.
    bool writeKey(const QString &key, const QString &value, const QString &applicationName, QString *error = nullptr);

    // The path of the store of `applicationName`, where QSettings keeps a
    // user's settings of that organisation and application: made up without
    // opening any file.
    static QString storeFile(const QString &applicationName);

    // Creates the working folders beside a database folder (outcomes ignored).
    static void createDatabaseFolders(const QString &db);

    QString getSettingsFolder();
    // "<Settings folder>/<fileName>", where windows and dialogs keep their
    // INI files. Before the store is loaded the folder is unknown: the
    // user's home folder stands in, never the file-system root.
    QString settingsFilePath(const QString &fileName);
    QString getCertsFolder();
    QString getKdmsFolder();
    void setKdmsFolder(const QString &value);
    QString getLumoraPath();
    QString getLumoraSchedulePath();
    QString getSolvanePath();
    QString getLumoraEditorPath();
    QString getDravikPath();
    QString getMyrtelPath();
    QString getRootFolder();
    QString getProfilesFolder();
    QString getPlaylistFolder();
    QString getSchemasFolder();
    QString getTempFolder();
    QString getVideosFolder();
    void setVideosFolder(const QString &value);
    QString getDatabaseFolder();
    void setDatabaseFolder(const QString &value);
    QString getTasksFolder();
    QString getReportsFolder();
    QString getLogsFolder();
    QString getConversionReportsFolder();
    QString getTransferReportsFolder();
    QString getDeviceListFile();
    QString getDropinFolderListFile();
    QString getVersion();
    QString getValidity();
    void setValidity(const QString &value);
    QString getHostName();
    int getCoreCount();
    int getMaxDecoderCount();
    bool getDisplayOnlyTasksForCurrentUser();
    void setDisplayOnlyTasksForCurrentUser(bool value);
    bool getAutoUpdateDb();
    void setAutoUpdateDb(bool value);
    bool getDisplayThumbnails();
    void setDisplayThumbnails(bool value);
    QString getAuxText1();
    QString getAuxText2();
    void setAuxText2(const QString &value);
    QString getAuxText3();
    bool getAuxFlag1();
    bool getAuxFlag2();
    void setAuxFlag2(bool value);

private:
    // One key of the load (runs under the load's lock). A folder that cannot
    // be created is queued for a warning box when `showErrors` is set.
    bool readKey(SettingsFile &store, const QString &key, const QString &defaultValue, bool makeFolder, QString &value,
                 bool writeDefault, bool showErrors, const QString &title);
    bool writeKeyNoLock(const QString &key, const QString &value, const QString &applicationName, QString *error);
    void queueWarning(const QString &title, const QString &text);

    int coreCount = 0;
    int maxDecoderCount = 0;
    QString auxText1;
    QString hostName;
    QString lumoraEditorPath;
    QString lumoraSchedulePath;
    QString solvanePath;
    QString dravikPath;
    QString lumoraPath;
    QString myrtelPath;
    QString tasksFolder;
    QString databaseFolder;
    QString reportsFolder;
    QString tempFolder;
    QString logsFolder;
    QString conversionReportsFolder;
    QString transferReportsFolder;
    QString deviceListFile;
    QString videosFolder;
    QString certsFolder;
    QString profilesFolder;
    QString playlistFolder;
    QString settingsFolder;
    QString version;
    QString validity;
    QString kdmsFolder;
    QString xmlCode;
    QString schemasFolder;
    QString auxText2;
    QString auxText3;
    QString dropinFolderListFile;
    bool displayOnlyTasksForCurrentUser = false;
    bool autoUpdateDb = false;
    bool displayThumbnails = false;
    bool auxFlag1 = false;
    bool auxFlag2 = false;
    bool initialised = false;
    QString rootFolder;
    QMutex mutex;
    // Warning boxes of the running load, shown after it releases the mutex,
    // and the folders they name that could not be made.
    QList<QPair<QString, QString>> pendingWarnings;
    QStringList failedFolders;
};

// The program's one settings record.
extern CSettings g_settings;

// Organisation and application names of the family settings store.
extern const char *const kSettingsOrganisation; // "KorvelLabs"
extern const char *const kApplicationName;      // "Vantor"
// The program's version, as the store, the about box and new tasks show it.
extern const char *const kApplicationVersion; // "1.2.5"
