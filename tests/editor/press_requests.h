// Requests to the press plugin of a running program (see
// tests/support/press_button), handed in the file its LUMORA_PRESS_WHEN
// names.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>

#include <cstdio>

// How long a program is given to take a request.
const int kTakeRequestMs = 60000;
// How often it is looked whether it took it.
const int kTakenEveryMs = 20;

// Puts `request` in place at `press` whole: written beside it and renamed
// over it. The plugin reads the file every few milliseconds, and an empty
// one, as a write in place leaves it for a moment, asks for the next
// button the program was started with.
inline void handRequest(const QString &press, const QByteArray &request)
{
    QFile beside(press + QStringLiteral(".new"));
    if (beside.open(QIODevice::WriteOnly | QIODevice::Truncate))
        beside.write(request);
    beside.close();
    std::rename(QFile::encodeName(beside.fileName()).constData(), QFile::encodeName(press).constData());
}

// Waits until `program` has taken the request at `press` (the plugin
// removes the file once it has done what it asks); false when the program
// ended first or did not take it in time.
inline bool waitUntilTaken(QProcess &program, const QString &press)
{
    QElapsedTimer clock;
    clock.start();
    while (QFile::exists(press)) {
        if (program.state() == QProcess::NotRunning || clock.elapsed() > kTakeRequestMs)
            return false;
        // Waiting so reads what the program writes meanwhile: it never
        // blocks on a full pipe.
        program.waitForFinished(kTakenEveryMs);
    }
    return true;
}

// Hands `request` as above to `program` and waits until it has taken it.
inline bool askRequest(QProcess &program, const QString &press, const QByteArray &request)
{
    handRequest(press, request);
    return waitUntilTaken(program, press);
}
