// Profile files: "<folder>/<name>.pro" holding one PROFILE_V2 element, and
// the reader of the older PROFILE format.
#include "profiles/profile.h"
#include "profiles/codec_names.h"

#include "app/base/file_replace.h"
#include "app/base/settings.h"
#include "app/base/xml_guard.h"
#include "app/base/xml_text.h"
#include "filters/embedded_file.h"

#include <QDomDocument>

#include <new>

namespace {

const char *const kProSuffix = ".pro";

QString joinPath(const QString &folder, const QString &fileName)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}

// A profile file holds the profile element that a task carries, so it
// takes the task's cap.
bool parse(const QString &path, QDomDocument &doc)
{
    return parseXmlFile(path, doc, kMaxTaskFileBytes);
}

// Walks the children of an old PROFILE root under the three row rules.
class V1Cursor
{
public:
    explicit V1Cursor(const QDomNode &root) : m_node(root.firstChild()) {}

    bool at(const char *name) const { return !m_node.isNull() && m_node.localName() == QLatin1String(name); }
    // Taken only when the name matches; the cursor stays otherwise. A row
    // that must be there fails the read when this is false.
    bool take(const char *name, QString &value)
    {
        if (!at(name))
            return false;
        value = current();
        advance();
        return true;
    }
    // positional: taken when the name matches; the cursor moves in any case.
    bool positional(const char *name, QString &value)
    {
        const bool match = at(name);
        if (match)
            value = current();
        advance();
        return match;
    }

private:
    QString current() const { return domLeafValue(m_node); }
    void advance()
    {
        if (!m_node.isNull())
            m_node = m_node.nextSibling();
    }
    QDomNode m_node;
};

int number(const QString &text)
{
    return text.toInt(nullptr, 10);
}

bool isFlag(const QString &text)
{
    return text == QLatin1String("1");
}

} // namespace

QString CProfile::fileNameFor(const QString &name)
{
    if (name.endsWith(QLatin1String(kProSuffix)))
        return name;
    return name + QLatin1String(kProSuffix);
}

bool CProfile::save(const QString &folder)
{
    // A name with a "/" would put the file in another folder (the writer
    // refuses a name with a zero character).
    if (name.contains(QLatin1Char('/')))
        return false;
    const QString path = folder + QLatin1Char('/') + fileNameFor(name);

    QByteArray bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    try {
        EmbeddedFileBudget budget;
        appendXml(bytes, true, budget);
        bytes += QStringLiteral("<!-- Generated with %1 version %2 (xml profile version %3) -->\n")
                     .arg(QLatin1String(kApplicationName), QLatin1String(kApplicationVersion), QStringLiteral("2.0"))
                     .toUtf8();
    } catch (const std::bad_alloc &) {
        return false;
    }
    // A profile this program could not read back is not written.
    if (bytes.size() > kMaxTaskFileBytes)
        return false;

    // Written beside the target and moved over it on success, so a failed
    // write never destroys an existing profile; in a folder that takes no new
    // file, an existing writable profile is rewritten in place.
    QString reason;
    return replaceFileContent(path, bytes, reason) == ReplaceResult::Replaced;
}

bool CProfile::load(const QString &folder, const QString &fileName)
{
    // The parse never throws (parseXmlFile); this catch is the last line.
    try {
        return loadFile(folder, fileName);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool CProfile::loadFile(const QString &folder, const QString &fileName)
{
    this->folder = folder;
    QDomDocument doc;
    if (!parse(joinPath(folder, fileName), doc))
        return false;
    QDomElement root = doc.documentElement();
    const QString rootName = root.localName();
    if (rootName == QLatin1String("PROFILE_V2")) {
        QDomNode first = root.firstChild();
        return readXml(&first);
    }
    if (rootName != QLatin1String("PROFILE"))
        return false;

    // Old format: read it, rewrite it as PROFILE_V2 under the profile's name,
    // then load the rewritten file once (no further conversion).
    if (!readV1(fileName) || !save(this->folder))
        return false;
    QDomDocument converted;
    if (!parse(joinPath(this->folder, fileNameFor(name)), converted))
        return false;
    root = converted.documentElement();
    if (root.localName() != QLatin1String("PROFILE_V2"))
        return false;
    QDomNode first = root.firstChild();
    return readXml(&first);
}

bool CProfile::readV1(const QString &fileName)
{
    QDomDocument doc;
    if (!parse(joinPath(folder, fileName), doc))
        return false;
    const QDomElement root = doc.documentElement();
    if (root.localName() != QLatin1String("PROFILE"))
        return false;

    V1Cursor cur(root);
    QString v;
    if (!cur.take("NAME", v))
        return false;
    name = v;
    if (!cur.take("IS_DEFAULT", v))
        return false;
    is_default = isFlag(v);
    if (!cur.take("FORMAT", v))
        return false;
    video_codec = v;
    mxf_packaging_format = cur.take("MXF_PACKAGING_FORMAT", v) ? number(v) : 2;
    if (mxf_packaging_format == 2 && (isDigitalCinemaCodec(video_codec) || video_codec == kCodecJpeg2000Hvn))
        mxf_packaging_format = 0;
    force_resolution = cur.take("FORCE_RESOLUTION_MODE", v) ? number(v) : 0;
    import_2398_at_24 = cur.take("CONVERT_2398_TO_24", v) ? isFlag(v) : false;
    if (!cur.take("SD_BITRATE", v))
        return false;
    sd_bitrate = number(v);
    if (!cur.take("HD_BITRATE", v))
        return false;
    hd_bitrate = number(v);
    if (!cur.take("GOP", v))
        return false;
    gop = v;
    if (cur.take("DONOTREENCODE", v))
        rule = isFlag(v) ? 0 : 1;
    else if (cur.take("ENCODING_OPTION", v))
        rule = number(v);
    else
        return false;
    frame_rate = cur.positional("FRAME_RATE_IMAGE_SEQUENCE", v) ? v : QStringLiteral("29.97");
    interlaced = cur.positional("INTERLACED", v) ? isFlag(v) : false;
    cur.take("IS_3D_FORMAT", v);
    ten_bits_support = cur.positional("TEN_BITS_SUPPORT", v) ? isFlag(v) : video_codec == kCodecUncompHvn;
    if (cur.positional("LEADING_TRAILING_DURATION", v)) {
        leading_trailing_duration = number(v);
        if (!cur.take("LEADING_TRAILING_FRAME_TYPE", v))
            return false;
        leading_trailing_frame_type = number(v);
        if (!cur.take("LEADING_TRAILING_FRAME_POS", v))
            return false;
        leading_trailing_frame_pos = number(v);
        if (!cur.take("LEADING_TRAILING_FRAME_FILE", v))
            return false;
        leading_trailing_frame_file = v;
    }
    import_24_30_60_at_2398_2997_5994 = cur.positional("FPS_STRETCH", v) ? isFlag(v) : false;
    cur.take("CANVAS", v);
    if (cur.take("SCALING_OPTION", v))
        scaling = v;
    else if (video_codec == kCodecUncompHvn || video_codec == kCodecJpeg2000Hvn)
        scaling = QStringLiteral("Aspect");
    return true;
}
