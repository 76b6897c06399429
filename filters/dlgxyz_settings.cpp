// The colour-conversion editor's settings file, and the rules for records
// that enter the editor.
#include "filters/dlgxyz.h"

#include "app/base/settings.h"
#include "app/base/settings_file.h"
#include "app/base/shown_text.h"
#include "filters/csv_lut.h"

namespace {

const int kSettingsVersion = 2;
const int kTwelveBits = 12;
const int kSixteenBits = 16;
const char *const kChannelGroups[s_filter_color::CHANNELS] = {"R", "G", "B"};

QString channelKey(int channel, const char *key)
{
    return QStringLiteral("%1%2").arg(QLatin1String(kChannelGroups[channel]), QLatin1String(key));
}

QString matrixKey(int row, int column)
{
    return QStringLiteral("matrix/%1_%2").arg(row).arg(column);
}

// Stored with two decimals and read back in double precision, so that a
// value lands on its own slider entry again.
double readDecimal(const SettingsFile &ini, const QString &key)
{
    return ini.value(key, 0).toString().toDouble();
}

} // namespace

void clampColorFilter(s_filter_color &filter)
{
    filter.color_conv_type = qBound(0, filter.color_conv_type, 2);
    // An unknown LUT choice names no files to use: the default LUT.
    if (filter.lut_type < s_filter_color::LUT_DEFAULT || filter.lut_type > s_filter_color::LUT_3D)
        filter.lut_type = s_filter_color::LUT_DEFAULT;
    for (s_filter_color_lut &lut : filter.lut) {
        if (lut.bit_depth != kTwelveBits)
            lut.bit_depth = kSixteenBits;
    }
}

QStringList colorFilterLutProblems(const s_filter_color &filter, const LutReads &alreadyRead)
{
    LutReads reads = alreadyRead;
    return colorFilterLutProblems(filter, &reads);
}

QStringList colorFilterLutProblems(const s_filter_color &given, LutReads *reads)
{
    // Judged as the editor takes the record in.
    s_filter_color filter = given;
    clampColorFilter(filter);
    QStringList problems;
    // Each file is read once, however many channels name it, and not at all
    // when it was read already.
    if (filter.lut_type != s_filter_color::LUT_CUSTOM && filter.lut_type != s_filter_color::LUT_3D)
        return problems;
    // The channels the editor takes its files from: one file serves all
    // three with a 3D LUT or one LUT for R, G and B.
    const bool oneFile = filter.lut_type == s_filter_color::LUT_3D || usesCommonLut(filter);
    for (int c = 0; c < (oneFile ? 1 : s_filter_color::CHANNELS); ++c) {
        const s_filter_color_lut &lut = filter.lut[c];
        if (!lut.use_file)
            continue;
        const QString place = filter.lut_type == s_filter_color::LUT_3D
                                  ? QStringLiteral("3D LUT file")
                                  : QStringLiteral("LUT file of the %1 tab").arg(oneFile ? "RGB" : kChannelGroups[c]);
        if (lut.csv_file.isEmpty()) {
            problems.append(place + QStringLiteral(": no file is chosen."));
            continue;
        }
        // A CSV file is judged as the LUT tab reads it, so that OK takes no
        // file the page would not take; the editor refers to a 3D LUT file by
        // its path only.
        CsvLut read;
        if (filter.lut_type == s_filter_color::LUT_CUSTOM) {
            const QPair<QString, int> key(lut.csv_file, lut.bit_depth);
            auto found = reads->constFind(key);
            if (found == reads->constEnd())
                found = reads->insert(key, readLutFile(lut.csv_file, lut.bit_depth));
            read = *found;
        } else
            read.status = lutFileState(lut.csv_file, read.reason);
        if (read.status == CsvLutStatus::Ok)
            continue;
        const QString problem = csvLutProblem(read, lut.csv_file);
        problems.append(
            place + QStringLiteral(": ")
            + (read.status == CsvLutStatus::InvalidSize ? shownPath(lut.csv_file) + QStringLiteral(": ") : QString())
            + problem);
    }
    return problems;
}

QString DlgXYZ::settingsFile() const
{
    return settingsFileOf(m_title);
}

QString DlgXYZ::settingsFileOf(const QString &title)
{
    return g_settings.settingsFilePath(title + QStringLiteral(".ini"));
}

void DlgXYZ::saveSettings()
{
    if (!saveEnabled)
        return;
    SettingsFile ini(settingsFile());
    if (m_replaceSettings)
        ini.clear();
    m_replaceSettings = false;
    ini.setValue(QStringLiteral("LutType"), m_working.lut_type);
    ini.setValue(QStringLiteral("sameLutForRgb"), m_working.common_rgb_lut);
    ini.setValue(QStringLiteral("color_conv_type"), m_working.color_conv_type);
    for (int c = 0; c < s_filter_color::CHANNELS; ++c) {
        const s_filter_color_lut &lut = m_working.lut[c];
        ini.setValue(channelKey(c, "/lutFile"), lut.csv_file);
        ini.setValue(channelKey(c, "/lutBitDepth"), lut.bit_depth);
        ini.setValue(channelKey(c, "/useLutFile"), lut.use_file);
        ini.setValue(channelKey(c, "/offset"), QString::number(lut.offset, 'f', 2));
        ini.setValue(channelKey(c, "/gamma"), QString::number(lut.gamma, 'f', 2));
        ini.setValue(channelKey(c, "/gain"), QString::number(lut.gain, 'f', 2));
    }
    ini.setValue(QStringLiteral("useMatrix"), m_working.custom_matrix);
    if (cbCustomMatrix->isChecked()) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ini.setValue(matrixKey(r, c), QString::number(double(m_working.matrix[r][c]), 'f', 6));
    }
    ini.setValue(QStringLiteral("settings_version"), kSettingsVersion);
}

void DlgXYZ::loadSettings()
{
    int version = 0;
    bool read = false;
    {
        const SettingsFile ini(settingsFile());
        read = ini.wasRead();
        m_loading = true;
        const int defaultType = m_title == QLatin1String("Conversion Color Effect") ? s_filter_color::CONV_RGB_TO_XYZ
                                                                                    : s_filter_color::CONV_XYZ_TO_RGB;
        m_working.color_conv_type = ini.value(QStringLiteral("color_conv_type"), defaultType).toInt();
        clampColorFilter(m_working);
        comboBox->setCurrentIndex(m_working.color_conv_type);
        version = ini.value(QStringLiteral("settings_version"), 0).toInt();
        if (version == kSettingsVersion) {
            m_working.lut_type = ini.value(QStringLiteral("LutType"), 0).toInt();
            m_working.common_rgb_lut = ini.value(QStringLiteral("sameLutForRgb"), false).toBool();
            m_working.custom_matrix = ini.value(QStringLiteral("useMatrix"), false).toBool();
            for (int c = 0; c < s_filter_color::CHANNELS; ++c) {
                s_filter_color_lut &lut = m_working.lut[c];
                lut.use_file = ini.value(channelKey(c, "/useLutFile"), false).toBool();
                lut.csv_file = ini.value(channelKey(c, "/lutFile"), QString()).toString();
                lut.bit_depth = ini.value(channelKey(c, "/lutBitDepth"), kSixteenBits).toInt();
                lut.offset = readDecimal(ini, channelKey(c, "/offset"));
                lut.gain = readDecimal(ini, channelKey(c, "/gain"));
                lut.gamma = readDecimal(ini, channelKey(c, "/gamma"));
            }
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m_working.matrix[r][c] = ini.value(matrixKey(r, c), 0).toString().toFloat();
        }
    }
    if (version == kSettingsVersion) {
        setFilter(&m_working);
        m_loading = false;
        return;
    }
    // Another version (or no file): start afresh; the refresh writes a
    // complete file while saving is allowed, in place of a file of another
    // version. Anything else at the path (a folder, a file the user may not
    // read, which the reading has named) is left as it is.
    m_replaceSettings = read;
    if (!cbCustomMatrix->isChecked())
        showResetMatrix(m_working.color_conv_type);
    m_loading = false;
    refresh();
    emit updated_filter(this, false);
}
