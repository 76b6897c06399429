// The encoding profiles of one profile folder for one device type, kept as
// ".pro" files and as an ordered list, with the device type's defaults.
#ifndef PROFILES_PROFILE_MANAGER_H
#define PROFILES_PROFILE_MANAGER_H

#include "profiles/profile.h"

#include <QString>
#include <vector>

class CProfileManager
{
public:
    CProfileManager();
    virtual ~CProfileManager();

    // Replaces the list with the folder's profiles for the device type,
    // writing and correcting the default profiles on the way. Always true.
    bool load(const QString &folder, const QString &deviceType);
    // Writes the profile's file; appends a copy to the list when asked.
    bool save(CProfile profile, bool append);
    CProfile *find(const QString &name);
    CProfile *find3DDefault();
    CProfile *defaultProfile();
    // Marks every listed profile of that name as default, clears the rest.
    bool setDefault(const CProfile &profile, bool saveChanged);
    bool remove(const QString &name);
    bool removeFile(const QString &fileName);
    static bool isDefaultProfileName(const QString &name, const QString &deviceType);

    const std::vector<CProfile> &profiles() const { return m_list; }
    QString folder() const { return m_folder; }
    QString deviceType() const { return m_deviceType; }

private:
    void normaliseFileNames();
    QStringList listFiles() const;
    bool codecBelongs(const QString &codec) const;
    void ensureDefaultProfiles();
    void chooseDefaultProfile();
    void updateProfiles();

    std::vector<CProfile> m_list;
    QString m_folder;
    QString m_deviceType;
};

#endif
