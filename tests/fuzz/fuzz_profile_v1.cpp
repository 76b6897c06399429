// Profile files of the older PROFILE format come from earlier versions of
// the program and from users' hands: the reader must take any bytes, and
// loading one converts it into the current format. The loaded profile must
// hold every value the old file gave, as the new file carries it, and a file
// that does not convert must be left as it was, with nothing written beside.
#include "profiles/profile.h"
#include "work_folder.h"
#include "xml_carried.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <initializer_list>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const char *const kOldFile = "old.pro";

CProfile fresh()
{
    return CProfile(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
}

bool oneOf(const QString &codec, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (codec == QLatin1String(name))
            return true;
    }
    return false;
}

// `old` as the conversion leaves it: written into the current format and
// read back. That format leaves out what its codec does not use (those
// members keep what the old file gave), writes the SD rate of the DCI codecs
// as their HD rate, and reads one GOP name as another.
CProfile converted(CProfile old)
{
    const QString codec = old.video_codec;
    if (codec == QLatin1String("MPEG2 FOR DCINEMA"))
        old.hd_bitrate = old.sd_bitrate = 80;
    if (oneOf(codec, {"JP2K FOR DCINEMA", "MPEG2 FOR DCINEMA", "H264 FOR DCINEMA"}))
        old.sd_bitrate = old.hd_bitrate;
    if (oneOf(codec,
              {"MPEG2 FOR BRONDO", "MPEG2 FOR DCINEMA", "JP2K FOR DCINEMA", "H264 FOR DCINEMA", "VC1 FOR DCINEMA"})) {
        old.gop = xmlCarried(old.gop);
        if (old.gop == QLatin1String("Long GOP"))
            old.gop = QStringLiteral("Single Pass Closed GOP");
    }
    if (old.leading_trailing_duration > 0)
        old.leading_trailing_frame_file = xmlCarried(old.leading_trailing_frame_file);
    for (QString *text : {&old.name, &old.video_codec, &old.frame_rate, &old.scaling})
        *text = xmlCarried(*text);
    return old;
}

// The members the old format sets.
QStringList oldFormatValues(const CProfile &p)
{
    return {p.name,
            QString::number(p.is_default),
            p.video_codec,
            QString::number(p.mxf_packaging_format),
            QString::number(p.force_resolution),
            QString::number(p.import_2398_at_24),
            QString::number(p.sd_bitrate),
            QString::number(p.hd_bitrate),
            p.gop,
            QString::number(p.rule),
            p.frame_rate,
            QString::number(p.interlaced),
            QString::number(p.ten_bits_support),
            QString::number(p.leading_trailing_duration),
            QString::number(p.leading_trailing_frame_type),
            QString::number(p.leading_trailing_frame_pos),
            p.leading_trailing_frame_file,
            QString::number(p.import_24_30_60_at_2398_2997_5994),
            p.scaling};
}

QStringList filesIn(const QDir &dir)
{
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;
    const QString folder = fuzzWorkFolder().path();
    QDir dir(folder);
    for (const QString &name : filesIn(dir))
        dir.remove(name);
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString oldPath = dir.filePath(QLatin1String(kOldFile));
    {
        QFile file(oldPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 0;
    }

    // The old format's reader alone, then the whole load with its conversion.
    CProfile old = fresh();
    old.folder = folder;
    const bool oldRead = old.readV1(QLatin1String(kOldFile));
    CProfile loaded = fresh();
    const bool load = loaded.load(folder, QLatin1String(kOldFile));

    const int filesAfter = filesIn(dir).size();
    const QString convertedName = CProfile::fileNameFor(old.name);
    const bool convertedThere = oldRead && QFile::exists(dir.filePath(convertedName));
    if (!oldRead || !load) {
        // Nothing converted: the file is as it was, and nothing lies beside it
        // (a conversion refused, for a name that gives no file, writes nothing).
        if (filesAfter != 1 || contentOf(oldPath) != bytes)
            fail(convertedThere ? "a converted profile file did not load" : "a failed profile load changed the folder");
        return 0;
    }
    if (!convertedThere)
        fail("no converted profile file");
    if (convertedName != QLatin1String(kOldFile) && contentOf(oldPath) != bytes)
        fail("the old profile file changed although the conversion wrote another");
    const QStringList expected = oldFormatValues(converted(old));
    if (expected != oldFormatValues(loaded)) {
        std::fprintf(stderr, "%s\nagainst\n%s\n", qPrintable(expected.join(QLatin1Char('|'))),
                     qPrintable(oldFormatValues(loaded).join(QLatin1Char('|'))));
        fail("the converted profile lost or changed a value of the old file");
    }
    return 0;
}
