// The task record writes its file and reads it back without a window: the
// second text equals the first, escaping included; the files the job embeds
// share one budget.
#include "editor/task.h"
#include "filters/embedded_file.h"
#include "profiles/profile.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>

namespace {

QByteArray subtitleFile(const QString &id)
{
    return QStringLiteral("<DCSubtitle><SubtitleID>%1</SubtitleID><MovieTitle>T &amp; Co</MovieTitle>"
                          "<Language>fr</Language><LoadFont Id=\"f\" URI=\"font.ttf\"/>"
                          "<Subtitle TimeIn=\"0:0:1:0\" TimeOut=\"0:0:2:0\"><Image>%1.png</Image></Subtitle>"
                          "</DCSubtitle>")
        .arg(id)
        .toUtf8();
}

// A record with every kind of field set, odd characters included.
void fill(CTask &task, const TempDir &dir)
{
    task.mode = "Compressor";
    task.annotationText = "Notes <with> \"quotes\" & 'apostrophes'";
    task.creator = "Post & Sound";
    task.issuer = "Issuer";
    task.cplTitle = "Tides_FTR_F_EN-XX_US-PG";
    task.signerCertDir = dir.path();
    task.profile->frame_rate = "24";
    task.profile->mxf_encrypt_content = true;
    for (int slot : {1, 3}) {
        auto entry = std::make_unique<s_timed_text_struct>();
        entry->file = dir.file(QString("c%1.xml").arg(slot));
        ASSERT_TRUE(entry->load(nullptr));
        entry->type = "Caption";
        task.timedText[slot] = std::move(entry);
    }
    s_kdm_srv_struct recipient;
    recipient.init();
    recipient.serverName = "Screen <1>";
    recipient.certName = "cert_smpte_1.pem";
    recipient.certLocation = "Screen 1/cert_smpte_1.pem";
    recipient.props.annotation = "A & B";
    recipient.props.timeZone = "+01:00";
    s_projector_setting projector;
    projector.projectorName = "Projo";
    projector.certName = "projo_1.pem";
    projector.certLocation = "Projo/projo_1.pem";
    recipient.projectors.append(projector);
    task.kdmServers.append(recipient);
}

} // namespace

TEST(TaskRoundTrip, WrittenTaskReadsBackToTheSameText)
{
    TempDir dir;
    dir.write("font.ttf", "font");
    for (int slot : {1, 3}) {
        dir.write(QString("c%1.png").arg(slot), "png");
        dir.write(QString("c%1.xml").arg(slot), subtitleFile(QString("c%1").arg(slot)));
    }
    CTask written("DCP/ZEP", "Compressor");
    fill(written, dir);
    const QString text = written.toXml(CTask::TimedTextKind::Caption, dir.path());
    const QString path = dir.write("task.xml", text.toUtf8());

    CTask read("DCP/ZEP", "Other");
    ASSERT_TRUE(read.load(path, false));
    EXPECT_EQ(read.uuid, written.uuid);
    EXPECT_EQ(read.annotationText, written.annotationText);
    EXPECT_EQ(read.creator, written.creator);
    EXPECT_EQ(read.cplTitle, written.cplTitle);
    EXPECT_EQ(read.serverCertDir, dir.path());
    ASSERT_NE(read.timedText[3], nullptr);
    EXPECT_EQ(read.timedText[3]->title, "T & Co");
    ASSERT_EQ(read.kdmServers.size(), 1);
    EXPECT_EQ(read.kdmServers[0].serverName, "Screen <1>");
    EXPECT_EQ(read.kdmServers[0].props.annotation, "A & B");
    EXPECT_EQ(read.toXml(CTask::TimedTextKind::Caption, dir.path()).toStdString(), text.toStdString());

    // Without encryption the recipients stay out of the file; the subtitle
    // kind writes one entry only.
    read.profile->mxf_encrypt_content = false;
    const QString plain = read.toXml(CTask::TimedTextKind::Subtitle, dir.path());
    EXPECT_FALSE(plain.contains("<KDM_SETTINGS>"));
    EXPECT_EQ(plain.count("<SUB>"), 1);
}

// The embedded files of one job take their sizes from one budget, in the
// order the profile writes them (LUTs R, G, B, overlay, leader/trailer
// frame): a file larger than what is left is named by its path only and
// noted, and a later file that fits is still embedded. A file above the
// per-file cap is left out without taking anything from the budget.
TEST(TaskFiles, EmbeddedFilesShareOneBudgetInWritingOrder)
{
    TempDir dir;
    const QByteArray lut(40, 'L'), overlay(30, 'O'), frame(10, 'F');
    const QString lutPath = dir.write("curve.csv", lut);
    const QString overlayPath = dir.write("overlay.png", overlay);
    const QString framePath = dir.write("frame.png", frame);
    const QString hugePath = dir.file("huge.png");
    {
        QFile huge(hugePath); // sparse: never read
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(kMaxEmbeddedFileBytes + 1));
    }
    const struct Case {
        long long budget;
        bool hugeOverlay;
        int lutsEmbedded;
        bool overlayEmbedded;
        bool frameEmbedded;
        QStringList leftOut;
        long long remaining;
    } cases[] = {
        {1000, false, 3, true, true, {}, 1000 - 160},
        {100, false, 2, false, true, {lutPath, overlayPath}, 10},
        {0, false, 0, false, false, {lutPath, overlayPath, framePath}, 0},
        {kMaxEmbeddedJobBytes, true, 3, false, true, {hugePath}, kMaxEmbeddedJobBytes - 130},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.budget);
        CTask task("DCP/ZEP", "Compressor");
        CProfile &p = *task.profile;
        p.color_enabled = true;
        p.color.lut_type = s_filter_color::LUT_CUSTOM;
        for (s_filter_color_lut &l : p.color.lut) {
            l.use_file = true;
            l.csv_file = lutPath;
        }
        p.overlay_enabled = true;
        p.overlay.overlayfile = c.hugeOverlay ? hugePath : overlayPath;
        p.lead_trail_enabled = true;
        p.lead_trail.type = s_filter_lead_trail::TYPE_USER_FRAME;
        p.lead_trail.userframe = framePath;

        QByteArray utf8 = "kept\n";
        EmbeddedFileBudget budget(c.budget);
        task.appendXml(utf8, CTask::TimedTextKind::Subtitle, dir.path(), budget);
        EXPECT_TRUE(utf8.startsWith("kept\n<PLUGINS_GUI_TASK>\n"));
        EXPECT_EQ(utf8.count("<CSV_FILE>" + lutPath.toUtf8() + "</CSV_FILE>\n"), 3);
        EXPECT_EQ(utf8.count("<CSV_EXTRA_DATA>" + lut.toBase64() + "</CSV_EXTRA_DATA>\n<BIT_DEPTH>"), c.lutsEmbedded);
        EXPECT_TRUE(utf8.contains("<OVERLAYFILE>" + p.overlay.overlayfile.toUtf8() + "</OVERLAYFILE>\n"));
        EXPECT_EQ(utf8.contains("<OVERLAY_EXTRA_DATA>" + overlay.toBase64() + "</OVERLAY_EXTRA_DATA>\n"),
                  c.overlayEmbedded);
        EXPECT_EQ(utf8.contains("<USERFRAME_EXTRA_DATA>" + frame.toBase64() + "</USERFRAME_EXTRA_DATA>\n"),
                  c.frameEmbedded);
        EXPECT_EQ(utf8.count("_EXTRA_DATA>") / 2, c.lutsEmbedded + int(c.overlayEmbedded) + int(c.frameEmbedded));
        EXPECT_EQ(budget.leftOut(), c.leftOut);
        EXPECT_EQ(budget.remaining(), c.remaining);
        EXPECT_TRUE(QDomDocument().setContent(utf8.mid(5)));
    }
}
