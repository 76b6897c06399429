// The sample job's demo certificate database: the demo server and projector
// certificates added through the database's own import, so that its files
// are exactly those the certificate manager page reads.
#pragma once

#include "certificates/kdm_records.h"
#include "examples/sample_job/demo_certificates.h"

#include <QString>

// Adds the server and the projector certificate to the database in
// `dbFolder` (the "DB" folder) and fills `recipient` with the names the task
// file gives a KDM recipient: the server entry and its certificate, and the
// projector. False, with the reason in `error`, when either is refused.
bool addDemoRecipient(const QString &dbFolder, const DemoCertificateFiles &files, s_kdm_srv_struct &recipient,
                      QString &error);
