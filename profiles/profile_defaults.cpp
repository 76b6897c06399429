// The default profiles of each device type and the corrections applied to
// listed profiles on every load of a profile folder.
#include "profiles/profile_manager.h"
#include "profiles/codec_names.h"

#include <QFileInfo>
#include <initializer_list>
#include <iterator>

namespace {

// GOP text shared by the checks in ensureDefaultProfiles, chooseDefaultProfile and updateProfiles,
// so every comparison and every assignment uses the same spelling.
const char *const kSinglePass = "Single Pass Closed GOP";

// Exact, case-sensitive comparison of text against each listed Latin-1 value in turn; an empty
// list gives false.
bool isAny(const QString &text, std::initializer_list<const char *> values)
{
    for (const char *v : values)
        if (text == QLatin1String(v))
            return true;
    return false;
}

bool knownGop(const QString &gop)
{
    return isAny(gop, {kSinglePass, "Dual Pass Open GOP", "I only"});
}

// One default profile to write when its file is missing or when the existing file matches a
// replace rule.
struct DefaultRow {
    const char *name;
    QLatin1String codec;
    QLatin1String replaceCodecs[3]; // an existing file with one of these codecs is replaced
    // When set, an existing file that loads with version 0 is replaced.
    bool replaceVersion0;
    // When set, the new profile gets 250 for both the SD and HD bitrate in place of the
    // constructor values.
    bool bitrate250;
    // When set, the new profile is marked stereoscopic.
    bool stereo;
};

} // namespace

// Writes the default profiles of m_deviceType into m_folder and leaves m_list untouched, because
// each save passes append=false. load calls it before listing the folder, so the files written
// here are read back and listed like any other. A device type outside the three branches gets no
// defaults.
void CProfileManager::ensureDefaultProfiles()
{
    const QString dev = m_deviceType;
    // Builds the same path that CProfile::save writes to; QFileInfo::exists also reports true for
    // a folder of that name.
    auto fileExists = [this](const QString &name) {
        return QFileInfo::exists(m_folder + QLatin1Char('/') + CProfile::fileNameFor(name));
    };

    if (dev == QLatin1String("DCP/ZEP") || dev == QLatin1String("KT210/KR310/KT5200")) {
        const bool dcp = dev == QLatin1String("DCP/ZEP");
        // DCP/ZEP defaults. For example, an existing "Default MPEG2" file whose codec is the JP2K
        // D-cinema codec matches a replace codec, so it is overwritten with a fresh MPEG2 profile.
        const DefaultRow dcpRows[] = {
            {"Default MPEG2",
             kCodecMpeg2Dcinema,
             {kCodecJp2kDcinema, kCodecVc1Dcinema, kCodecH264Dcinema},
             false,
             false,
             false},
            {"Default H264",
             kCodecH264Dcinema,
             {kCodecMpeg2Dcinema, kCodecVc1Dcinema, kCodecJp2kDcinema},
             false,
             false,
             false},
            {"Default VC1",
             kCodecVc1Dcinema,
             {kCodecMpeg2Dcinema, kCodecH264Dcinema, kCodecJp2kDcinema},
             false,
             false,
             false},
            {"Default JP2K 250Mbps",
             kCodecJp2kDcinema,
             {kCodecMpeg2Dcinema, kCodecVc1Dcinema, kCodecH264Dcinema},
             true,
             true,
             false},
            {"Default 3D JP2K 250Mbps",
             kCodecJp2kDcinema,
             {kCodecMpeg2Dcinema, kCodecVc1Dcinema, kCodecH264Dcinema},
             false,
             true,
             true},
        };
        // KT defaults have only null replace codecs, which never match. An existing file is
        // therefore replaced only for "Default JP2K", and only when it loads with version 0.
        const DefaultRow ktRows[] = {
            {"Default MPEG2",
             kCodecMpeg2Dcinema,
             {QLatin1String(), QLatin1String(), QLatin1String()},
             false,
             false,
             false},
            {"Default H264",
             kCodecH264Dcinema,
             {QLatin1String(), QLatin1String(), QLatin1String()},
             false,
             false,
             false},
            {"Default VC1", kCodecVc1Dcinema, {QLatin1String(), QLatin1String(), QLatin1String()}, false, false, false},
            {"Default JP2K",
             kCodecJp2kDcinema,
             {QLatin1String(), QLatin1String(), QLatin1String()},
             true,
             false,
             false},
        };
        // Both arrays share one loop; count is 5 for DCP/ZEP and 4 for KT.
        const DefaultRow *rows = dcp ? dcpRows : ktRows;
        const int count = int(dcp ? std::size(dcpRows) : std::size(ktRows));
        for (int i = 0; i < count; ++i) {
            const DefaultRow &row = rows[i];
            const QString name = QLatin1String(row.name);
            // An existing file is kept only when it loads and matches no replace rule. A file that
            // exists but fails to load falls through and is overwritten.
            if (fileExists(name)) {
                // Built with the row's codec; load then overwrites the fields it reads from the
                // file.
                CProfile existing(dev, QString(row.codec));
                if (existing.load(m_folder, CProfile::fileNameFor(name))) {
                    bool replace = row.replaceVersion0 && existing.version == 0;
                    // ORs in one comparison per replace codec; null entries are skipped, so a row
                    // with only null entries can match through the version rule alone.
                    for (QLatin1String c : row.replaceCodecs)
                        replace = replace || (!c.isNull() && existing.video_codec == c);
                    if (!replace)
                        continue;
                }
            }
            // A fresh profile from the constructor defaults for this device and codec, with only
            // the name and the row's overrides applied.
            CProfile profile(dev, QString(row.codec));
            profile.name = name;
            if (row.bitrate250) {
                profile.sd_bitrate = 250;
                profile.hd_bitrate = 250;
            }
            if (row.stereo)
                profile.stereoscopic = true;
            // The result of the write is ignored; a failed write leaves the default missing until
            // the next load tries again.
            save(profile, false);
        }
    } else if (dev == QLatin1String("Brondo")) {
        // Brondo defaults: two frame rates, each in a plain and a post-production form.
        const struct {
            const char *name;
            const char *rate;
            bool postProd;
        } rows[] = {{"Default 29.97", "29.97", false},
                    {"Default 25", "25", false},
                    {"Post prod. 29.97", "29.97", true},
                    {"Post prod. 25", "25", true}};
        // One working profile serves the four rows: a missing default takes
        // the values of the last one that loaded.
        CProfile working(dev, QString(kCodecMpeg2Brondo));
        for (const auto &row : rows) {
            const QString name = QLatin1String(row.name);
            if (fileExists(name) && working.load(m_folder, CProfile::fileNameFor(name)))
                continue;
            working.name = name;
            // The frame rate is stored as the row's text, for example "25".
            working.frame_rate = QLatin1String(row.rate);
            // Only the post-production rows set rule 2, which description() shows as "Encode all
            // files except I-Only".
            if (row.postProd)
                working.rule = 2;
            save(working, false);
        }
    } else if (dev == QLatin1String("HVN_UNCOMPRESSED") || dev == QLatin1String("HVN_HD")) {
        const bool uncompressed = dev == QLatin1String("HVN_UNCOMPRESSED");
        // These names must match the texts used by chooseDefaultProfile, updateProfiles and
        // isDefaultProfileName character for character, spelling included.
        const QString name =
            uncompressed ? QStringLiteral("Default HVN_UNCOMPPRESSED 29.97") : QStringLiteral("Default HVN JPEG 2000");
        CProfile working(dev, uncompressed ? QString(kCodecUncompHvn) : QString(kCodecJpeg2000Hvn));
        // The single HVN default is written only when its file is missing or fails to load.
        if (fileExists(name) && working.load(m_folder, CProfile::fileNameFor(name)))
            return;
        working.name = name;
        save(working, false);
    }
}

// load calls this only when no listed profile has is_default. It walks m_list in listing order
// (file names sorted case-insensitively), marks the first profile that matches, saves it and
// stops. For DCP/ZEP, "Default H264" sorts before "Default JP2K 250Mbps". An H264 profile with an
// SD bitrate of 50 is therefore corrected to 40 and chosen, even when the JP2K one exists.
void CProfileManager::chooseDefaultProfile()
{
    const QString dev = m_deviceType;
    for (CProfile &p : m_list) {
        bool mark = false;
        if (dev == QLatin1String("Brondo")) {
            mark = p.name == QLatin1String("Default 29.97");
        } else if (dev == QLatin1String("DCP/ZEP")) {
            if (p.name == QLatin1String("Default JP2K 250Mbps")) {
                mark = true;
            } else if (p.name == QLatin1String("Default MPEG2") && (p.sd_bitrate != 80 || p.hd_bitrate != 80)) {
                p.sd_bitrate = 80;
                p.hd_bitrate = 80;
                mark = true;
            } else if (p.name == QLatin1String("Default H264")
                       && (p.gop != QLatin1String(kSinglePass) || p.rule != 0 || p.sd_bitrate > 40
                           || p.hd_bitrate > 40)) {
                p.gop = QLatin1String(kSinglePass);
                p.rule = 0;
                p.sd_bitrate = 40;
                p.hd_bitrate = 40;
                mark = true;
            }
        } else if (dev == QLatin1String("HVN_UNCOMPRESSED")) {
            mark = p.name == QLatin1String("Default HVN_UNCOMPPRESSED 29.97");
        } else if (dev == QLatin1String("HVN_HD")) {
            mark = p.name == QLatin1String("Default HVN JPEG 2000");
        }
        if (mark) {
            p.is_default = true;
            save(p, false);
            return;
        }
    }
}

// Runs on every load after the default is chosen, and corrects the listed profiles of the current
// device type in place. Each correction saves at once, so one profile can be written several times
// in a single pass. A device type outside the four branches is left unchanged.
void CProfileManager::updateProfiles()
{
    const QString dev = m_deviceType;
    // Corrections shared by the Brondo and KT device types.
    auto gopCorrections = [this](CProfile &p) {
        if (isAny(p.gop, {kSinglePass, "Dual Pass Open GOP"}) && p.rule != 1) {
            p.rule = 1;
            save(p, false);
        }
        if (!knownGop(p.gop)) {
            p.gop = QStringLiteral("I only");
            save(p, false);
        }
    };

    if (dev == QLatin1String("Brondo")) {
        for (CProfile &p : m_list) {
            // Only the four Brondo default names are switched from "No Scaling" to "Aspect"; user
            // profiles keep their scaling.
            if (isAny(p.name, {"Default 29.97", "Default 25", "Post prod. 25", "Post prod. 29.97"})
                && p.scaling == QLatin1String("No Scaling")) {
                p.scaling = QStringLiteral("Aspect");
                save(p, false);
            }
            gopCorrections(p);
        }
    } else if (dev == QLatin1String("KT210/KR310/KT5200")) {
        for (CProfile &p : m_list) {
            // A JP2K profile at version 0 is upgraded once; setting version 1 stops the same
            // correction on later loads.
            if (p.video_codec == kCodecJp2kDcinema) {
                if (p.version == 0) {
                    p.gop = QStringLiteral("I only");
                    p.chroma = 3;
                    p.rule = 0;
                    p.version = 1;
                    save(p, false);
                }
            } else if (p.name == QLatin1String("Default MPEG2")) {
                // The KT MPEG2 default is held at 25 SD and 50 HD.
                if (p.sd_bitrate != 25 || p.hd_bitrate != 50) {
                    p.sd_bitrate = 25;
                    p.hd_bitrate = 50;
                    save(p, false);
                }
            } else if (p.name == QLatin1String("Default H264")) {
                if (!(p.sd_bitrate == 25 && p.hd_bitrate == 50 && p.gop == QLatin1String(kSinglePass) && p.rule == 0)) {
                    p.sd_bitrate = 25;
                    p.hd_bitrate = 50;
                    p.gop = QLatin1String(kSinglePass);
                    p.rule = 0;
                    save(p, false);
                }
            }
            gopCorrections(p);
        }
    } else if (dev == QLatin1String("HVN_UNCOMPRESSED")) {
        // Only the first profile with the HVN default name is examined; the loop ends there
        // whether or not it changed.
        for (CProfile &p : m_list) {
            if (p.name != QLatin1String("Default HVN_UNCOMPPRESSED 29.97"))
                continue;
            if (p.ten_bits_support) {
                p.ten_bits_support = false;
                save(p, false);
            }
            break;
        }
    } else if (dev == QLatin1String("DCP/ZEP")) {
        // The checks below are independent, so one profile can match several of them and be saved
        // after each.
        for (CProfile &p : m_list) {
            if (isAny(p.name, {"Default MPEG2", "Default H264", "Default VC1", "Default JP2K 250Mbps",
                               "Default 3D JP2K 250Mbps"})
                && p.scaling == QLatin1String("No Scaling")) {
                p.scaling = QStringLiteral("Aspect");
                save(p, false);
            }
            // A "Default MPEG2" with a 250 HD bitrate or a 29.97 frame rate is reset to 24 fps and
            // 80/80, and is marked default.
            if (p.name == QLatin1String("Default MPEG2")
                && (p.hd_bitrate == 250 || p.frame_rate == QLatin1String("29.97"))) {
                p.frame_rate = QStringLiteral("24");
                p.sd_bitrate = 80;
                p.hd_bitrate = 80;
                p.is_default = true;
                save(p, false);
            }
            if (p.video_codec == kCodecJp2kDcinema && p.version == 0) {
                p.gop = QStringLiteral("I only");
                p.chroma = 3;
                p.rule = 0;
                p.version = 1;
                save(p, false);
            }
            // Unlike the Brondo and KT branches, DCP/ZEP has no gopCorrections call. Here every
            // MPEG2 D-cinema profile, not only the default, is held at 80/80 and its unknown GOP
            // is replaced.
            if (p.video_codec == QLatin1String(kCodecMpeg2Dcinema)) {
                if (p.sd_bitrate != 80 || p.hd_bitrate != 80) {
                    p.sd_bitrate = 80;
                    p.hd_bitrate = 80;
                    save(p, false);
                }
                if (!knownGop(p.gop)) {
                    p.gop = QStringLiteral("I only");
                    save(p, false);
                }
            }
            // Every H264 D-cinema profile is held at 50/50, single pass and rule 0.
            if (p.video_codec == QLatin1String(kCodecH264Dcinema)) {
                if (!(p.sd_bitrate == 50 && p.hd_bitrate == 50 && p.gop == QLatin1String(kSinglePass) && p.rule == 0)) {
                    p.gop = QLatin1String(kSinglePass);
                    p.rule = 0;
                    p.sd_bitrate = 50;
                    p.hd_bitrate = 50;
                    save(p, false);
                }
                if (!knownGop(p.gop)) {
                    p.gop = QStringLiteral("I only");
                    save(p, false);
                }
            }
        }
    }
}
