// The real program on a job whose database folder is missing: the message,
// status 255 and no output.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

TEST(MainWindowProgram, MissingKdmsFolderEndsTheJobWithItsMessage)
{
    TempDir home;
    QDir().mkpath(home.file("run"));
    QFile::setPermissions(home.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString notAFolder = home.write("kdms-is-a-file", "x");
    {
        QSettings store(home.file(".config/KorvelLabs/Vantor.conf"), QSettings::IniFormat);
        store.setValue("lumora_settings/Kdms", notAFolder);
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.file(".config"));
    env.insert("XDG_RUNTIME_DIR", home.file("run"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LUMORA_DIALOGS", "auto");
    program.setProcessEnvironment(env);
    const QString output = home.file("task.xml");
    program.start(LUMORA_EDITOR_BIN, {"Compressor", "no-file", output});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 255);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(err.contains("[dialog critical] Vantor: " + notAFolder + " database folder cannot be found"))
        << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));
}
