// Index files of the certificate database can be edited or damaged by hand:
// the reader must take any bytes. What it reads must survive a write and a
// second read unchanged (the round trip the database relies on).
#include "certificates/dbcontent.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QTemporaryDir &workFolder()
{
    static QTemporaryDir dir;
    return dir;
}

int certCount(const QList<s_kdm_srv_struct> &list)
{
    int count = 0;
    for (const s_kdm_srv_struct &e : list)
        count += 1 + e.serverCerts.size();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString db = workFolder().path();
    for (const bool kdm : {false, true}) {
        CDbContent content(kdm, db, true);
        QFile file(content.index_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
        file.close();
        if (!content.read_index())
            continue;
        const QList<s_kdm_srv_struct> first = content.index_entries;
        if (!content.write_index(first) || !content.read_index())
            std::abort();
        // The KDM kind writes only projector certificates; counts agree in the
        // certificate kind.
        if (!kdm && certCount(first) != certCount(content.index_entries))
            std::abort();
        if (first.size() != content.index_entries.size())
            std::abort();
        QFile::remove(content.index_path);
    }
    return 0;
}
