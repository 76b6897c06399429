// Comparing two entry lists field by field, for the tests and the fuzz target
// that hold the database's two content readers against each other.
#pragma once

#include "certificates/dbcontent.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Every field of two entry lists, the texts of the first difference in
// `difference`. Validity dates a reader sets from the clock may differ by a
// few seconds.
inline bool sameEntries(const QList<s_kdm_srv_struct> &a, const QList<s_kdm_srv_struct> &b, QString &difference)
{
    const auto dates = [](const QDateTime &x, const QDateTime &y) {
        return x.isValid() == y.isValid() && (!x.isValid() || qAbs(x.secsTo(y)) <= 60);
    };
    const auto certText = [](const s_server_cert_prop_struct &c) {
        return QStringList({c.name, c.relativePath, c.algorithm, c.commonName, c.subjectName, c.keyUsage, c.validFrom,
                            c.validTo, c.issuerName, c.issuerCommonName, c.serialNumber,
                            QString::number(c.isProjector)})
            .join('|');
    };
    const auto entryText = [&](const s_kdm_srv_struct &e) {
        const s_kdm_prop_struct &p = e.props;
        QStringList parts({e.kdmName, e.serverName, e.certName, e.certLocation, e.cplName, e.cplContentTitle,
                           e.dkdmName, p.label, p.annotation, p.timeZone, p.kdmDir, p.cplDir, p.kdmUuid, p.dkdmDir,
                           QString::number(p.pictureWatermark), QString::number(p.audioWatermark),
                           QString::number(p.standard), QString::number(p.smpteCertSelection),
                           QString::number(e.projectors.size())});
        for (const s_server_cert_prop_struct &c : e.serverCerts)
            parts << certText(c);
        return parts.join('/');
    };
    if (a.size() != b.size()) {
        difference = QStringLiteral("%1 entries against %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        const bool same = entryText(a.at(i)) == entryText(b.at(i))
                          && dates(a.at(i).props.startValidity, b.at(i).props.startValidity)
                          && dates(a.at(i).props.endValidity, b.at(i).props.endValidity);
        if (!same) {
            difference = entryText(a.at(i)) + "\nagainst\n" + entryText(b.at(i));
            return false;
        }
    }
    return true;
}
