// PROFILE_V2 elements come from task files written by other programs: the
// reader must take any document, and whatever it reads must be written back
// as well-formed XML.
#include "profiles/profile.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDomDocument doc;
    if (!doc.setContent(QByteArray(reinterpret_cast<const char *>(data), int(size)), true))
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
        std::abort();  // the writer produced XML that does not parse
    CProfile back(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    QDomNode backFirst = again.documentElement().firstChild();
    back.readXml(&backFirst);
    if (back.name != profile.name || back.video_codec != profile.video_codec
        || back.frame_rate != profile.frame_rate || back.burn.user_text != profile.burn.user_text)
        std::abort();  // a text did not survive the round trip
    return 0;
}
