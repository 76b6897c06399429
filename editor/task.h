#pragma once

#include <QList>
#include <QString>

#include "editor/kdm_records.h"
#include "editor/timed_text.h"

class CProfile;
class QDomNode;

// The record of one export job, as read from and written to the task file.
class CTask
{
public:
    static constexpr int TimedTextSlots = 7; // slot 0 subtitle, 1..6 captions

    CTask(const QString &deviceType, const QString &mode);
    ~CTask();
    CTask(const CTask &) = delete;
    CTask &operator=(const CTask &) = delete;

    // Reads a PLUGINS_GUI_TASK file into the record. False, with the record
    // untouched, when the file cannot be read or parsed or has another root.
    // With keepOwnUuid the file's UUID is ignored.
    bool load(const QString &path, bool keepOwnUuid);

    QString uuid;
    QString annotationText;
    QString creator;
    QString issuer;
    QString cplTitle; // empty: the output folder's name is used
    QString deviceType;
    QString serverCertDir;
    QString signerCertDir;
    QString mode;
    s_timed_text_struct *timedText[TimedTextSlots] = {}; // owned, null = empty slot
    QList<s_kdm_srv_struct> kdmServers;
    CProfile *profile = nullptr; // owned, never null after construction

private:
    void readSub(const QDomNode &sub);
    void readProfile(const QDomNode &element);
};
