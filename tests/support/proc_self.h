// Figures the system keeps of this process under /proc/self.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The number after `field` on its line of /proc/self/`file` ("status" gives
// sizes in KiB, "io" counts bytes); -1 when the file or the line is missing.
inline qint64 procSelfField(const char *file, const QByteArray &field)
{
    QFile figures(QStringLiteral("/proc/self/") + QLatin1String(file));
    if (!figures.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : figures.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
