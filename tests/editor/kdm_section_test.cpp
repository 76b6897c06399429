/*
 * Tests how an s_kdm_srv_struct KDM recipient is written to and read from XML, what a bare element
 * gives, how numbers and projector triples are read, the HTML summary it makes, and init and
 * copying. Each test builds XML, from sample() or by hand, and parses it through readSettings.
 * readSettings wraps the text in a KDM_SETTINGS root and hands readXml that root's first child
 * node. Comparing the record read back, or its toXml text, with what was written shows what
 * survives the round trip.
 */
#include "editor/kdm_records.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// Reads the children of <KDM_SETTINGS>...</KDM_SETTINGS> into a fresh record.
s_kdm_srv_struct readSettings(const QString &children)
{
    // Parsed with namespace processing; a failed parse is recorded as a test failure but still
    // returns whatever record readXml gives.
    QDomDocument document;
    EXPECT_TRUE(document.setContent("<KDM_SETTINGS>" + children + "</KDM_SETTINGS>", true));
    s_kdm_srv_struct record;
    // readXml gets the root's first child, not the root, so empty children pass a null node, and
    // EmptyElementGivesTheDefaults relies on that giving the default values.
    s_kdm_srv_struct::readXml(document.documentElement().firstChild(), record);
    return record;
}

// Every text field is set, several with <, >, &, quotes or an apostrophe, so that escaping on
// write and unescaping on read are both exercised.
s_kdm_srv_struct sample()
{
    s_kdm_srv_struct r;
    r.kdmName = "kdm.xml";
    r.serverName = "Screen <1> & \"2\"";
    r.certName = "cert_smpte_a.pem";
    r.certLocation = "Screen1/cert_smpte_a.pem";
    r.cplName = "cpl's name";
    r.cplContentTitle = "Title";
    r.dkdmName = "dkdm";
    r.props.label = "R&D";
    r.props.annotation = "Note > all";
    r.props.timeZone = "-03:30";
    r.props.kdmDir = "/kdm & co";
    r.props.cplDir = "/cpl";
    r.props.dkdmDir = "/dkdm";
    // The 123 milliseconds are there to show that the written date keeps whole seconds only.
    r.props.startValidity = QDateTime(QDate(2026, 1, 31), QTime(8, 5, 9, 123), Qt::UTC);
    r.props.endValidity = QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59), Qt::UTC);
    r.props.pictureWatermark = false;
    r.props.audioWatermark = 7;
    r.props.standard = 1;
    r.props.smpteCertSelection = 1;
    r.projectors = {{"Proj A", "projo_a.pem", "A/projo_a.pem"}, {"Proj <B>", "projo_b.pem", "B/projo_b.pem"}};
    return r;
}

TEST(KdmSection, WrittenSettingsReadBackEqual)
{
    const s_kdm_srv_struct written = sample();
    const QString xml = written.toXml();
    // The written text opens with standard, time zone, label and start validity, in that order;
    // dates take the form dd/MM/yyyy HH:mm:ss and & is written as &amp;.
    EXPECT_TRUE(xml.startsWith(
        "<KDM_STANDARD>1</KDM_STANDARD>\n<KDM_TIMEZONE>-03:30</KDM_TIMEZONE>\n"
        "<KDM_LABEL>R&amp;D</KDM_LABEL>\n<KDM_START_VALIDITY>31/01/2026 08:05:09</KDM_START_VALIDITY>\n"));
    EXPECT_TRUE(xml.endsWith("<KDM_PROJ_CRT_LOCATION>B/projo_b.pem</KDM_PROJ_CRT_LOCATION>\n"));
    // Eighteen lines for the single elements plus three per projector: 18 + 2 * 3 = 24 for the two
    // projectors of sample().
    EXPECT_EQ(xml.count('\n'), 18 + 2 * 3);

    const s_kdm_srv_struct read = readSettings(xml);
    EXPECT_EQ(read.serverName, written.serverName);
    EXPECT_EQ(read.certName, written.certName);
    EXPECT_EQ(read.certLocation, written.certLocation);
    EXPECT_EQ(read.cplName, written.cplName);
    EXPECT_EQ(read.cplContentTitle, written.cplContentTitle);
    EXPECT_EQ(read.dkdmName, written.dkdmName);
    EXPECT_TRUE(read.kdmName.isEmpty()); // not part of the element
    const s_kdm_prop_struct &p = read.props;
    EXPECT_EQ(p.label, "R&D");
    EXPECT_EQ(p.annotation, written.props.annotation);
    EXPECT_EQ(p.timeZone, written.props.timeZone);
    EXPECT_EQ(p.kdmDir, written.props.kdmDir);
    EXPECT_EQ(p.cplDir, written.props.cplDir);
    EXPECT_EQ(p.dkdmDir, written.props.dkdmDir);
    EXPECT_EQ(p.startValidity, QDateTime(QDate(2026, 1, 31), QTime(8, 5, 9), Qt::UTC)); // milliseconds dropped
    EXPECT_EQ(p.endValidity, written.props.endValidity);
    EXPECT_EQ(p.pictureWatermark, false);
    EXPECT_EQ(p.audioWatermark, 7);
    EXPECT_EQ(p.standard, 1);
    EXPECT_EQ(p.smpteCertSelection, 1);
    ASSERT_EQ(read.projectors.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(read.projectors[i].projectorName, written.projectors[i].projectorName);
        EXPECT_EQ(read.projectors[i].certName, written.projectors[i].certName);
        EXPECT_EQ(read.projectors[i].certLocation, written.projectors[i].certLocation);
    }
    // Writing the record read back gives the same text, since the first write already dropped the
    // milliseconds.
    EXPECT_EQ(read.toXml(), xml);
}

TEST(KdmSection, EmptyElementGivesTheDefaults)
{
    // A second of slack, so that a default start validity taken from the clock at read time is
    // never earlier than this bound.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const s_kdm_srv_struct r = readSettings(QString());
    EXPECT_TRUE(r.props.timeZone.isEmpty() && r.props.label.isEmpty() && r.props.kdmDir.isEmpty()
                && r.props.annotation.isEmpty());
    EXPECT_GE(r.props.startValidity, before);
    // The end date is the start date plus one month; from a 31 January start, QDate::addMonths
    // gives 28 February.
    EXPECT_EQ(r.props.endValidity.date(), r.props.startValidity.date().addMonths(1));
    EXPECT_TRUE(r.props.pictureWatermark);
    EXPECT_EQ(r.props.audioWatermark, 16);
    EXPECT_EQ(r.props.standard, 0);
    EXPECT_EQ(r.props.smpteCertSelection, 0);
    EXPECT_TRUE(r.projectors.isEmpty());
}

// Numbers are carried as written, so a recipient passes through a task
// unchanged; no number (or one beyond 32 bits) reads as 0.
TEST(KdmSection, NumbersAreReadAsTheyAre)
{
    // One element per case with its text and the int expected from the matching field; a boolean
    // field is compared as 0 or 1.
    struct Case {
        const char *element;
        const char *value;
        int expected;
    } cases[] = {
        {"KDM_STANDARD", "5", 5},
        {"KDM_STANDARD", "-1", -1},
        {"KDM_STANDARD", "x", 0},
        {"KDM_AUDIO_WATERMARK", "99", 99},
        {"KDM_AUDIO_WATERMARK", "-3", -3},
        {"KDM_AUDIO_WATERMARK", " 9 ", 9},
        {"KDM_AUDIO_WATERMARK", "99999999999", 0},
        {"KDM_AUDIO_WATERMARK", "99999999999999999999999", 0},
        {"KDM_SMPTE_CERT_SELECTION", "2", 2},
        {"KDM_SMPTE_CERT_SELECTION", "9x", 0},
        {"KDM_PICTURE_WATERMARK", "2", 0},
        {"KDM_PICTURE_WATERMARK", "true", 0},
        {"KDM_PICTURE_WATERMARK", "", 0},
        {"KDM_PICTURE_WATERMARK", "1", 1},
    };
    // For example, {"KDM_AUDIO_WATERMARK", " 9 ", 9} reads "<KDM_AUDIO_WATERMARK> 9
    // </KDM_AUDIO_WATERMARK>", and the spaces do not stop it from reading as 9.
    for (const Case &c : cases) {
        const s_kdm_srv_struct r = readSettings(QStringLiteral("<%1>%2</%1>").arg(c.element, c.value));
        const QString name = c.element;
        // Maps the element name to its field; any name not matched falls through to
        // pictureWatermark.
        const int actual = name == "KDM_STANDARD"               ? r.props.standard
                           : name == "KDM_AUDIO_WATERMARK"      ? r.props.audioWatermark
                           : name == "KDM_SMPTE_CERT_SELECTION" ? r.props.smpteCertSelection
                                                                : int(r.props.pictureWatermark);
        EXPECT_EQ(actual, c.expected) << c.element << "=" << c.value;
    }
}

TEST(KdmSection, ProjectorTriplesAndInvalidDates)
{
    // The second triple has no KDM_PROJ_NAME, and the start date is in ISO form rather than
    // dd/MM/yyyy HH:mm:ss.
    const s_kdm_srv_struct r = readSettings(
        "<KDM_PROJ_NAME>A</KDM_PROJ_NAME><KDM_PROJ_CRT_NAME>a.pem</KDM_PROJ_CRT_NAME>"
        "<KDM_PROJ_CRT_LOCATION>A/a.pem</KDM_PROJ_CRT_LOCATION>"
        "<KDM_PROJ_CRT_NAME>b.pem</KDM_PROJ_CRT_NAME><KDM_PROJ_CRT_LOCATION>B/b.pem</KDM_PROJ_CRT_LOCATION>"
        "<KDM_END_VALIDITY/><KDM_START_VALIDITY>2026-01-01</KDM_START_VALIDITY>");
    ASSERT_EQ(r.projectors.size(), 2);
    EXPECT_EQ(r.projectors[1].projectorName, "A"); // carried over from the triple before
    EXPECT_EQ(r.projectors[1].certName, "b.pem");
    EXPECT_FALSE(r.props.endValidity.isValid());
    EXPECT_FALSE(r.props.startValidity.isValid());
    // An invalid date is written as an empty element, not left out.
    EXPECT_TRUE(r.toXml().contains("<KDM_END_VALIDITY></KDM_END_VALIDITY>\n"));
}

TEST(KdmSection, Description)
{
    s_kdm_srv_struct r = sample();
    r.props.annotation.clear();
    r.props.audioWatermark = 0;
    r.props.standard = 0;
    // description(false) lists only the KDM properties; standard 0 reads Interop and audio
    // watermark 0 reads Disabled.
    EXPECT_EQ(r.description(false),
              "<u><br><b>KDM information:</b><br></u><b>KDM Standard:</b> Interop<br><b>Timezone:</b> -03:30<br>"
              "<b>Start of validity:</b> 31/01/2026 08:05:09<br><b>End of validity:</b> 28/02/2026 23:59:59<br>"
              "<b>Picture watermark:</b> No<br><b>Audio watermark:</b> Disabled<br>");

    r = sample();
    r.props.timeZone = "A & B";
    // description(true) also adds the server and one "Projector name" line per projector, two
    // here.
    const QString full = r.description(true);
    // The summary goes into the task's DESCRIPTION, whose writer escapes it:
    // annotation and time zone stay as typed here.
    EXPECT_TRUE(full.contains("<b>Annotation:</b> Note > all<br>"));
    EXPECT_TRUE(full.contains("<b>Timezone:</b> A & B<br>"));
    EXPECT_TRUE(full.contains("<b>KDM Standard:</b> Smpte<br>"));
    // A nonzero audio watermark is shown as the number of channels, 7 here.
    EXPECT_TRUE(full.contains("<b>Audio watermark: Enabled upto channel</b> 7<br>"));
    EXPECT_TRUE(full.contains("<b>Server name:</b> "));
    EXPECT_EQ(full.count("<b>Projector name:</b> "), 2);
}

TEST(KdmSection, InitAndCopies)
{
    s_kdm_srv_struct r = sample();
    r.serverCerts.append(s_server_cert_prop_struct());
    // init empties the names, the properties and serverCerts and sets the audio watermark back to
    // 16, but does not touch projectors.
    r.init();
    EXPECT_TRUE(r.serverName.isEmpty() && r.kdmName.isEmpty() && r.props.label.isEmpty() && r.props.dkdmDir.isEmpty());
    EXPECT_TRUE(r.serverCerts.isEmpty());
    EXPECT_EQ(r.projectors.size(), 2); // left alone
    EXPECT_EQ(r.props.audioWatermark, 16);

    // Changing the copy's projectors and label leaves r unchanged, so a copy shares neither with
    // the original.
    s_kdm_srv_struct copy = r;
    copy.projectors.append(s_projector_setting());
    copy.props.label = "changed";
    EXPECT_EQ(r.projectors.size(), 2);
    EXPECT_TRUE(r.props.label.isEmpty());
}

} // namespace
