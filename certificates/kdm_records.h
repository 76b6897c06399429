#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class QDomNode;

// The records of KDM recipients and of the certificate database: plain values
// shared by the database, its pages and the task file.

// The texts of KDM records in the task and database files: dates as
// "dd/MM/yyyy hh:mm:ss", clock times of the record's time zone (an invalid
// date writes as empty; a date is read as a clock time held in Qt::UTC, so
// that every clock time of any zone can be held), and decimal numbers where
// no number, or one beyond 32 bits, reads as 0.
QString kdmDateText(const QDateTime &date);
QDateTime readKdmDate(const QString &text);
qint32 readKdmInt(const QString &text);

// One projector of a KDM recipient.
struct s_projector_setting {
    QString projectorName;
    QString certName;     // the projector certificate's name
    QString certLocation; // its location in the certificate database
};

// One certificate of a certificate-database entry.
struct s_server_cert_prop_struct {
    QString name;
    QString relativePath; // of the certificate copy in the database
    QString algorithm;    // signature digest name
    QString commonName;
    QString subjectName;
    QString keyUsage;
    QString validFrom;
    QString validTo;
    QString issuerName;
    QString issuerCommonName;
    QString serialNumber;
    // SHA-1 of the whole certificate in hex; empty in records that other
    // writers (or earlier versions) made.
    QString thumbprint;
    qint32 isProjector = 0; // non-zero for a projector certificate
};

// The KDM settings proper.
struct s_kdm_prop_struct {
    QString label;
    QString annotation;
    QString timeZone; // UTC offset such as "+01:00"
    QString kdmDir;
    QString cplDir;
    QString kdmUuid;
    QString dkdmDir;
    // Clock times of timeZone (of UTC while it is empty), held in Qt::UTC
    // as every date of a record is read, written and compared.
    QDateTime startValidity;
    QDateTime endValidity;
    bool pictureWatermark = false;
    qint32 audioWatermark = 0;     // 0 disabled, 1..15 up to that channel, 16 all
    qint32 standard = 0;           // 0 Interop, 1 SMPTE
    qint32 smpteCertSelection = 0; // 0 "SMPTE cs", 1 "SMPTE cs sm"
};

// The settings defaults of `init`: validity now .. now + 1 month on the clock
// of UTC (the zone of a record without one), picture mark on, audio mark 16,
// Interop, certificate selection 0. Texts untouched.
void kdmDefaultSettings(s_kdm_prop_struct &props);

// One KDM recipient server, or one entry of the certificate database.
struct s_kdm_srv_struct {
    QString kdmName;
    QString serverName;
    QString certName;
    QString certLocation;
    QString cplName;
    QString cplContentTitle;
    QString dkdmName;
    // KDM database files only: the new name a rename of the KDM's file is
    // giving it, recorded before the name is made and cleared once the
    // rename is done, so that a refresh finishes a rename cut short.
    QString renamingTo;
    s_kdm_prop_struct props;
    QList<s_server_cert_prop_struct> serverCerts;
    QList<s_projector_setting> projectors;

    // Settings defaults: texts empty, validity now .. now + 1 month, picture
    // mark on, audio mark 16, Interop, certificate selection 0; empties
    // serverCerts and leaves projectors alone.
    void init();

    // The task file's KDM_SETTINGS element (defined with the task, in the
    // editor library).

    // Reads the children of a KDM_SETTINGS element (`first` is its first
    // child node, walked with its following siblings) into `record`.
    static void readXml(const QDomNode &first, s_kdm_srv_struct &record);

    // The child lines of the KDM_SETTINGS element for this record, without
    // the enclosing <KDM_SETTINGS> lines.
    QString toXml() const;

    // HTML summary of the KDM settings for the task description; with
    // `withServer` also the server and projector names.
    QString description(bool withServer) const;
};
