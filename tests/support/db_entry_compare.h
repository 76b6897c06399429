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
// few seconds; dates read from a file are compared with no such allowance.
inline bool sameEntries(const QList<s_kdm_srv_struct> &a, const QList<s_kdm_srv_struct> &b, QString &difference,
                        int dateAllowanceSeconds = 60)
{
    const auto dates = [dateAllowanceSeconds](const QDateTime &x, const QDateTime &y) {
        return x.isValid() == y.isValid() && (!x.isValid() || qAbs(x.secsTo(y)) <= dateAllowanceSeconds);
    };
    // Field by field, so that no text can stand for parts of two fields.
    const auto entryFields = [](const s_kdm_srv_struct &e) {
        const s_kdm_prop_struct &p = e.props;
        QStringList fields({e.kdmName, e.serverName, e.certName, e.certLocation, e.cplName, e.cplContentTitle,
                            e.dkdmName, e.renamingTo, p.label, p.annotation, p.timeZone, p.kdmDir, p.cplDir, p.kdmUuid,
                            p.dkdmDir, QString::number(p.pictureWatermark), QString::number(p.audioWatermark),
                            QString::number(p.standard), QString::number(p.smpteCertSelection)});
        for (const s_projector_setting &projector : e.projectors)
            fields << projector.projectorName << projector.certName << projector.certLocation;
        for (const s_server_cert_prop_struct &c : e.serverCerts)
            fields << c.name << c.relativePath << c.algorithm << c.commonName << c.subjectName << c.keyUsage
                   << c.validFrom << c.validTo << c.issuerName << c.issuerCommonName << c.serialNumber
                   << QString::number(c.isProjector);
        // The counts last: lists of other lengths give other field lists.
        fields << QString::number(e.projectors.size()) << QString::number(e.serverCerts.size());
        return fields;
    };
    if (a.size() != b.size()) {
        difference = QStringLiteral("%1 entries against %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        const s_kdm_prop_struct &x = a.at(i).props;
        const s_kdm_prop_struct &y = b.at(i).props;
        const bool same = entryFields(a.at(i)) == entryFields(b.at(i)) && dates(x.startValidity, y.startValidity)
                          && dates(x.endValidity, y.endValidity);
        if (!same) {
            difference = entryFields(a.at(i)).join('|') + QLatin1Char(' ') + x.startValidity.toString(Qt::ISODate)
                         + QLatin1Char(' ') + x.endValidity.toString(Qt::ISODate) + "\nagainst\n"
                         + entryFields(b.at(i)).join('|') + QLatin1Char(' ') + y.startValidity.toString(Qt::ISODate)
                         + QLatin1Char(' ') + y.endValidity.toString(Qt::ISODate);
            return false;
        }
    }
    return true;
}
