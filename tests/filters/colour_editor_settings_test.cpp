// The colour-conversion editor's settings file: the first start, a file of
// another version, and a version-2 file read back.
#include "colour_editor_fixture.h"

TEST_F(ColourEditorTest, FirstStartFollowsTheTitleAndWritesAVersionTwoFile)
{
    // Each case pairs an editor title with what its first start shows: the export title starts on
    // conversion type 1, whose matrix begins with 3.2405, while the other title starts on type 0
    // and offers a LUT per channel.
    struct Case {
        const char *title;
        int convType;
        const char *customText;
        bool perChannelShown;
        double matrixCell00;
    } const cases[] = {{kEditorTitle, 1, "Use custom output LUT", false, 3.2405},
                       {"Conversion Color Effect", 0, "Use custom input LUT", true, 0.412453}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        auto editor = makeEditor(c.title);
        EXPECT_EQ(editor->comboBox->currentIndex(), c.convType);
        EXPECT_EQ(editor->rbUseCustomLUT->text(), QLatin1String(c.customText));
        EXPECT_EQ(!editor->rbDiffLutForRgb->isHidden(), c.perChannelShown);
        EXPECT_DOUBLE_EQ(editor->dsb00->value(), c.matrixCell00);
        // With no file yet, the record handed out is valid, uses the default LUT and leaves
        // green's gamma at 1.0.
        const s_filter_color out = delivered(*editor);
        EXPECT_TRUE(out.enabled);
        EXPECT_EQ(out.lut_type, s_filter_color::LUT_DEFAULT);
        EXPECT_EQ(out.lut[1].gamma, 1.0);

        // Only the editor's constructor has run, so this file was written by the first start
        // itself.
        QSettings ini(iniPath(c.title), QSettings::IniFormat);
        EXPECT_EQ(ini.value("settings_version").toInt(), 2);
        EXPECT_EQ(ini.value("color_conv_type").toInt(), c.convType);
        EXPECT_EQ(ini.value("G/gamma").toString(), QStringLiteral("1.00"));
        // No custom matrix is in use, so no matrix group is written.
        EXPECT_FALSE(ini.childGroups().contains("matrix"));
    }
}

TEST_F(ColourEditorTest, AFileOfAnotherVersionIsRemovedAndWrittenAfresh)
{
    {
        // The scope ends before the editor is built, so this QSettings writes its values to the
        // file first.
        QSettings ini(iniPath(kEditorTitle), QSettings::IniFormat);
        ini.setValue("settings_version", 1);
        ini.setValue("LutType", 2);
        ini.setValue("color_conv_type", 0);
        ini.setValue("stale", "x");
    }
    auto editor = makeEditor();
    EXPECT_EQ(editor->comboBox->currentIndex(), 0);
    EXPECT_TRUE(editor->rbUseDefault->isChecked());
    QSettings ini(iniPath(kEditorTitle), QSettings::IniFormat);
    EXPECT_EQ(ini.value("settings_version").toInt(), 2);
    // The version-1 file's LutType of 2 is not carried over; the rewritten file holds 0.
    EXPECT_EQ(ini.value("LutType").toInt(), 0);
    EXPECT_FALSE(ini.contains("stale"));
}

// Values come back on their own slider entries (0.70 would drift to 0.69 in
// single precision), out-of-range values are brought into range, and once
// saving is switched off the file stays as it is.
TEST_F(ColourEditorTest, AVersionTwoFileIsReadBackInRangeAndExactly)
{
    const QString blue = lutFile("blue.csv", 1024, 4095);
    auto writeIni = [&](int lutType) {
        QSettings ini(iniPath(kEditorTitle), QSettings::IniFormat);
        // The second call starts from an empty file, so nothing from the first call is left
        // behind.
        ini.clear();
        ini.setValue("settings_version", 2);
        ini.setValue("LutType", lutType);
        // Conversion type 9 lies past the list and comes back as 2, the last type.
        ini.setValue("color_conv_type", 9);
        ini.setValue("sameLutForRgb", false);
        ini.setValue("R/gain", "0.70");
        ini.setValue("R/offset", "-0.20");
        ini.setValue("R/gamma", "1.06");
        ini.setValue("G/gain", "1.00");
        ini.setValue("G/gamma", "2.22");
        ini.setValue("B/useLutFile", true);
        ini.setValue("B/lutFile", blue);
        // A bit depth of 10 is not kept: the record comes back with 16.
        ini.setValue("B/lutBitDepth", 10);
        ini.setValue("useMatrix", true);
        ini.setValue("matrix/2_2", "1.500000");
    };
    writeIni(7); // an unknown LUT type: the default LUT
    auto editor = makeEditor();
    s_filter_color out = delivered(*editor);
    EXPECT_EQ(out.color_conv_type, 2);
    EXPECT_EQ(out.lut_type, s_filter_color::LUT_DEFAULT);
    EXPECT_TRUE(editor->rbUseDefault->isChecked());
    EXPECT_TRUE(out.lut[2].csv_file.isEmpty());

    // The first editor is destroyed before the file is rewritten, so the second one reads the new
    // file.
    editor.reset();
    writeIni(1);
    editor = makeEditor();
    out = delivered(*editor);
    EXPECT_EQ(out.lut_type, s_filter_color::LUT_CUSTOM);
    EXPECT_FALSE(out.common_rgb_lut);
    // Exact equality holds because each value comes back on its own slider entry.
    EXPECT_EQ(out.lut[0].gain, 0.70);
    EXPECT_EQ(out.lut[0].offset, -0.20);
    EXPECT_EQ(out.lut[0].gamma, 1.06);
    EXPECT_TRUE(out.lut[2].use_file);
    EXPECT_EQ(out.lut[2].csv_file, blue);
    EXPECT_EQ(out.lut[2].bit_depth, 16);
    EXPECT_TRUE(out.custom_matrix);
    EXPECT_EQ(out.matrix[2][2], 1.5f);
    EXPECT_TRUE(out.enabled);

    editor->saveEnabled = false;
    editor->rbUseDefault->click();
    // The click would store LutType 0, but with saving off the file keeps the 1 that writeIni put
    // there.
    EXPECT_EQ(QSettings(iniPath(kEditorTitle), QSettings::IniFormat).value("LutType").toInt(), 1);
}
