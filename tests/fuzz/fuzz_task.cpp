// Task files come from the host application: the reader must take any bytes.
// The reader loads the subtitle files that a task names, so the fuzzer also
// reaches the timed-text loader. In the task, "@DIR@" stands for a work
// folder that holds "sub.xml", a valid Interop file with its font and image,
// and "input.xml", the input itself, which the loader then reads as subtitle
// XML (the Interop elements may sit anywhere in it).
#include "editor/task.h"
#include "work_folder.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

bool writeFile(const QString &path, const char *data, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(data, size) == size;
    file.close();
    return written;
}

// The work folder with the fixed subtitle files.
const QTemporaryDir &workFolder()
{
    static const QTemporaryDir &dir = fuzzWorkFolder();
    static const bool ready = [] {
        const QByteArray sub = "<DCSubtitle><SubtitleID>fuzz</SubtitleID><LoadFont Id=\"f\" URI=\"f.ttf\"/>"
                               "<Font Id=\"f\"><Subtitle TimeIn=\"0:0:0:0\" TimeOut=\"0:0:1:0\"><Text>t</Text>"
                               "<Image>1.png</Image></Subtitle></Font></DCSubtitle>";
        writeFile(dir.path() + QStringLiteral("/sub.xml"), sub.constData(), sub.size());
        writeFile(dir.path() + QStringLiteral("/f.ttf"), "font", 4);
        writeFile(dir.path() + QStringLiteral("/1.png"), "png", 3);
        return true;
    }();
    (void)ready;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QTemporaryDir &dir = workFolder();
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QByteArray taskBytes(input);
    taskBytes.replace("@DIR@", dir.path().toUtf8());
    const QString path = dir.path() + QStringLiteral("/task.xml");
    if (!writeFile(path, taskBytes.constData(), taskBytes.size())
        || !writeFile(dir.path() + QStringLiteral("/input.xml"), input.constData(), input.size()))
        return 0;

    CTask task(QStringLiteral("DCP/ZEP"), QStringLiteral("Compressor"));
    task.load(path, false);
    for (const s_kdm_srv_struct &server : task.kdmServers) {
        (void)server.toXml();
        (void)server.description(true);
    }
    return 0;
}
