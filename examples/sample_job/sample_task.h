// The copy of the sample task that the sample run opens: the sample job,
// read and written by the task record itself, with its certificate folders
// and its KDM recipient pointed at the demo database.
#pragma once

#include "certificates/kdm_records.h"

#include <QDateTime>
#include <QString>

// Reads the task `sample` and writes it to `output`, which must not exist,
// with: both certificate folders `certFolder`; one KDM recipient, the
// sample's first one (its KDM settings) naming the server, certificate and
// projectors of `recipient`, valid for one month from the instant `now`
// (written as the clock time of that instant in its time zone); timed-text
// files named by absolute path (relative ones are taken from the current
// folder), so the copy opens from any folder. False, with the reason in
// `error`, when the sample cannot be read or the copy cannot be written
// whole (nothing is left at `output` then).
bool writeSampleTask(const QString &sample, const QString &output, const QString &certFolder,
                     const s_kdm_srv_struct &recipient, const QDateTime &now, QString &error);
