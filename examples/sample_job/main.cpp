// sample_job SAMPLE_TASK RUN_FOLDER [NOW]
//
// Makes the sample job's demo in RUN_FOLDER: the certificate files in
// "demo-certificates", the certificate database that holds the server and
// the projector in "Certs/DB", and "sample-task.xml", the sample job with
// that database and its recipient. The certificates are valid from the start
// of the current day in UTC and the recipient's KDM window from the current
// time; NOW, an ISO 8601 date and time with its UTC offset (such as
// "2026-12-15T00:30:00Z"), stands in for the current time. Exit code 0, 1
// with the reason on standard error, or 2 for wrong arguments.
#include "examples/sample_job/demo_certificates.h"
#include "examples/sample_job/demo_database.h"
#include "examples/sample_job/sample_task.h"

#include <zovadu/dci.h>

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

int fail(const QString &error)
{
    std::fprintf(stderr, "sample_job: %s\n", qPrintable(error));
    return 1;
}

int usage()
{
    std::fprintf(stderr, "usage: sample_job SAMPLE_TASK RUN_FOLDER [NOW]\n");
    return 2;
}

// The instant NOW names; invalid without a date, a time and an offset.
QDateTime instantOf(const QString &text)
{
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODate);
    return instant.timeSpec() == Qt::LocalTime ? QDateTime() : instant.toUTC();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return usage();
    // One instant for both steps: the certificates must be valid when the
    // KDM window starts.
    const QDateTime now = argc == 4 ? instantOf(QString::fromLocal8Bit(argv[3])) : QDateTime::currentDateTimeUtc();
    if (!now.isValid())
        return usage();
    // The task record needs the application's fonts, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString sample = QString::fromLocal8Bit(argv[1]);
    const QString run = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    if (dci_init() != 0)
        return fail(QStringLiteral("cannot start the security library"));

    QString error;
    DemoCertificateFiles files;
    s_kdm_srv_struct recipient;
    const QString certFolder = run + QStringLiteral("/Certs");
    const bool made =
        makeDemoCertificates(run + QStringLiteral("/demo-certificates"), now.date(), files, error)
        && addDemoRecipient(certFolder + QStringLiteral("/DB"), files, recipient, error)
        && writeSampleTask(sample, run + QStringLiteral("/sample-task.xml"), certFolder, recipient, now, error);
    dci_cleanup();
    return made ? 0 : fail(error);
}
