// PROFILE_V2 elements come from task files written by other programs: the
// reader must take any document, and whatever it reads must be written back
// as well-formed XML.
#include "profiles/profile.h"

#include "app/base/file_utils.h"
#include "app/base/xml_guard.h"

#include <QByteArray>
#include <QDomDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Paths read from the input must not make the writer embed files of this
// machine; a folder that does not exist keeps every path text as it was.
void neutralisePath(QString &path)
{
    path.prepend(QStringLiteral("/nonexistent-fuzz-folder/"));
}

// A text as the XML round trip can keep it: characters XML forbids are
// dropped by the writer, line ends are normalised and text nodes of white
// space alone are not kept by the parser.
QString comparable(const QString &text)
{
    QString t = escapeXml(text);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.trimmed().isEmpty() ? QString() : t;
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;
    QDomDocument doc;
    // Through the same guard as profile and task files.
    if (!parseXmlBytes(QByteArray(reinterpret_cast<const char *>(data), int(size)), doc))
        return 0;
    CProfile profile(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    QDomNode first = doc.documentElement().firstChild();
    profile.readXml(&first);
    for (s_filter_color_lut &lut : profile.color.lut)
        neutralisePath(lut.csv_file);
    neutralisePath(profile.lead_trail.userframe);
    neutralisePath(profile.overlay.overlayfile);
    profile.color_enabled = profile.overlay_enabled = profile.burn_enabled = true;
    profile.lead_trail_enabled = true;

    const QString xml = profile.toXml(true);
    (void)profile.description();
    QDomDocument again;
    QString error;
    if (!again.setContent(xml, true, &error))
        std::abort(); // the writer produced XML that does not parse
    CProfile back(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    QDomNode backFirst = again.documentElement().firstChild();
    back.readXml(&backFirst);
    if (comparable(back.name) != comparable(profile.name)
        || comparable(back.video_codec) != comparable(profile.video_codec)
        || comparable(back.frame_rate) != comparable(profile.frame_rate)
        || comparable(back.burn.user_text) != comparable(profile.burn.user_text))
        std::abort(); // a text did not survive the round trip
    return 0;
}
