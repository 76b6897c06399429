// Task files come from the host application: the reader must take any bytes.
#include "editor/task.h"

#include <QTemporaryDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/task.xml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();

    CTask task(QStringLiteral("DCP/ZEP"), QStringLiteral("Compressor"));
    task.load(path, false);
    for (const s_kdm_srv_struct &server : task.kdmServers) {
        (void)server.toXml();
        (void)server.description(true);
    }
    return 0;
}
