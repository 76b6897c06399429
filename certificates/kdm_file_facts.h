// What the security library's KDM reader gives the database about one KDM
// file: the texts and flags that become the fields of a KDM entry.
#pragma once

#include <QByteArray>
#include <QString>

struct s_kdm_file_facts {
    QString recipientCommonName;
    QString contentTitle;
    QString annotation;
    int pictureForensic = 2;      // 1: the picture-disable flag is set, else 2
    int audioForensic = 2;        // 1: the audio-disable flag is set, else 2
    int audioForensicChannel = 0; // the channel of the disable-above-channel flag; 0: none
    QString messageType;
    bool hasSigner = false;   // the signer chain holds a first certificate
    QString signerCommonName; // that certificate's common name
    QString notValidBefore;   // date, time and a six-character UTC offset
    QString notValidAfter;
    QByteArray messageId; // 16 bytes
};
