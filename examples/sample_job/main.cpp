// sample_job SAMPLE_TASK RUN_FOLDER
//
// Makes the sample job's demo in RUN_FOLDER: the certificate files in
// "demo-certificates", the certificate database that holds the server and
// the projector in "Certs/DB", and "sample-task.xml", the sample job with
// that database and its recipient. Exit code 0, or 1 with the reason on
// standard error.
#include "examples/sample_job/demo_certificates.h"
#include "examples/sample_job/demo_database.h"
#include "examples/sample_job/sample_task.h"

#include "dci.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

int fail(const QString &error)
{
    std::fprintf(stderr, "sample_job: %s\n", qPrintable(error));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sample_job SAMPLE_TASK RUN_FOLDER\n");
        return 2;
    }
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
    const bool made = makeDemoCertificates(run + QStringLiteral("/demo-certificates"),
                                           QDateTime::currentDateTimeUtc().date(), files, error)
                      && addDemoRecipient(certFolder + QStringLiteral("/DB"), files, recipient, error)
                      && writeSampleTask(sample, run + QStringLiteral("/sample-task.xml"), certFolder, recipient,
                                         QDateTime::currentDateTime(), error);
    dci_cleanup();
    return made ? 0 : fail(error);
}
