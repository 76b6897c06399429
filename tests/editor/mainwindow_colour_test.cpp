// The colour-conversion page in the main window: the Filters tab, OK refusing
// an invalid filter, and a valid one written into the profile with its LUT
// files embedded.
#include "mainwindow_fixture.h"

#include "call_kill.h"
#include "filters/csv_lut.h"
#include "colour_job.h"
#include "profiles/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QToolButton>

namespace {

QByteArray lutText(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(i * 4095 / (count - 1)) + '\n';
    return text;
}

} // namespace

TEST_F(MainWindowTest, ColourFilterIsJudgedOnOkAndWrittenWithItsLutFiles)
{
    QDir().mkpath(dir.file("out"));
    const QString wrongSize = dir.write("luts/wrong.csv", lutText(1000));
    const QByteArray goodText = lutText(1024);
    const QString good = dir.write("luts/good.csv", goodText);
    ASSERT_TRUE(start(QString(), outputPath()));

    // A job whose common LUT file has an entry count that is refused.
    CProfile *profile = window->task->profile.get();
    profile->color_enabled = true;
    profile->color.lut_type = s_filter_color::LUT_CUSTOM;
    profile->color.common_rgb_lut = true;
    profile->color.color_conv_type = s_filter_color::CONV_RGB_TO_XYZ;
    for (s_filter_color_lut &lut : profile->color.lut) {
        lut.use_file = true;
        lut.csv_file = wrongSize;
    }
    window->showTask();
    QTabWidget *filters = child<QTabWidget>(window.get(), "tabWidget");
    ASSERT_EQ(filters->count(), 1);
    EXPECT_EQ(filters->tabText(0), QStringLiteral("Color"));

    Dialogs::clearRequests();
    EXPECT_EQ(press("pbOk"), kStillOpen);
    ASSERT_EQ(Dialogs::requests().size(), 1);
    EXPECT_EQ(Dialogs::requests()[0].title, QStringLiteral("Lumora Editor"));
    // The file that cannot be read as a LUT is not taken: the refusal names
    // the field that has none.
    EXPECT_EQ(Dialogs::requests()[0].text, QStringLiteral("Error: Color filter is invalid. Please check settings\n"
                                                          "LUT file of the RGB tab: no file is chosen."));

    // The user picks a good file on the page's common LUT tab.
    QWidget *page = filters->widget(0);
    QToolButton *browse = nullptr;
    for (QToolButton *button : page->findChildren<QToolButton *>(QStringLiteral("tbBrowse"))) {
        if (button->parentWidget()->objectName() == QLatin1String("gbBUseLutFile") && button->isVisibleTo(page))
            browse = button;
    }
    ASSERT_NE(browse, nullptr);
    Dialogs::queueText(good);
    browse->click();

    Dialogs::clearRequests();
    EXPECT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
    const QByteArray written = readBytes(outputPath());
    const QByteArray embedded = "<CSV_EXTRA_DATA>" + goodText.toBase64() + "</CSV_EXTRA_DATA>\n";
    EXPECT_EQ(written.count(embedded), 3);
    EXPECT_EQ(written.count("<CSV_FILE>" + good.toUtf8() + "</CSV_FILE>\n"), 3);
    EXPECT_TRUE(written.contains("<LUT_TYPE>1</LUT_TYPE>\n<COMMON_RGB_LUT>1</COMMON_RGB_LUT>\n"));

    // The written job reads back with the same filter.
    CTask again("DCP/ZEP", "Compressor");
    ASSERT_TRUE(again.load(outputPath(), true));
    EXPECT_TRUE(again.profile->color_enabled);
    EXPECT_EQ(again.profile->color.lut_type, s_filter_color::LUT_CUSTOM);
    EXPECT_EQ(again.profile->color.lut[2].csv_file, good);
}

// One OK judges each LUT file of the colour filter once, by one read: an
// accepted OK reads it as often as writing the task once does (a judgement
// and the embedding), one refused for a file that changed on disk after the
// page took it as often as one judgement. What OK decides stays as it was.
TEST_F(MainWindowTest, OneOkJudgesEachLutFileOnce)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    QDir().mkpath(dir.file("out"));
    const struct {
        const char *file;
        int entriesAtOk;
        int status;
    } cases[] = {{"good.csv", 1024, 0}, {"shortened.csv", 1000, kStillOpen}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString lut = dir.write(QStringLiteral("luts/") + c.file, lutText(1024));
        const std::string file = QFileInfo(lut).canonicalFilePath().toStdString();
        ASSERT_TRUE(start(QString(), outputPath()));
        useOneLutFile(*window->task->profile, lut, 16);
        window->showTask();
        dir.write(QStringLiteral("luts/") + c.file, lutText(c.entriesAtOk));
        const int judged = readCallsOnFile([&lut] { readLutFile(lut, 16); }, file);
        ASSERT_GT(judged, 0);
        const int written = readCallsOnFile([this] { window->taskXml(); }, file);
        ASSERT_GE(written, judged);
        // Pressed in a child process: the job here stays open.
        const int ok = readCallsOnFile([this] { child<QAbstractButton>(window.get(), "pbOk")->click(); }, file);
        EXPECT_EQ(ok, c.status == 0 ? written : judged);
        Dialogs::clearRequests();
        EXPECT_EQ(press("pbOk"), c.status) << dialogTexts().join('|').toStdString();
        EXPECT_EQ(Dialogs::requests().size(), c.status == 0 ? 0U : 1U);
    }
}

// The colour page is not on the first frame of a job without the filter: it
// is built just after that frame (writing its settings file as before), or
// at once when the user ticks the filter first.
TEST_F(MainWindowTest, ColourPageIsBuiltAfterTheFirstFrameOrWhenTheFilterIsTicked)
{
    const QString pageSettings = g_settings.settingsFilePath(QStringLiteral("Export Conversion Color Effect.ini"));
    for (const bool tickFirst : {false, true}) {
        SCOPED_TRACE(tickFirst ? "ticked before the first frame" : "left to the first frame");
        QFile::remove(pageSettings);
        ASSERT_TRUE(start(QString(), outputPath()));
        QTabWidget *filters = child<QTabWidget>(window.get(), "tabWidget");
        ASSERT_EQ(filters->count(), 0);
        if (tickFirst) {
            child<QAbstractButton>(window.get(), "cbColorFilter")->click();
            ASSERT_EQ(filters->count(), 1);
            EXPECT_EQ(filters->tabText(0), QStringLiteral("Color"));
        } else {
            window->show();
            for (int i = 0; i < 100 && !QFile::exists(pageSettings); ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_TRUE(QFile::exists(pageSettings));
        window.reset();
    }
}
