#pragma once
// Shared set-up of the main-window tests: a clean settings store and state
// file, a window built as the program builds it, and pressing its buttons
// inside an event loop to see how the job ends.

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "certificates/dbcontent.h"
#include "editor/mainwindow.h"
#include "editor/task.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <memory>

// The event loop's result when the button press did not end the job.
constexpr int kStillOpen = 1000;

template <class T>
T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline QStringList dialogTexts()
{
    QStringList texts;
    for (const Dialogs::Request &request : Dialogs::requests())
        texts << request.text;
    return texts;
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "KorvelLabs", "Vantor").clear();
        g_settings.setDefaults("Vantor");
        QFile::remove(mainWindowStateFile());
        Dialogs::clearRequests();
        Dialogs::clearQueue();
    }
    void TearDown() override
    {
        window.reset();
        Dialogs::clearQueue();
    }

    // Builds the window as the program does and starts the job.
    bool start(const QString &input, const QString &output, const QString &mode = "Compressor")
    {
        window.reset(new MainWindow(nullptr, "DCP/ZEP", "Compressor"));
        window->task->mode = mode;
        return window->init(input, output);
    }

    // Presses the button inside an event loop: the loop's exit code, or
    // kStillOpen when the press left the job running.
    int press(const char *button)
    {
        return run([this, button] { child<QAbstractButton>(window.get(), button)->click(); });
    }

    // The application's own loop is used: an ended job leaves Qt's "quit"
    // mark set, which only QCoreApplication::exec clears again.
    int run(const std::function<void()> &action)
    {
        QObject guard;
        QTimer::singleShot(0, &guard, [&] {
            action();
            // Once the job has ended the loop returns before this fires.
            QTimer::singleShot(50, &guard, [] { QCoreApplication::exit(kStillOpen); });
        });
        return QCoreApplication::exec();
    }

    QString outputPath() const { return dir.file("out/task.xml"); }

    TempDir dir;
    std::unique_ptr<MainWindow> window;
};
