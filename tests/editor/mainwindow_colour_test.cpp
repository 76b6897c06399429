// The colour-conversion page in the main window: the Filters tab, OK refusing
// an invalid filter, and a valid one written into the profile with its LUT
// files embedded.
#include "mainwindow_fixture.h"

#include "call_kill.h"
#include "filters/csv_lut.h"
#include "colour_job.h"
#include "profiles/profile.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLocale>
#include <QTabWidget>
#include <QTest>
#include <QSet>
#include <QToolButton>

#include <cmath>

namespace {

// A number as typed, and the value it stands for.
struct Typed {
    const char *text;
    double value;
};

// Turns the colour filter of the window's job on with curves of their own
// (one for all three channels, or one each) and a matrix of its own, and
// shows it: the colour page, whose decimal fields are all shown.
QWidget *showOwnCurvesAndMatrix(MainWindow &window, bool common)
{
    CProfile *profile = window.task->profile.get();
    profile->color_enabled = true;
    profile->color.lut_type = s_filter_color::LUT_CUSTOM;
    profile->color.common_rgb_lut = common;
    profile->color.custom_matrix = true;
    for (s_filter_color_lut &lut : profile->color.lut)
        lut.use_file = false;
    window.showTask();
    return child<QTabWidget>(&window, "tabWidget")->widget(0);
}

// Types `text` into `field` over what it holds, or pastes it there, and
// ends the edit.
void enterInto(QDoubleSpinBox *field, const char *text, bool paste)
{
    field->setFocus();
    field->selectAll();
    if (paste) {
        QApplication::clipboard()->setText(QLatin1String(text));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(field, QLatin1String(text));
    }
    QTest::keyClick(field, Qt::Key_Return);
}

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

// Under locales whose decimal sign is not a point (a comma; the Arabic
// one, with other digits as well), a point typed or pasted into a decimal
// field of the colour page (the matrix cells, each channel's offset, gamma
// and gain) is its decimal point: the field shows the value as the locale
// writes it, and the task OK writes holds that value.
TEST_F(MainWindowTest, APointInADecimalFieldIsTheDecimalPointInEveryLocale)
{
    QDir().mkpath(dir.file("out"));
    const QLocale before;
    // The LUT values are entries of their tables.
    const Typed cells[] = {{"1.25", 1.25}, {"1.875", 1.875},   {"0.5", 0.5},   {"-0.125", -0.125},    {"12.5", 12.5},
                           {".75", 0.75},  {"2.0625", 2.0625}, {"-1.5", -1.5}, {"0.015625", 0.015625}};
    // The common tab, then the channels'.
    const Typed offsets[] = {{"0.3", 0.3}, {"-0.5", -0.5}, {"0.25", 0.25}, {".1", 0.1}};
    const Typed gammas[] = {{"2", 2.0}, {"1.25", 1.25}, {"2.5", 2.5}, {"0.8", 0.8}};
    const Typed gains[] = {{"0.75", 0.75}, {"1.25", 1.25}, {"0.5", 0.5}, {"2.6", 2.6}};
    for (const char *name : {"de_DE", "fa_IR", "ar_EG"}) {
        SCOPED_TRACE(name);
        const QLocale locale(name);
        ASSERT_NE(locale.decimalPoint(), QLatin1Char('.'));
        QLocale::setDefault(locale);
        ASSERT_TRUE(start(QString(), outputPath()));
        QWidget *page = showOwnCurvesAndMatrix(*window, true);
        ASSERT_NE(page, nullptr);

        // Typed into every other field, pasted into the others.
        int entered = 0;
        const auto enter = [&entered, &locale](QDoubleSpinBox *field, const Typed &typed) {
            SCOPED_TRACE(field->objectName().toStdString() + " " + typed.text);
            enterInto(field, typed.text, entered++ % 2 == 1);
            EXPECT_EQ(field->value(), typed.value);
            EXPECT_EQ(field->text().toStdString(), locale.toString(typed.value, 'f', field->decimals()).toStdString());
        };
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const QString cell = QStringLiteral("dsb%1%2").arg(r).arg(c);
                enter(child<QDoubleSpinBox>(page, cell.toLatin1().constData()), cells[r * 3 + c]);
            }
        }
        // The common curve, then one for each channel.
        auto *tabs = child<QTabWidget>(page, "tabWidget");
        ASSERT_EQ(tabs->count(), 1);
        const auto enterCurve = [&](QWidget *tab, int t) {
            enter(child<QDoubleSpinBox>(tab, "dsbOffset"), offsets[t]);
            enter(child<QDoubleSpinBox>(tab, "dsbGamma"), gammas[t]);
            enter(child<QDoubleSpinBox>(tab, "dsbGain"), gains[t]);
        };
        enterCurve(tabs->widget(0), 0);
        child<QAbstractButton>(page, "rbDiffLutForRgb")->click();
        ASSERT_EQ(tabs->count(), 3);
        for (int t = 1; t <= 3; ++t)
            enterCurve(tabs->widget(t - 1), t);
        // No decimal field of the window is left out.
        EXPECT_EQ(entered, int(window->findChildren<QDoubleSpinBox *>().size()));

        EXPECT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
        CTask written("DCP/ZEP", "Compressor");
        ASSERT_TRUE(written.load(outputPath(), true));
        const s_filter_color &colour = written.profile->color;
        EXPECT_TRUE(colour.custom_matrix);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(colour.matrix[r][c], float(cells[r * 3 + c].value)) << r << "," << c;
        for (int c = 0; c < 3; ++c) {
            EXPECT_DOUBLE_EQ(colour.lut[c].offset, offsets[c + 1].value) << c;
            EXPECT_DOUBLE_EQ(colour.lut[c].gamma, gammas[c + 1].value) << c;
            EXPECT_DOUBLE_EQ(colour.lut[c].gain, gains[c + 1].value) << c;
        }
    }
    QLocale::setDefault(before);
}

// Under a locale whose decimal sign is a point (where a comma groups
// digits) as under one whose sign is a comma, a comma and a point typed or
// pasted into any decimal field of the colour page are its decimal sign,
// never a digit group: the field shows the number, and the task OK writes
// holds it, wherever the field can hold it (its range, its decimals).
TEST_F(MainWindowTest, ACommaOrAPointInADecimalFieldIsTheDecimalSignInEveryLocale)
{
    QDir().mkpath(dir.file("out"));
    const QLocale before;
    const Typed entries[] = {{"1,25", 1.25}, {"0,5", 0.5}, {"-0,125", -0.125}, {"1.25", 1.25}};
    const char *const matrix[] = {"dsb00", "dsb01", "dsb02", "dsb10", "dsb11", "dsb12", "dsb20", "dsb21", "dsb22"};
    const char *const curve[] = {"dsbOffset", "dsbGamma", "dsbGain"};
    for (const char *name : {"en_US", "C", "de_DE"}) {
        const QLocale locale = QLocale(QLatin1String(name));
        QLocale::setDefault(locale);
        for (const auto &entry : entries) {
            for (const bool paste : {false, true}) {
                // The curve of all three channels, then one for each.
                for (const bool common : {true, false}) {
                    SCOPED_TRACE(std::string(name) + (paste ? " pasted " : " typed ") + entry.text
                                 + (common ? ", one curve" : ", a curve each"));
                    ASSERT_TRUE(start(QString(), outputPath()));
                    QWidget *page = showOwnCurvesAndMatrix(*window, common);
                    ASSERT_NE(page, nullptr);
                    auto *tabs = child<QTabWidget>(page, "tabWidget");
                    ASSERT_EQ(tabs->count(), common ? 1 : 3);

                    // Each field that can hold the value gets it.
                    QList<QDoubleSpinBox *> fields;
                    for (const char *cell : matrix)
                        fields << child<QDoubleSpinBox>(page, cell);
                    for (int t = 0; t < tabs->count(); ++t) {
                        for (const char *field : curve)
                            fields << child<QDoubleSpinBox>(tabs->widget(t), field);
                    }
                    QSet<QDoubleSpinBox *> holding;
                    for (QDoubleSpinBox *field : fields) {
                        const double scaled = entry.value * std::pow(10.0, field->decimals());
                        if (entry.value < field->minimum() || entry.value > field->maximum()
                            || scaled != std::round(scaled))
                            continue;
                        SCOPED_TRACE(field->objectName().toStdString());
                        enterInto(field, entry.text, paste);
                        EXPECT_EQ(field->value(), entry.value);
                        EXPECT_EQ(field->text().toStdString(),
                                  locale.toString(entry.value, 'f', field->decimals()).toStdString());
                        holding << field;
                    }

                    ASSERT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
                    CTask written("DCP/ZEP", "Compressor");
                    ASSERT_TRUE(written.load(outputPath(), true));
                    const s_filter_color &colour = written.profile->color;
                    for (int i = 0; i < 9; ++i) {
                        if (holding.contains(fields[i]))
                            EXPECT_EQ(colour.matrix[i / 3][i % 3], float(entry.value)) << matrix[i];
                    }
                    for (int c = 0; c < 3; ++c) {
                        const double written[] = {colour.lut[c].offset, colour.lut[c].gamma, colour.lut[c].gain};
                        for (int f = 0; f < 3; ++f) {
                            if (holding.contains(fields[9 + (common ? 0 : c * 3) + f]))
                                EXPECT_DOUBLE_EQ(written[f], entry.value) << "channel " << c << " " << curve[f];
                        }
                    }
                }
            }
        }
    }
    QLocale::setDefault(before);
}
