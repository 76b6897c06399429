// The colour-conversion editor: records in and out for every LUT and
// conversion type, the verdict on validity, the matrix, and the LUT tabs'
// file dialogs and sliders.
#include "call_kill.h"
#include "colour_editor_fixture.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <qwt_plot_curve.h>

#include <functional>

namespace {

// The points of a curve of the editor's preview: 0 to 3.
size_t curvePoints(DlgXYZ &editor, int curve)
{
    return static_cast<const QwtPlotCurve *>(editor.plot->itemList(QwtPlotItem::Rtti_PlotCurve).at(curve))->dataSize();
}

void expectChannel(const s_filter_color_lut &got, const s_filter_color_lut &want)
{
    EXPECT_EQ(got.use_file, want.use_file);
    EXPECT_EQ(got.csv_file, want.csv_file);
    EXPECT_EQ(got.bit_depth, want.bit_depth);
    if (!want.use_file) {
        EXPECT_EQ(got.offset, want.offset);
        EXPECT_EQ(got.gamma, want.gamma);
        EXPECT_EQ(got.gain, want.gain);
    }
}

} // namespace

TEST_F(ColourEditorTest, RecordsComeBackForEveryLutAndConversionType)
{
    const QString red = lutFile("red.csv", 512, 4095);
    const QString blue = lutFile("blue.csv", 8192, 4095);
    const QString cube = dir.write("look.3dl", "3dl");
    auto editor = makeEditor();
    for (int lutType = 0; lutType <= 2; ++lutType) {
        for (int conv = 0; conv <= 2; ++conv) {
            for (bool common : {true, false}) {
                SCOPED_TRACE(QStringLiteral("LUT type %1, conversion %2, common %3")
                                 .arg(lutType)
                                 .arg(conv)
                                 .arg(common)
                                 .toStdString());
                s_filter_color in = record(conv);
                in.lut_type = lutType;
                in.common_rgb_lut = common;
                in.lut[0] = {red, 16, true, 0.0, 2.22, 1.0};
                in.lut[1] = {QString(), 16, false, -0.25, 1.06, 0.7};
                in.lut[2] = {blue, 12, true, 0.0, 2.22, 1.0};
                // The common record differs from channel R of the per-channel
                // one, so that leftovers of the common tab would show.
                if (common)
                    in.lut[0] = in.lut[1] = in.lut[2];
                if (lutType == s_filter_color::LUT_3D)
                    in.lut[0].csv_file = cube;
                in.custom_matrix = conv == 2;
                in.matrix[1][1] = 0.5f;
                editor->setFilter(&in);
                const s_filter_color out = delivered(*editor);

                EXPECT_TRUE(out.enabled);
                EXPECT_EQ(out.lut_type, lutType);
                EXPECT_EQ(out.color_conv_type, conv);
                // XYZ' to RGB works with one LUT: channel R's, for all three.
                const bool forced = conv == 1;
                EXPECT_EQ(out.common_rgb_lut, common || forced);
                for (int c = 0; c < 3; ++c) {
                    if (lutType == s_filter_color::LUT_DEFAULT)
                        expectChannel(out.lut[c], {QString(), 16, false, 0.0, 1.0, 1.0});
                    else if (lutType == s_filter_color::LUT_3D)
                        expectChannel(out.lut[c], {cube, 16, true, 0.0, 1.0, 1.0});
                    else
                        expectChannel(out.lut[c], in.lut[common || forced ? 0 : c]);
                }
                EXPECT_EQ(out.custom_matrix, in.custom_matrix);
                EXPECT_EQ(out.matrix[1][1], in.custom_matrix ? 0.5f : record(conv).matrix[1][1]);
            }
        }
    }
}

// A LUT type the editor does not know names no files to use: the record
// falls back to the default LUT, and no LUT file travels with the filter.
TEST_F(ColourEditorTest, AnUnknownLutTypeFallsBackToTheDefaultLut)
{
    const QString lut = lutFile("look.csv");
    auto editor = makeEditor("Conversion Color Effect");
    for (int lutType : {-1, 3, 5}) {
        SCOPED_TRACE(lutType);
        s_filter_color in = record(0);
        in.lut_type = lutType;
        for (s_filter_color_lut &channel : in.lut) {
            channel.csv_file = lut;
            channel.use_file = true;
        }
        editor->setFilter(&in);
        EXPECT_TRUE(editor->rbUseDefault->isChecked());
        const s_filter_color out = delivered(*editor);
        EXPECT_EQ(out.lut_type, s_filter_color::LUT_DEFAULT);
        EXPECT_TRUE(out.enabled);
        EXPECT_FALSE(out.toXml().contains(QLatin1String("CSV_FILE")));
    }
}

// A job with one LUT for R, G and B that names a file per channel: the
// common tab shows channel R, and the channel tabs hold their own files for
// when the user switches to different LUTs.
TEST_F(ColourEditorTest, ACommonLutRecordFillsTheChannelTabsWithTheirFiles)
{
    const QString files[3] = {lutFile("red.csv", 512), lutFile("green.csv", 1024), lutFile("blue.csv", 8192)};
    const int depths[3] = {16, 12, 16};
    s_filter_color in = record(0);
    in.lut_type = s_filter_color::LUT_CUSTOM;
    in.common_rgb_lut = true;
    for (int c = 0; c < 3; ++c)
        in.lut[c] = {files[c], depths[c], true, 0.0, 2.22, 1.0};
    auto editor = makeEditor("Conversion Color Effect");
    editor->setFilter(&in);
    EXPECT_EQ(tab(*editor, 0)->leLUTFile->text(), files[0]);
    s_filter_color out = delivered(*editor);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(out.lut[c].csv_file, files[0]);

    editor->rbDiffLutForRgb->click();
    out = delivered(*editor);
    EXPECT_FALSE(out.common_rgb_lut);
    EXPECT_TRUE(out.enabled);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(out.lut[c].use_file);
        EXPECT_EQ(out.lut[c].csv_file, files[c]);
        EXPECT_EQ(out.lut[c].bit_depth, depths[c]);
    }
}

TEST_F(ColourEditorTest, ValidityVerdicts)
{
    const QString good = lutFile("good.csv");
    const QString capitals = lutFile("CAPS.CSV");
    const QString wrongSize = lutFile("short.csv", 1000);
    const QString text = lutFile("good.txt");
    const QString cube = dir.write("look.3dl", "3dl");
    const QString missing = dir.file("missing.csv");
    struct Case {
        const char *what;
        int lutType;
        QString path;
        bool useFile;
        bool valid;
    } const cases[] = {
        {"default LUT, paths ignored", 0, missing, true, true},
        {"3D LUT without a file", 2, QString(), true, false},
        {"3D LUT with a missing file", 2, missing, true, false},
        {"3D LUT with a file", 2, cube, true, true},
        {"custom LUT file", 1, good, true, true},
        {"custom LUT file, suffix in capitals", 1, capitals, true, true},
        {"missing LUT file", 1, missing, true, false},
        {"LUT file of a refused size", 1, wrongSize, true, false},
        {"existing file that is not a CSV file", 1, text, true, false},
        {"offset, gamma and gain: path ignored", 1, missing, false, true},
    };
    auto editor = makeEditor("Conversion Color Effect");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s_filter_color in = record(0);
        in.lut_type = c.lutType;
        for (s_filter_color_lut &lut : in.lut) {
            lut.csv_file = c.path;
            lut.use_file = c.useFile;
        }
        editor->setFilter(&in);
        EXPECT_EQ(delivered(*editor).enabled, c.valid);
        if (c.lutType == 1 && c.useFile) {
            // A missing file stays named; one that cannot be read as a LUT
            // is not taken. Neither leaves a curve.
            EXPECT_EQ(tab(*editor, 0)->leLUTFile->text(), c.valid || c.path == missing ? c.path : QString());
            EXPECT_EQ(curvePoints(*editor, 0), c.valid ? 4096u : 0u);
        }
    }

    // The verdict handed out looks at the files as they are now.
    s_filter_color in = record(0);
    in.lut_type = s_filter_color::LUT_CUSTOM;
    const QString doomed = lutFile("doomed.csv");
    for (s_filter_color_lut &lut : in.lut) {
        lut.csv_file = doomed;
        lut.use_file = true;
    }
    editor->setFilter(&in);
    ASSERT_TRUE(delivered(*editor).enabled);
    QFile::remove(doomed);
    EXPECT_FALSE(delivered(*editor).enabled);
}

// What makes a filter invalid is said per file the editor uses, naming the
// place on the page and the file; a CSV file is read as a LUT.
TEST_F(ColourEditorTest, ProblemsNameEachFileTheEditorUsesAndItsPlace)
{
    const QString good = lutFile("good.csv");
    const QString wrongSize = lutFile("short.csv", 1000);
    const QString text = lutFile("good.txt");
    const QString missing = dir.file("missing.csv");
    struct Case {
        const char *what;
        int lutType;
        int convType;
        bool common;
        QString files[3]; // empty: the channel uses offset, gamma and gain
        bool chosen[3];
        QStringList problems;
    } const cases[] = {
        {"default LUT", 0, 0, true, {missing, missing, missing}, {true, true, true}, {}},
        {"3D LUT not chosen", 2, 0, true, {"", "", ""}, {true, true, true}, {"3D LUT file: no file is chosen."}},
        {"3D LUT missing",
         2,
         0,
         false,
         {missing, missing, missing},
         {true, true, true},
         {"3D LUT file: " + missing + " cannot be found."}},
        {"3D LUT by its path only", 2, 0, true, {text, text, text}, {true, true, true}, {}},
        {"one LUT for R, G and B, named once",
         1,
         0,
         true,
         {missing, good, good},
         {true, true, true},
         {"LUT file of the RGB tab: " + missing + " cannot be found."}},
        {"one LUT forced by the conversion type",
         1,
         1,
         false,
         {missing, missing, good},
         {true, true, true},
         {"LUT file of the RGB tab: " + missing + " cannot be found."}},
        {"a LUT per channel",
         1,
         2,
         false,
         {missing, good, ""},
         {false, true, true},
         {"LUT file of the B tab: no file is chosen."}},
        {"a LUT per channel, each wrong",
         1,
         0,
         false,
         {good, missing, ""},
         {true, true, true},
         {"LUT file of the G tab: " + missing + " cannot be found.", "LUT file of the B tab: no file is chosen."}},
        {"a LUT per channel, the conversion type past the list taken as the last",
         1,
         3,
         false,
         {good, missing, good},
         {true, true, true},
         {"LUT file of the G tab: " + missing + " cannot be found."}},
        {"files there that are no LUT",
         1,
         0,
         false,
         {wrongSize, text, good},
         {true, true, true},
         {"LUT file of the R tab: " + wrongSize
              + ": Invalid entry size (1000). Allowed sizes are: 512, 1024, 2048, "
                "4096, 8192, 16384, 32768 and 65536).",
          "LUT file of the G tab: " + text + " is not a csv LUT file."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s_filter_color filter = record(c.convType);
        filter.lut_type = c.lutType;
        filter.common_rgb_lut = c.common;
        for (int channel = 0; channel < 3; ++channel) {
            filter.lut[channel].csv_file = c.files[channel];
            filter.lut[channel].use_file = c.chosen[channel];
        }
        EXPECT_EQ(colorFilterLutProblems(filter), c.problems);
    }
}

// A change of a control on the page reads none of its LUT files; what the
// editor hands to OK is judged on the files as they are now.
TEST_F(ColourEditorTest, AControlChangeReadsNoLutFile)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const QString look = lutFile("look.csv");
    s_filter_color in = record(s_filter_color::CONV_RGB_TO_XYZ);
    in.lut_type = s_filter_color::LUT_CUSTOM;
    in.common_rgb_lut = true;
    in.custom_matrix = true;
    for (s_filter_color_lut &lut : in.lut) {
        lut.csv_file = look;
        lut.use_file = true;
    }
    in.lut[1].use_file = false; // G by offset, gamma and gain
    auto editor = makeEditor();
    editor->setFilter(&in);
    ASSERT_TRUE(delivered(*editor).enabled);
    DlgXYZ &page = *editor;
    const auto matrixStep = [&page] {
        QTest::keyClick(page.dsb00, Qt::Key_Up);
        QTest::keyClick(page.dsb00, Qt::Key_Return);
    };
    const struct {
        const char *what;
        std::function<void()> change;
    } changes[] = {
        {"a step of a matrix cell", matrixStep},
        {"the custom matrix box", [&page] { page.cbCustomMatrix->click(); }},
        {"another conversion type", [&page] { page.comboBox->setCurrentIndex(s_filter_color::CONV_P3_TO_XYZ); }},
        {"the default LUT and back",
         [&page] {
             page.rbUseDefault->click();
             page.rbUseCustomLUT->click();
         }},
        {"a LUT per channel, a slider step on the G tab, one LUT again",
         [&page] {
             page.rbDiffLutForRgb->click();
             tab(page, 1)->slider_gain->triggerAction(QAbstractSlider::SliderSingleStepAdd);
             page.rbSameLutForRgb->click();
         }},
    };
    const std::string file = QFileInfo(look).canonicalFilePath().toStdString();
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        // The change is made in a child process: this page stays as it was.
        EXPECT_EQ(readCallsOnFile(c.change, file), 0);
    }
    EXPECT_GT(readCallsOnFile([&page] { delivered(page); }, file), 0);

    // A file chosen on a tab is read as it is chosen, and not again.
    const QString chosen = lutFile("chosen.csv");
    const std::string chosenFile = QFileInfo(chosen).canonicalFilePath().toStdString();
    const int oneRead = readCallsOnFile([&chosen] { readLutFile(chosen, 16); }, chosenFile);
    ASSERT_GT(oneRead, 0);
    EXPECT_EQ(readCallsOnFile(
                  [&] {
                      Dialogs::queueText(chosen);
                      tab(page, 0)->tbBrowse->click();
                      matrixStep();
                  },
                  chosenFile),
              oneRead);

    // A read handed in stands for its file at its own bit depth only.
    const QString missing = dir.file("missing.csv");
    s_filter_color named = in;
    named.lut[0].csv_file = missing;
    const LutReads read{{qMakePair(missing, 16), readLutFile(look, 16)}};
    EXPECT_EQ(colorFilterLutProblems(named, read), QStringList());
    named.lut[0].bit_depth = 12;
    EXPECT_EQ(colorFilterLutProblems(named, read),
              QStringList("LUT file of the RGB tab: " + missing + " cannot be found."));
}

// The spin boxes always hold the reset matrix of the conversion type shown
// unless a custom matrix was loaded, so ticking the box starts from it.
TEST_F(ColourEditorTest, MatrixFollowsTheConversionType)
{
    auto editor = makeEditor("Conversion Color Effect");
    s_filter_color in = record(2);
    editor->setFilter(&in);
    EXPECT_DOUBLE_EQ(editor->dsb00->value(), 0.44517);
    editor->cbCustomMatrix->click();
    EXPECT_FLOAT_EQ(delivered(*editor).matrix[0][0], 0.44517f);

    editor->comboBox->setCurrentIndex(1); // also while the box is ticked
    EXPECT_DOUBLE_EQ(editor->dsb00->value(), 3.2405);
    editor->dsb00->setValue(1.25);
    editor->cbCustomMatrix->click();
    EXPECT_FALSE(delivered(*editor).custom_matrix);
    EXPECT_EQ(delivered(*editor).matrix[0][0], record(1).matrix[0][0]);
    editor->cbCustomMatrix->click();
    EXPECT_EQ(delivered(*editor).matrix[0][0], 1.25f);
    editor->tbResetMatrix->click();
    EXPECT_EQ(delivered(*editor).matrix[0][0], 3.2405f);

    QSignalSpy updates(editor.get(), &DlgXYZ::updated_filter);
    emit editor->dsb01->editingFinished(); // no change: no news
    EXPECT_EQ(updates.count(), 0);
}

TEST_F(ColourEditorTest, LutFileDialogs)
{
    const QString good = lutFile("good.csv");
    const QString bad = lutFile("bad.csv", 100);
    auto editor = makeEditor("Conversion Color Effect");
    editor->rbUseCustomLUT->click();
    FormCustomLust *common = tab(*editor, 0);
    common->rbBUseLutFile->click();
    EXPECT_FALSE(delivered(*editor).enabled); // a file is used but none named

    Dialogs::queueText(good);
    common->tbBrowse->click();
    EXPECT_EQ(common->leLUTFile->text(), good);
    s_filter_color out = delivered(*editor);
    EXPECT_TRUE(out.enabled);
    EXPECT_EQ(out.lut[2].csv_file, good);

    // Cancelling keeps the file.
    Dialogs::clearRequests();
    common->tbBrowse->click();
    EXPECT_EQ(Dialogs::requests().size(), 1);
    EXPECT_EQ(delivered(*editor).lut[1].csv_file, good);

    // A file that cannot be used is refused with its reason; the file
    // chosen before stays, with its curve, in the page and in the record.
    const QString gone = dir.file("gone.csv");
    struct Refused {
        QString path;
        QString text;
    } const refusals[] = {
        {bad, "Error: Invalid entry size (100)."},
        {gone, "Error: " + gone + " cannot be found."},
    };
    for (const Refused &r : refusals) {
        SCOPED_TRACE(r.path.toStdString());
        Dialogs::clearRequests();
        Dialogs::queueText(r.path);
        QSignalSpy changes(common, &FormCustomLust::updated_filter);
        common->tbBrowse->click();
        const QList<Dialogs::Request> boxes = Dialogs::requests();
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[1].kind, Dialogs::Critical);
        EXPECT_EQ(boxes[1].title, QStringLiteral("Lumora Editor"));
        EXPECT_TRUE(boxes[1].text.startsWith(r.text)) << boxes[1].text.toStdString();
        EXPECT_EQ(common->leLUTFile->text(), good);
        EXPECT_EQ(curvePoints(*editor, 0), 4096u);
        EXPECT_EQ(changes.count(), 0);
        out = delivered(*editor);
        EXPECT_TRUE(out.enabled);
        for (const s_filter_color_lut &lut : out.lut)
            EXPECT_EQ(lut.csv_file, good);
    }

    // The 3D browse keeps its path on cancel and still reports a change.
    const QString cube = dir.write("look.3dl", "3dl");
    editor->rbUse3DLUT->click();
    Dialogs::queueText(cube);
    editor->tbBrowse->click();
    QSignalSpy updates(editor.get(), &DlgXYZ::updated_filter);
    editor->tbBrowse->click();
    EXPECT_EQ(updates.count(), 1);
    out = delivered(*editor);
    EXPECT_EQ(out.lut[0].csv_file, cube);
    EXPECT_TRUE(out.enabled);
}

// A slider step reports at once; a held slider reports once, on release.
TEST_F(ColourEditorTest, SlidersReportEachStepOrTheRelease)
{
    auto editor = makeEditor("Conversion Color Effect");
    editor->rbUseCustomLUT->click();
    editor->rbDiffLutForRgb->click();
    FormCustomLust *green = tab(*editor, 1);
    QSignalSpy updates(editor.get(), &DlgXYZ::updated_filter);

    green->slider_gain->setValue(green->slider_gain->value() + 1);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(delivered(*editor).lut[1].gain, 1.01);
    EXPECT_EQ(green->dsbGain->value(), 1.01);

    emit green->slider_gamma->sliderPressed();
    green->slider_gamma->setValue(100);
    green->slider_gamma->setValue(101);
    EXPECT_EQ(updates.count(), 1);
    emit green->slider_gamma->sliderReleased();
    EXPECT_EQ(updates.count(), 2);
    EXPECT_EQ(delivered(*editor).lut[1].gamma, LutValueTable::gamma().at(101));

    green->dsbOffset->setValue(0.25);
    emit green->dsbOffset->editingFinished();
    EXPECT_EQ(green->slider_offset->value(), 115);
    EXPECT_EQ(delivered(*editor).lut[1].offset, 0.25);
    EXPECT_EQ(delivered(*editor).lut[0].offset, 0.0);
}
