#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include <array>
#include <memory>

#include "editor/kdm_records.h"
#include "editor/timed_text.h"

class CProfile;
class EmbeddedFileBudget;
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
    // untouched, when the file cannot be read or parsed or has another root,
    // or is larger than kMaxTaskFileBytes; `reason`, when given, then says
    // why in words for a message. With keepOwnUuid the file's UUID is
    // ignored. Never throws: should memory run out while the record is
    // filled, the load ends there with false.
    bool load(const QString &path, bool keepOwnUuid, QString *reason = nullptr);

    // Which timed text the task file carries: the subtitle (slot 0) or the
    // captions (slots 1 to 6).
    enum class TimedTextKind { Subtitle, Caption };

    // The PLUGINS_GUI_TASK document of the record, one element or tag per
    // line, without XML declaration. `serverCertDir` is the certificate
    // folder in use; the recipients are written only when the profile
    // encrypts. Not const: writing the profile may correct it.
    QString toXml(TimedTextKind kind, const QString &serverCertDir);
    // The same document appended as UTF-8; the profile's embedded files share
    // the budget, which notes those left out.
    void appendXml(QByteArray &utf8, TimedTextKind kind, const QString &serverCertDir, EmbeddedFileBudget &budget);

    // The timed-text slots the task file carries for `kind`, in the order
    // it writes them: with Subtitle the subtitle, or the first caption slot
    // that holds a file when the subtitle slot is empty; with Caption each
    // caption slot that holds a file, up to one whose entry is a subtitle.
    // Entries of the other kind stay in the record, unwritten.
    QVector<int> writtenTimedText(TimedTextKind kind) const;

    // The plain-text job summary carried in DESCRIPTION: the profile, the
    // timed text written for `kind`, the KDM recipients.
    QString description(TimedTextKind kind) const;

    QString uuid;
    QString annotationText;
    QString creator;
    QString issuer;
    QString cplTitle; // empty: the output folder's name is used
    QString deviceType;
    QString serverCertDir;
    QString signerCertDir;
    QString mode;
    std::array<std::unique_ptr<s_timed_text_struct>, TimedTextSlots> timedText; // null = empty slot
    // The SUB entries of the last task file read that were left out: the
    // file each named and why, in the file's order.
    struct LeftOutTimedText {
        QString file; // as it was looked for: resolved against the working folder
        QString reason;
        // As the user is told of it, the file named once.
        QString text() const;
    };
    QList<LeftOutTimedText> timedTextLeftOut;
    // The certificate folders the last task file read named that are no
    // folder here (another machine's): the element (SERVER_CERT_DIR or
    // SIGNER_CERT_DIR) and the folder, in the file's order. The record keeps
    // the folder it had for each.
    struct MissingFolder {
        QString element;
        QString folder;
    };
    QList<MissingFolder> certFoldersMissing;
    QList<s_kdm_srv_struct> kdmServers;
    std::unique_ptr<CProfile> profile; // never null after construction

private:
    bool read(const QString &path, bool keepOwnUuid, QString &reason);
    void readSub(const QDomNode &sub);
    void readProfile(const QDomNode &element);
};
