// The family's sibling-program launches and the certificate chain export.
#include "app/base/dialogs.h"
#include "app/local_peer.h"
#include "app/platform/detached_program.h"
#include "app/base/settings.h"
#include "app/sibling_launch.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QThread>

namespace {

QList<QStringList> started; // program first, then its arguments

// Records each start it is handed, program first, and always reports success; SetUp installs it as
// the detached starter.
bool recordStart(const QString &program, const QStringList &arguments)
{
    started.append(QStringList{program} + arguments);
    return true;
}

class Siblings : public ::testing::Test
{
protected:
    // Each test begins with default settings, no logged or queued box answers and no recorded
    // starts, so counts and indexes below start at zero.
    void SetUp() override
    {
        g_settings.setDefaults("Vantor");
        Dialogs::clearRequests();
        Dialogs::clearQueue();
        started.clear();
        setDetachedStarter(recordStart);
    }
    void TearDown() override
    {
        setDetachedStarter(nullptr);
        // Drops answers a test queued but never used, so they cannot answer a box in the next
        // test.
        Dialogs::clearQueue();
    }
    QByteArray read(const QString &path)
    {
        QFile f(path);
        // An unreadable or missing file reads as empty, which never equals the expected contents.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TempDir dir;
};

TEST_F(Siblings, ExportEndsAtEachAnswerAndReportsTheMissingChains)
{
    // The first box is the confirmation question; answering it with No ends the export at once, so
    // exactly one box is logged.
    Dialogs::queueIndex(1); // "&No"
    EXPECT_FALSE(exportCertificates());
    EXPECT_EQ(Dialogs::requests().size(), 1);

    Dialogs::clearRequests();
    Dialogs::queueIndex(0); // "&Yes", then the folder chooser is cancelled
    EXPECT_TRUE(exportCertificates());
    // Two boxes: the confirmation question, then the folder chooser.
    ASSERT_EQ(Dialogs::requests().size(), 2);
    EXPECT_EQ(Dialogs::requests()[1].title, "Select a folder to put Vantor's Certificates in");

    Dialogs::clearRequests();
    Dialogs::queueIndex(0);
    Dialogs::queueText(dir.path());
    EXPECT_FALSE(exportCertificates()); // the bundle carries no chain files
    // Three boxes: question, folder chooser, then the critical error naming the missing chains.
    ASSERT_EQ(Dialogs::requests().size(), 3);
    EXPECT_EQ(Dialogs::requests()[2].kind, Dialogs::Critical);
    EXPECT_EQ(Dialogs::requests()[2].text.toStdString(),
              "Error: Export was unsuccessful, the following cert(s) chain.lumora_interop.pem "
              "chain.lumora_cs_smpte.pem chain.lumora_sm_smpte.pem  is missing from :/certs/");
    EXPECT_FALSE(QFile::exists(dir.file("chain.lumora_interop.pem")));
}

TEST_F(Siblings, CopyAsksBeforeReplacingAFile)
{
    const QString source = dir.file("from");
    dir.write("from/chain.pem", "new\n");
    const QString target = dir.write("to/chain.pem", "old\n");

    // With nothing queued the question takes its default, so the target keeps its old contents.
    copyCertificateFile(dir.file("to"), "/chain.pem", source); // no answer: the default "&No"
    EXPECT_EQ(read(target), QByteArray("old\n"));
    ASSERT_EQ(Dialogs::requests().size(), 1);
    EXPECT_EQ(Dialogs::requests()[0].text,
              "Certificate /chain.pem exists in destination " + dir.file("to") + ".\nDo you wish to overwrite ?");

    // Now Yes is queued and the same copy replaces the target's contents.
    Dialogs::queueIndex(0); // "&Yes"
    copyCertificateFile(dir.file("to"), "/chain.pem", source);
    EXPECT_EQ(read(target), QByteArray("new\n"));
}

TEST_F(Siblings, LaunchesStartTheConfiguredProgramsWithArgumentLists)
{
    // No instance of the family answers here, so each launch starts its program.
    EXPECT_TRUE(launchLumoraSchedule(false));
    EXPECT_TRUE(launchLumoraSchedule(true));
    EXPECT_TRUE(launchLumoraTask());
    EXPECT_TRUE(launchSolvane());
    // Starts are recorded in call order; only the schedule launch with true adds "-init", and the
    // task launch passes "-task".
    ASSERT_EQ(started.size(), 4);
    EXPECT_EQ(started[0], QStringList{g_settings.getLumoraSchedulePath()});
    EXPECT_EQ(started[1], (QStringList{g_settings.getLumoraSchedulePath(), "-init"}));
    EXPECT_EQ(started[2], (QStringList{g_settings.getLumoraPath(), "-task"}));
    EXPECT_EQ(started[3], QStringList{g_settings.getSolvanePath()});
}

TEST_F(Siblings, AnInstanceHoldingTheIdAnswers)
{
    const QString id = "LumoraTest.app/Contents/MacOS/LumoraTest";
    EXPECT_FALSE(isInstanceAnswering(id));

    // The holder answers on its own thread, as another process would.
    QThread holder;
    QObject context;
    context.moveToThread(&holder);
    QtLocalPeer *peer = nullptr;
    holder.start();
    QMetaObject::invokeMethod(
        &context,
        [&] {
            peer = new QtLocalPeer(nullptr, id);
            EXPECT_FALSE(peer->isClient()); // takes the id
        },
        Qt::BlockingQueuedConnection);
    // A second peer on an id already held becomes a client rather than the holder.
    EXPECT_TRUE(QtLocalPeer(nullptr, id).isClient());
    EXPECT_TRUE(isInstanceAnswering(id));
    QMetaObject::invokeMethod(
        &context, [&] { delete peer; }, Qt::BlockingQueuedConnection);
    holder.quit();
    holder.wait();
    EXPECT_FALSE(isInstanceAnswering(id));
}

} // namespace
