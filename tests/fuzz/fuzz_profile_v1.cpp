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

// The members the old format sets, as `old` holds them after the conversion
// wrote them into the current format and read them back. The new format
// leaves out what its codec does not use (those members keep what the old
// file gave), and writes the DCI codecs' SD rate as their HD rate.
QStringList convertedValues(const CProfile &old)
{
    const QString &codec = old.video_codec;
    const bool codecPrefs = oneOf(
        codec, {"MPEG2 FOR BRONDO", "MPEG2 FOR DCINEMA", "JP2K FOR DCINEMA", "H264 FOR DCINEMA", "VC1 FOR DCINEMA"});
    const bool mpeg2Dci = codec == QLatin1String("MPEG2 FOR DCINEMA");
    const int hd = mpeg2Dci ? 80 : old.hd_bitrate;
    int sd = mpeg2Dci ? 80 : old.sd_bitrate;
    if (oneOf(codec, {"JP2K FOR DCINEMA", "MPEG2 FOR DCINEMA", "H264 FOR DCINEMA"}))
        sd = hd;
    QString gop = old.gop;
    if (codecPrefs) {
        gop = xmlCarried(gop);
        if (gop == QLatin1String("Long GOP"))
            gop = QStringLiteral("Single Pass Closed GOP");
    }
    const bool leader = old.leading_trailing_duration > 0;
    const QString file = leader ? xmlCarried(old.leading_trailing_frame_file) : old.leading_trailing_frame_file;
    return {xmlCarried(old.name),
            QString::number(old.is_default),
            xmlCarried(codec),
            QString::number(old.mxf_packaging_format),
            QString::number(old.force_resolution),
            QString::number(old.import_2398_at_24),
            QString::number(sd),
            QString::number(hd),
            gop,
            QString::number(old.rule),
            xmlCarried(old.frame_rate),
            QString::number(old.interlaced),
            QString::number(old.ten_bits_support),
            QString::number(old.leading_trailing_duration),
            QString::number(old.leading_trailing_frame_type),
            QString::number(old.leading_trailing_frame_pos),
            file,
            QString::number(old.import_24_30_60_at_2398_2997_5994),
            xmlCarried(old.scaling)};
}

// The same members as the loaded profile holds them.
QStringList loadedValues(const CProfile &p)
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

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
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
    const QString converted = CProfile::fileNameFor(old.name);
    const bool convertedThere = oldRead && QFile::exists(dir.filePath(converted));
    if (!oldRead || !load) {
        // Nothing converted: the file is as it was, and nothing lies beside it
        // (a conversion refused, for a name that gives no file, writes nothing).
        if (filesAfter != 1 || contentOf(oldPath) != bytes)
            fail(convertedThere ? "a converted profile file did not load" : "a failed profile load changed the folder");
        return 0;
    }
    if (!convertedThere)
        fail("no converted profile file");
    if (converted != QLatin1String(kOldFile) && contentOf(oldPath) != bytes)
        fail("the old profile file changed although the conversion wrote another");
    if (convertedValues(old) != loadedValues(loaded)) {
        std::fprintf(stderr, "%s\nagainst\n%s\n", qPrintable(convertedValues(old).join(QLatin1Char('|'))),
                     qPrintable(loadedValues(loaded).join(QLatin1Char('|'))));
        fail("the converted profile lost or changed a value of the old file");
    }
    return 0;
}
