// The task record writes its file and reads it back without a window: the
// second text equals the first, escaping included.
#include "editor/task.h"
#include "profiles/profile.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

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
