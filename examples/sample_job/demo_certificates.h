// The demo certificates of the sample job, made with the security library's
// own generator: a root authority and, issued by it, one server and one
// projector certificate, valid from the start of the given day (UTC) for ten
// years. Their private keys are not kept: the editor never needs them.
#pragma once

#include <QDate>
#include <QString>

struct DemoCertificateFiles {
    QString root;
    QString server;
    QString projector;
};

// Writes "root.pem", "server.pem" and "projector.pem" into `folder`, which
// must not hold them yet. False, with the reason in `error`, on any failure.
bool makeDemoCertificates(const QString &folder, const QDate &firstDay, DemoCertificateFiles &files, QString &error);
