// The index and content files: exact layouts, round trips, what the readers
// accept and refuse, and the upkeep of the lists and content files.
#include "cert_maker.h"
#include "certificates/dbcontent.h"
#include "call_kill.h"

#include "app/base/dialogs.h"
#include "app/base/fd_io.h"
#include "app/base/file_replace.h"
#include "app/base/xml_guard.h"
#include "certificates/db_content_reader.h"
#include "certificates/db_file_format.h"
#include "certificates/db_file_write.h"
#include "certificates/db_set_aside.h"
#include "db_entry_compare.h"
#include "db_test_helpers.h"
#include "file_size_limit.h"
#include "qt_print.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The XML declaration that every written file begins with. The layout tests compare exact text, so
// its quotes and its closing newline must match what the writer produces.
const QString kDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
// The comment line that comes after the closing root tag. Every exact layout below expects it as
// the file's last line.
const QString kComment = QStringLiteral("<!-- Generated with Vantor version 1.2.5 (xml task version 3.0) -->\n");

// Builds one certificate record of entry `entry`. Its relative path is the entry and the name
// joined by a slash, its algorithm is sha256, its common name is "SM." plus the entry, and its
// serial is "5". For example, cert("P", "projo_PR.pem", 1) gives the path "P/projo_PR.pem", the
// common name "SM.P" and the projector flag 1.
s_server_cert_prop_struct cert(const QString &entry, const QString &name, int projector = 0)
{
    s_server_cert_prop_struct c;
    c.name = name;
    c.relativePath = entry + "/" + name;
    c.algorithm = "sha256";
    c.commonName = "SM." + entry;
    c.serialNumber = "5";
    c.isProjector = projector;
    return c;
}

// An entry named `name` with one certificate per name in `certs`, each built under that same entry
// name. An empty list gives an entry with no certificates, which some cases below rely on.
s_kdm_srv_struct server(const QString &name, const QStringList &certs)
{
    s_kdm_srv_struct e;
    e.serverName = name;
    for (const QString &c : certs)
        e.serverCerts.append(cert(name, c));
    return e;
}

// Each test gets its own temporary folder with an empty DB folder inside it, so no test sees the
// files of another.
class DbFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the answers a previous test queued with Dialogs::queueButton, so that a question
        // asked here is not answered by another test's button.
        Dialogs::clearRequests();
        m_db = m_temp.path() + "/DB";
        QDir().mkpath(m_db);
    }
    // A server folder with its content file written by the database.
    void addFolder(CDbContent &db, const s_kdm_srv_struct &e)
    {
        // The folder must exist first, because the content file is written inside it.
        QDir().mkpath(m_db + "/" + e.serverName);
        ASSERT_TRUE(db.write_content_file(e)) << db.last_error.toStdString();
    }
    // A certificate of the server `name` (common name "SM." and the name):
    // what a listed file of its folder holds, as a refresh reads it again.
    static QByteArray certificateOf(const QString &name)
    {
        // The UTF-8 bytes are kept in `cn` so that constData stays valid while the certificate is
        // made. The file's text is then read back as the bytes a listed file holds.
        const QByteArray cn = ("SM." + name).toUtf8();
        return readText(certmaker::make("of_" + name + ".pem", {cn.constData()})).toUtf8();
    }
    TempDir m_temp;
    QString m_db;
};

TEST_F(DbFiles, CertificateLayoutsAreExactAndRoundTrip)
{
    // The first argument false gives the certificate kind (index serCrt_db_content.xml); the KDM
    // test passes true. Reading an index that does not exist yet leaves an empty one on disk.
    CDbContent db(false, m_db, false);
    ASSERT_TRUE(db.read_index());
    // An empty index is the declaration, the root element's two tags on their own lines, and the
    // trailing comment.
    EXPECT_EQ(readText(m_db + "/serCrt_db_content.xml"), kDecl + "<SRV_CRT_DB_LIST>\n</SRV_CRT_DB_LIST>\n" + kComment);

    // The name holds all five characters that XML must escape, so both the writing and the reading
    // of entities are checked.
    s_kdm_srv_struct e = server("A&B <\"'>", {"c.pem"});
    e.serverCerts[0].subjectName = QString("x") + QChar(1) + "y"; // XML 1.0 cannot carry U+0001
    ASSERT_TRUE(db.write_index({e}));
    const QString text = readText(db.index_path);
    // Elements are written one per line with no indentation, and each character of the name is
    // escaped in the form shown.
    EXPECT_TRUE(text.startsWith(kDecl
                                + "<SRV_CRT_DB_LIST>\n<SERVER>\n<NAME>A&amp;B &lt;&quot;&apos;&gt;</NAME>\n"
                                  "<CERT>\n<NAME>c.pem</NAME>\n"));
    // The control character is dropped on writing, so the subject name does not come back as it
    // went in: "xy" is written and "xy" is read.
    EXPECT_TRUE(text.contains("<SUBJECT_NAME>xy</SUBJECT_NAME>\n"));
    EXPECT_TRUE(
        text.endsWith("<PROJECTOR_CERT>0</PROJECTOR_CERT>\n</CERT>\n</SERVER>\n</SRV_CRT_DB_LIST>\n" + kComment));
    // Reading again replaces index_entries. The name comes back unescaped, and the relative path
    // keeps the entry name with its special characters.
    ASSERT_TRUE(db.read_index());
    ASSERT_EQ(db.index_entries.size(), 1);
    EXPECT_EQ(db.index_entries.at(0).serverName, e.serverName);
    EXPECT_EQ(db.index_entries.at(0).serverCerts.at(0).relativePath, "A&B <\"'>/c.pem");
    EXPECT_EQ(db.index_entries.at(0).serverCerts.at(0).subjectName, "xy");
}

TEST_F(DbFiles, KdmLayoutsAreExactAndRoundTrip)
{
    // true selects the KDM kind, whose index root is KDM_DB_LIST.
    CDbContent db(true, m_db, false);
    s_kdm_srv_struct k;
    // init runs before the fields are set; every field not set here is written as the empty
    // elements and zeros the expected text shows.
    k.init();
    k.kdmName = "k.xml";
    k.props.kdmDir = "T-1/k.xml";
    // A UTC start is written with the day before the month and with seconds, and it is read back
    // equal.
    k.props.startValidity = QDateTime(QDate(2012, 3, 5), QTime(14, 7, 0), Qt::UTC);
    // An invalid end of validity is written as an empty element and read back invalid.
    k.props.endValidity = QDateTime();
    k.props.timeZone = "+01:00";
    k.props.pictureWatermark = false;
    k.props.audioWatermark = 3;
    // The KDM layout has room for one certificate only: just the projector certificate's name and
    // path appear in the text, and one certificate is read back.
    k.serverCerts = {cert("P", "projo_PR.pem", 1), cert("S", "cert.pem", 0)};
    ASSERT_TRUE(db.write_index({k}));
    EXPECT_EQ(
        readText(db.index_path),
        kDecl
            + "<KDM_DB_LIST>\n<KDM>\n<NAME>k.xml</NAME>\n<KDM_RELATIVE_LOCATION>T-1/k.xml</KDM_RELATIVE_LOCATION>\n"
              "<SERVER_NAME></SERVER_NAME>\n<CERT_NAME></CERT_NAME>\n<CERT_RELATIVE_LOCATION></"
              "CERT_RELATIVE_LOCATION>\n"
              "<CPL_NAME></CPL_NAME>\n<CPL_CONTENT_TITLE></CPL_CONTENT_TITLE>\n"
              "<CPL_RELATIVE_LOCATION></CPL_RELATIVE_LOCATION>\n<ANNOTATION_TEXT></ANNOTATION_TEXT>\n"
              "<START_OF_VALIDITY>05/03/2012 14:07:00</START_OF_VALIDITY>\n<END_OF_VALIDITY></END_OF_VALIDITY>\n"
              "<TIME_ZONE>+01:00</TIME_ZONE>\n<PICTURE_WATERMARK>0</PICTURE_WATERMARK>\n"
              "<AUDIO_WATERMARK>3</AUDIO_WATERMARK>\n<STANDARD>0</STANDARD>\n"
              "<SMPTE_CERT_SELECTION>0</SMPTE_CERT_SELECTION>\n<KDM_UUID></KDM_UUID>\n"
              "<PROJ_NAME>projo_PR.pem</PROJ_NAME>\n<PROJ_RELATIVE_PATH>P/projo_PR.pem</PROJ_RELATIVE_PATH>\n"
              "</KDM>\n</KDM_DB_LIST>\n"
            + kComment);
    ASSERT_TRUE(db.read_index());
    const s_kdm_srv_struct back = db.index_entries.value(0);
    EXPECT_EQ(back.props.startValidity, k.props.startValidity);
    EXPECT_FALSE(back.props.endValidity.isValid());
    EXPECT_EQ(back.props.audioWatermark, 3);
    ASSERT_EQ(back.serverCerts.size(), 1);
    EXPECT_EQ(back.serverCerts.at(0).isProjector, 1);

    // With a label the line stands before the annotation; the content file
    // reader starts from the KDM defaults.
    k.props.label = "L";
    // The folder is the first part of kdmDir; the content file is written inside it as
    // kdm_content.dbc.
    QDir().mkpath(m_db + "/T-1");
    ASSERT_TRUE(db.write_content_file(k));
    const QString content = readText(m_db + "/T-1/kdm_content.dbc");
    EXPECT_TRUE(content.startsWith(kDecl + "<KDM_LIST>\n<KDM>\n"));
    // The label element stands between the CPL location and the annotation.
    EXPECT_TRUE(content.contains("</CPL_RELATIVE_LOCATION>\n<FILE_NAME_LABEL>L</FILE_NAME_LABEL>\n<ANNOTATION_TEXT>"));
    QList<s_kdm_srv_struct> scanned;
    // The scan finds the content file in the KDM folder and reads the label back.
    ASSERT_TRUE(db.scan_content_files(scanned));
    ASSERT_EQ(scanned.size(), 1);
    EXPECT_EQ(scanned.at(0).props.label, "L");
}

TEST_F(DbFiles, ReadersAcceptAndRefuse)
{
    // `refusal` is the reader's reason, which appears in parentheses in last_error; accepted cases
    // leave it empty.
    struct Case {
        const char *name;
        QByteArray bytes;
        bool ok;
        QStringList entries;
        const char *refusal = ""; // why a refused file is refused
    };
    // An accepted case shows what the reader tolerates. A comment between servers is skipped.
    // Another kind's root is still read, giving "k:". An unknown root gives no entries but still
    // succeeds. Prefixed elements are matched by their local name, and a name of blanks becomes
    // empty. The refused cases hit the nesting limit (256) and the limit on prefixed namespace
    // declarations (16).
    const Case cases[] = {
        {"zero bytes", "", false, {}, "not well-formed XML at line 1, column 1: unexpected end of file"},
        {"comment between servers",
         "<SRV_CRT_DB_LIST><SERVER><NAME>a</NAME></SERVER><!-- x --><SERVER><NAME>b</NAME>"
         "</SERVER></SRV_CRT_DB_LIST>",
         true,
         {"a:", "b:"}},
        {"other root name", "<KDM_DB_LIST><KDM><NAME>k</NAME></KDM></KDM_DB_LIST>", true, {"k:"}},
        {"unknown root", "<OTHER><SERVER><NAME>a</NAME></SERVER></OTHER>", true, {}},
        {"prefixed, whitespace value",
         "<x:SRV_CRT_DB_LIST xmlns:x=\"u\"><x:SERVER><x:NAME>  </x:NAME><CERT>"
         "<NAME>c</NAME></CERT></x:SERVER></x:SRV_CRT_DB_LIST>",
         true,
         {":c,"}},
        {"escaping paths",
         "<SRV_CRT_DB_LIST><SERVER><NAME>a</NAME><CERT><NAME>c</NAME><RELATIVE_PATH>../../etc/x"
         "</RELATIVE_PATH></CERT></SERVER></SRV_CRT_DB_LIST>",
         true,
         {"a:c,"}},
        {"too deep", QByteArray(300, '<').replace("<", "<a>"), false, {}, "elements nested more than 256 deep"},
        {"namespaces",
         "<SRV_CRT_DB_LIST" + QByteArray(" xmlns:p=\"u\"").repeated(17) + "/>",
         false,
         {},
         "more than 16 prefixed namespace declarations in scope"},
    };
    // Each case writes the index afresh and reads it with a new database, so nothing read in one
    // case carries over to the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(m_db + "/serCrt_db_content.xml");
        // Truncate so that a shorter case does not keep the tail of a longer one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        CDbContent db(false, m_db, false);
        EXPECT_EQ(db.read_index(), c.ok);
        EXPECT_EQ(names(db.index_entries), c.entries);
        // A refused file gives no entries and an error naming the index path, and the file is left
        // byte for byte as it was, neither repaired nor replaced.
        if (!c.ok) {
            EXPECT_EQ(db.last_error, QStringLiteral("Error: Unable to successfully parse the db file %1 (%2)")
                                         .arg(db.index_path, c.refusal));
            EXPECT_EQ(readText(db.index_path).toUtf8(), c.bytes);
        }
        // No accepted entry keeps a relative path containing "..". This holds the "escaping paths"
        // case to a path that stays inside the database, or none.
        for (const s_kdm_srv_struct &e : db.index_entries)
            for (const s_server_cert_prop_struct &x : e.serverCerts)
                EXPECT_TRUE(x.relativePath.isEmpty() || !x.relativePath.contains(".."));
    }
    // Only regular files are read.
    QFile::remove(m_db + "/serCrt_db_content.xml");
    // A folder where the index should be is not read as one, and it is not replaced by a new
    // index.
    QDir().mkpath(m_db + "/serCrt_db_content.xml");
    CDbContent db(false, m_db, false);
    EXPECT_FALSE(db.read_index());
}

TEST_F(DbFiles, ListsMergeAndAddEntries)
{
    CDbContent db(false, m_db, false);
    db.add_entry(server("S", {"a.pem"}));
    db.add_entry(server("S", {"b.pem", "c.pem"})); // only the first certificate joins
    db.add_entry(server("S", {"a.pem"}));          // already there: nothing
    db.add_entry(server("T", {}));
    db.add_entry(server("S", {})); // no certificate: nothing, no crash
    // names() lists each entry as its name, a colon, and each certificate name followed by a
    // comma. T has no certificates, so it shows as "T:".
    EXPECT_EQ(names(db.entries), QStringList({"S:a.pem,b.pem,", "T:"}));
    // Adding a certificate that is already there is silent for the certificate kind, unlike the
    // KDM kind below.
    EXPECT_TRUE(db.last_error.isEmpty());

    // The index holds S with x.pem and a.pem, plus U. The in-memory list holds S with a.pem and
    // b.pem, plus T.
    db.index_entries = {server("S", {"x.pem", "a.pem"}), server("U", {"u.pem"})};
    db.index_entries[0].serverCerts[1].algorithm = "old";
    // The merge keeps the index's order and appends b.pem, the one certificate S lacks there. It
    // appends T, the entry missing from the index, at the end. The shared a.pem takes the list's
    // fields, so "old" becomes "sha256".
    db.merge_lists();
    EXPECT_EQ(names(db.index_entries), QStringList({"S:x.pem,a.pem,b.pem,", "U:u.pem,", "T:"}));
    EXPECT_EQ(db.index_entries.at(0).serverCerts.at(1).algorithm, "sha256");

    // For KDMs a second add of the same name leaves one entry and reports it in last_error.
    CDbContent kdms(true, m_db, false);
    s_kdm_srv_struct k;
    k.kdmName = "k.xml";
    kdms.add_entry(k);
    kdms.add_entry(k);
    EXPECT_EQ(kdms.entries.size(), 1);
    EXPECT_EQ(kdms.last_error, "kdm k.xml seems to already exist");

    // The parent's first column holds the server name and each child's second column a certificate
    // name. The children are owned by the parent item on the stack and are deleted with it.
    QTreeWidgetItem parent(QStringList{"S"});
    QTreeWidgetItem *child = new QTreeWidgetItem(&parent, QStringList{"", "b.pem"});
    QTreeWidgetItem *stranger = new QTreeWidgetItem(&parent, QStringList{"", "none.pem"});
    int s = -1, c = -1;
    // A certificate item that is found gives 2, with s and c set to its indices in the list.
    EXPECT_EQ(find_server_cert(db.entries, child, s, c), 2);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(c, 1);
    // A certificate name the server does not hold gives 1, with c set to -1.
    EXPECT_EQ(find_server_cert(db.entries, stranger, s, c), 1);
    EXPECT_EQ(c, -1);
    // The server item itself gives 0.
    EXPECT_EQ(find_server_cert(db.entries, &parent, s, c), 0);
}

TEST_F(DbFiles, RebuildFromFoldersRestoresTheIndexAndTheContentFiles)
{
    CDbContent db(false, m_db, false);
    // "A" and "a" are different folders on this file system, which shows the order in which
    // folders are read.
    for (const s_kdm_srv_struct &e : {server("A", {"a.pem"}), server("B", {"b.pem"}), server("a", {"c.pem"})}) {
        addFolder(db, e);
        m_temp.write("DB/" + e.serverCerts.at(0).relativePath, certificateOf(e.serverName));
    }
    // A hidden folder is not taken as an entry: only three entries result.
    QDir().mkpath(m_db + "/.hidden");
    // A deleted index comes back from the folders, read in reverse order.
    EXPECT_TRUE(db.rebuild(nullptr, true)) << db.last_error.toStdString();
    // In character order the folders are "A", "B", "a"; read in reverse, the list becomes a, B, A.
    EXPECT_EQ(names(db.entries), QStringList({"a:c.pem,", "B:b.pem,", "A:a.pem,"}));
    EXPECT_TRUE(readText(db.index_path).contains("<NAME>B</NAME>"));

    // A folder that lost its content file comes back from its certificate
    // files, with a content file again. A folder that is a link is not read:
    // it keeps its entry and is reported.
    QFile::remove(m_db + "/B/serCrt_content.dbc");
    // B's certificate is written again, so the common name restored into its content file comes
    // from this file.
    m_temp.write("DB/B/b.pem", readText(certmaker::make("rebuilt_b.pem", {"SM.B"})).toUtf8());
    ASSERT_TRUE(QDir().rename(m_db + "/a", m_temp.path() + "/elsewhere"));
    ASSERT_TRUE(QFile::link(m_temp.path() + "/elsewhere", m_db + "/a"));
    // The rebuild fails because of the link, yet it still rewrites B's content file and keeps the
    // entry "a".
    EXPECT_FALSE(db.rebuild(nullptr, kNoQuestion));
    EXPECT_EQ(db.last_error, "Error: Entry folder " + m_db + "/a is a link to " + m_temp.path()
                                 + "/elsewhere and is not read. Its entry stays as listed");
    EXPECT_EQ(names(db.entries), QStringList({"B:b.pem,", "A:a.pem,", "a:c.pem,"}));
    EXPECT_EQ(db.entries.at(0).serverCerts.at(0).commonName, "SM.B");
    EXPECT_TRUE(readText(m_db + "/B/serCrt_content.dbc").contains("<COMMON_NAME>SM.B</COMMON_NAME>"));
    EXPECT_TRUE(readText(db.index_path).contains("<NAME>a</NAME>"));
    // A content file that cannot be opened through the link is told with
    // the system's reason.
    ASSERT_TRUE(QFile::remove(m_db + "/a"));
    // A link to an empty folder has no content file to open. The error carries the system's text
    // for a missing file, and the entries stay unchanged.
    ASSERT_TRUE(QDir().mkpath(m_temp.path() + "/empty"));
    ASSERT_TRUE(QFile::link(m_temp.path() + "/empty", m_db + "/a"));
    EXPECT_FALSE(db.rebuild(nullptr, kNoQuestion));
    EXPECT_EQ(db.last_error, "Error: Failed to open file " + m_db + "/a/serCrt_content.dbc. No such file or directory");
    EXPECT_EQ(names(db.entries), QStringList({"B:b.pem,", "A:a.pem,", "a:c.pem,"}));
    QFile::remove(m_db + "/a");
    // Once the folder is back in place, a clean rebuild gives the reverse order again.
    ASSERT_TRUE(QDir().rename(m_temp.path() + "/elsewhere", m_db + "/a"));
    EXPECT_TRUE(db.rebuild(nullptr, true)) << db.last_error.toStdString();
    EXPECT_EQ(names(db.entries), QStringList({"a:c.pem,", "B:b.pem,", "A:a.pem,"}));

    // Cancel changes nothing; a malformed content file stops the rebuild.
    Dialogs::queueButton(QMessageBox::Cancel);
    // With false the rebuild asks first. The queued Cancel answers, so it returns false with no
    // error.
    EXPECT_FALSE(db.rebuild(nullptr, false));
    EXPECT_TRUE(db.last_error.isEmpty());
    // The index text is kept to check that a failed rebuild leaves it untouched.
    const QString index = readText(db.index_path);
    QFile bad(m_db + "/A/serCrt_content.dbc");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The open, unfinished element makes this file not well-formed.
    bad.write("<SERVER_LIST><NAME>");
    bad.close();
    EXPECT_FALSE(db.rebuild(nullptr, true));
    // Only the start of the message is pinned; the column depends on where the reader stops.
    EXPECT_TRUE(db.last_error.startsWith("Error: Unable to successfully parse the db file " + bad.fileName()
                                         + " (not well-formed XML at line 1, column "))
        << db.last_error.toStdString();
    EXPECT_EQ(readText(db.index_path), index);
    // The entries held in memory also stay as they were before the failed rebuild.
    EXPECT_EQ(db.entries.size(), 3);
}

// Content files laid out as the database writes them are read without a
// document, all others through one: both must give what the document gives.
TEST_F(DbFiles, ContentBytesReadAsTheirDocument)
{
    // An entry of awkward text: escaped characters, non-ASCII text, tab and newline, blanks-only
    // and non-ASCII values, and a projector flag.
    s_kdm_srv_struct odd = server("A&B <\"'>", {"c.pem", "d.pem"});
    odd.serverCerts[0].subjectName = QString::fromUtf8("CN=\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80,O=\tx\ny");
    odd.serverCerts[0].keyUsage = "  ";
    odd.serverCerts[1].issuerName = QString::fromUtf8("\xc2\xa0");
    odd.serverCerts[1].isProjector = 1;
    // U+FEFF at the start of a text is a character of it, not a byte order mark.
    odd.serverCerts[1].commonName = QChar(0xfeff) + QStringLiteral("SM.E") + QChar(0xfeff);
    s_kdm_srv_struct kdm;
    kdm.init();
    kdm.kdmName = "k.xml";
    kdm.props.kdmDir = "T-1/k.xml";
    kdm.props.label = "L";
    kdm.props.startValidity = QDateTime(QDate(2012, 3, 5), QTime(14, 7, 0), Qt::UTC);
    kdm.serverCerts = {cert("P", "projo_PR.pem", 1)};
    // The exact bytes the database writes for a content file of each kind.
    const QByteArray written = dbfile::write({odd}, DbKind::Certificates, DbFile::Content);
    const QByteArray kdmWritten = dbfile::write({kdm}, DbKind::Kdms, DbFile::Content);
    // Each fragment in `inside` is wrapped between `head` and `tail` into a whole content
    // document, and the tail ends with a comment.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVER_LIST>\n";
    const QByteArray tail = "</SERVER_LIST>\n<!-- c -->\n";
    // The fragments probe CDATA, comments inside values, child elements, character references,
    // bytes that are not valid UTF-8, attributes, prefixes with and without a declaration, nested
    // and misplaced elements, and a closing tag that does not match.
    const QByteArray inside[] = {
        "<NAME>plain</NAME>\n",
        "<NAME><![CDATA[x]]></NAME>\n",
        "<NAME> <![CDATA[ ]]></NAME>\n",
        "<NAME><!--c-->x</NAME>\n",
        "<NAME>x<!--c-->y</NAME>\n",
        "<NAME><b/>x</NAME>\n",
        "<NAME>\n<b>x</b>\n</NAME>\n",
        "<NAME>\n</NAME>\n",
        "<NAME>&#65;&#13;</NAME>\n",
        "<NAME>\xc2\x85</NAME>\n",
        "<NAME>\xef\xbb\xbfle.pem</NAME>\n",
        "<NAME>a&amp;\xef\xbb\xbf\xef\xbb\xbf"
        "b.pem</NAME>\n",
        "<NAME>a\r\nb</NAME>\n",
        "<NAME>a>b</NAME>\n",
        "<NAME>\xff</NAME>\n",
        "<NAME>\x7f</NAME>\n",
        "<NAME a=\"1\">x</NAME>\n",
        "<x:NAME xmlns:x=\"u\">x</x:NAME>\n",
        "<x:NAME>x</x:NAME>\n",
        "<CERT>x</CERT>\n<KDM></KDM>\n<OTHER>\n<NAME>y</NAME>\n</OTHER>\n",
        "<CERT>\n<NAME>c</NAME>\n<CERT>\n<NAME>d</NAME>\n</CERT>\n</CERT>\n",
        "<KDM>\n<NAME>k</NAME>\n<PROJ_RELATIVE_PATH>P/p.pem</PROJ_RELATIVE_PATH>\n<CERT>x</CERT>\n</KDM>\n",
        "<NAME>x</NAM>\n",
    };
    // The written files and variants of them: CRLF line ends, a second comment, a cut-off tail, a
    // leading byte order mark, a comment with "--" in it, another root, trailing text, and an
    // internal entity. Some of these parse and some do not.
    QList<QByteArray> documents = {written,
                                   kdmWritten,
                                   QByteArray(written).replace("\n", "\r\n"),
                                   written + "<!-- second -->\n",
                                   written.left(written.size() - 4),
                                   "\xef\xbb\xbf" + written,
                                   QByteArray(written).replace("<!-- Generated", "<!-- a--b"),
                                   QByteArray(written).replace("SERVER_LIST", "OTHER"),
                                   written + "x",
                                   "<!DOCTYPE SERVER_LIST [<!ENTITY e \"xy\">]>\n<SERVER_LIST>\n<NAME>&e;</NAME>\n"
                                   "</SERVER_LIST>\n"};
    QList<s_kdm_srv_struct> back;
    // Reading the written bytes back keeps U+FEFF at both ends of the common name.
    ASSERT_TRUE(dbfile::readContentBytes(written, DbKind::Certificates, ContentRead::Update, back));
    EXPECT_EQ(back.value(0).serverCerts.value(1).commonName, odd.serverCerts.at(1).commonName);
    for (const QByteArray &element : inside)
        documents << head + element + tail;
    for (const QByteArray &bytes : qAsConst(documents)) {
        SCOPED_TRACE(bytes.toStdString());
        QDomDocument document;
        // The document parser is the judge. The byte reader must accept exactly the documents it
        // accepts and give what readContent gives from that document, for both kinds and in both
        // read modes.
        const bool parsed = parseXmlBytes(bytes, document);
        for (const DbKind kind : {DbKind::Certificates, DbKind::Kdms}) {
            for (const ContentRead mode : {ContentRead::Update, ContentRead::Scan}) {
                QList<s_kdm_srv_struct> read;
                // Acceptance is asserted, so a case with a mismatch stops there; sameEntries
                // writes the first difference into `difference`.
                ASSERT_EQ(dbfile::readContentBytes(bytes, kind, mode, read), parsed);
                QString difference;
                if (parsed) {
                    EXPECT_TRUE(sameEntries(read, dbfile::readContent(document, kind, mode), difference))
                        << difference.toStdString();
                }
            }
        }
    }
}

TEST_F(DbFiles, ContentFileUpdatesMergeAndNeverReportANoOpAsSuccess)
{
    CDbContent db(false, m_db, false);
    // The content file starts out holding S with a.pem.
    addFolder(db, server("S", {"a.pem"}));
    s_kdm_srv_struct changed = server("S", {"a.pem", "b.pem"});
    changed.serverCerts[0].algorithm = "sha1";
    changed.serverCerts[0].isProjector = 1;
    // Writing an existing entry merges into the file: b.pem is added and a.pem's algorithm
    // changes.
    ASSERT_TRUE(db.write_content_file(changed));
    QList<s_kdm_srv_struct> scanned;
    ASSERT_TRUE(db.scan_content_files(scanned));
    EXPECT_EQ(names(scanned), QStringList({"S:a.pem,b.pem,"}));
    EXPECT_EQ(scanned.at(0).serverCerts.at(0).algorithm, "sha1");
    EXPECT_EQ(scanned.at(0).serverCerts.at(0).isProjector, 0); // the file's flag stays

    // A file that still names the entry's old name belongs to its folder.
    QFile file(m_db + "/S/serCrt_content.dbc");
    // The entry's name inside the file is changed to another one, as if the folder had been
    // renamed without its content file being updated.
    const QString stale = readText(file.fileName()).replace("<NAME>S</NAME>", "<NAME>Old</NAME>");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(stale.toUtf8());
    file.close();
    // Such a file is still taken as the folder's: the rewrite puts the name S back and adds c.pem.
    ASSERT_TRUE(db.write_content_file(server("S", {"c.pem"})));
    EXPECT_TRUE(readText(file.fileName()).contains("<NAME>S</NAME>"));
    EXPECT_TRUE(readText(file.fileName()).contains("<NAME>c.pem</NAME>"));

    // A two-entry file without the entry is left alone and the add fails.
    const QString two = readText(file.fileName()).replace("</SERVER_LIST>", "<NAME>X</NAME></SERVER_LIST>");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(two.toUtf8());
    file.close();
    // The update reports failure instead of success, and the file stays byte for byte.
    EXPECT_FALSE(db.update_content_file(file.fileName(), server("Z", {"z.pem"})));
    EXPECT_EQ(readText(file.fileName()), two);
}

TEST_F(DbFiles, RenamesBuildPathsInsteadOfEditingThem)
{
    CDbContent db(false, m_db, false);
    ASSERT_TRUE(db.read_index());
    s_kdm_srv_struct p = server("p", {"projo_PR.pem"});
    addFolder(db, p);
    // Any file will do as the certificate's bytes; the index is copied as one.
    QFile::copy(db.index_path, m_db + "/p/projo_PR.pem");
    db.entries = {p};
    ASSERT_TRUE(db.write_index(db.entries));

    // A typed path is no name: refused whole, nothing moves.
    EXPECT_FALSE(db.rename_server("p", "somewhere/Paris"));
    EXPECT_TRUE(QFileInfo::exists(m_db + "/p/projo_PR.pem"));
    EXPECT_TRUE(db.rename_server("p", "Paris")) << db.last_error.toStdString();
    // The certificate's path is rebuilt from the new folder name and the file name.
    EXPECT_EQ(db.entries.at(0).serverCerts.at(0).relativePath, "Paris/projo_PR.pem");
    EXPECT_TRUE(QFileInfo::exists(m_db + "/Paris/projo_PR.pem"));
    EXPECT_TRUE(readText(m_db + "/Paris/serCrt_content.dbc").contains("<RELATIVE_PATH>Paris/projo_PR.pem<"));
    // ".." and a name with a trailing slash are refused like a typed path.
    EXPECT_FALSE(db.rename_server("Paris", ".."));
    EXPECT_FALSE(db.rename_server("Paris", "Paris/"));

    // Renaming a certificate moves its file, and the content file's path follows it.
    EXPECT_TRUE(db.rename_certificate("Paris", "projo_PR.pem", "new.pem"));
    EXPECT_TRUE(QFileInfo::exists(m_db + "/Paris/new.pem"));
    QList<s_kdm_srv_struct> scanned;
    ASSERT_TRUE(db.scan_content_files(scanned));
    EXPECT_EQ(scanned.at(0).serverCerts.at(0).relativePath, "Paris/new.pem");

    // The index cannot be written: the folder moves back.
    QFile::remove(db.index_path);
    // A folder where the index should be makes the index write fail.
    QDir().mkpath(db.index_path);
    // The rename fails, the folder is moved back, and the entry keeps its old name.
    EXPECT_FALSE(db.rename_server("Paris", "Rome"));
    // Only the blocking folder goes; the index file stays absent until the next write.
    QDir().rmdir(db.index_path);
    EXPECT_TRUE(QFileInfo::exists(m_db + "/Paris/new.pem"));
    EXPECT_EQ(db.entries.at(0).serverName, "Paris");

    // Removal writes the index first and never leaves the database folder.
    EXPECT_FALSE(db.remove_server(".."));
    EXPECT_FALSE(db.remove_server(""));
    // Removing an entry deletes its folder and writes the index again, so the index exists once
    // more.
    EXPECT_TRUE(db.remove_server("Paris"));
    EXPECT_FALSE(QFileInfo::exists(m_db + "/Paris"));
    EXPECT_TRUE(QFileInfo::exists(db.index_path));
}

// A reload reads the index again whenever another program wrote it since
// this database last read or wrote it, in place or by replacing the file.
TEST_F(DbFiles, ReloadMergesAnIndexWrittenElsewhere)
{
    const QString index = m_db + "/serCrt_db_content.xml";
    // Overwrites the same file in place, keeping its inode.
    const auto rewriteInPlace = [&index](const QList<s_kdm_srv_struct> &list) {
        QFile file(index);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(dbfile::write(list, DbKind::Certificates, DbFile::Index));
    };
    // Another database's index write, which replaces the file.
    const auto replace = [this](const QList<s_kdm_srv_struct> &list) {
        CDbContent other(false, m_db, false);
        ASSERT_TRUE(other.write_index(list));
    };
    struct Case {
        const char *name;
        std::function<void(const QList<s_kdm_srv_struct> &)> writeElsewhere;
        QList<s_kdm_srv_struct> written;
        QStringList merged;
    };
    // With the replaced index the size stays the same, so the reload must notice the change by
    // more than the size. The merge keeps the other writer's R first and appends this database's
    // S.
    const Case cases[] = {
        {"in place, larger",
         rewriteInPlace,
         {server("S", {"a.pem"}), server("T", {"t.pem"})},
         {"S:a.pem,", "T:t.pem,"}},
        {"replaced, same size", replace, {server("R", {"a.pem"})}, {"R:a.pem,", "S:a.pem,"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins from a fresh database whose index lists S alone.
        CDbContent db(false, m_db, false);
        ASSERT_TRUE(db.read_index());
        db.entries = {server("S", {"a.pem"})};
        ASSERT_TRUE(db.write_index(db.entries));
        c.writeElsewhere(c.written);
        // The reload merges the index written elsewhere with this database's entries and writes
        // the result: a new reader sees the same merged list.
        ASSERT_TRUE(db.reload()) << db.last_error.toStdString();
        EXPECT_EQ(names(db.index_entries), c.merged);
        CDbContent fresh(false, m_db, false);
        ASSERT_TRUE(fresh.read_index());
        EXPECT_EQ(names(fresh.index_entries), c.merged);
    }
}

TEST_F(DbFiles, AFullDiskKeepsTheOldIndexAndContentFile)
{
    CDbContent db(kCertificateDb, m_db, kShowMessages);
    addFolder(db, server("S", {"a.pem"}));
    m_temp.write("DB/S/a.pem", certificateOf("S"));
    ASSERT_TRUE(db.rebuild(nullptr, kNoQuestion));
    const QString index = readText(db.index_path);
    const QString content = readText(m_db + "/S/serCrt_content.dbc");

    // Sets a file size limit of 64 while `limit` lives; writing a file past it fails with the
    // system's "File too large".
    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.active());
    EXPECT_FALSE(db.rebuild(nullptr, kNoQuestion));
    // The refresh fails on writing the index, and its message names the database folder and the
    // file.
    EXPECT_EQ(db.last_error,
              "Error: Failed to refresh " + m_db + ". Failed to write file " + db.index_path + ". File too large");
    EXPECT_FALSE(db.write_content_file(server("S", {"b.pem"})));
    EXPECT_EQ(db.last_error, "Error: Failed to write file " + m_db + "/S/serCrt_content.dbc. File too large");
    // Both failed writes leave the old index and content file whole, so neither is truncated
    // before its new content is written.
    EXPECT_EQ(readText(db.index_path), index);
    EXPECT_EQ(readText(m_db + "/S/serCrt_content.dbc"), content);
}

// A name the database gives a file it writes or copies in survives a power
// cut: the folder is synced after the rename or link that gives the name.
TEST_F(DbFiles, ANewNameIsSyncedInItsFolder)
{
    // The check needs a traced child process; where tracing is not allowed the test is skipped.
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    QDir().mkpath(m_db + "/S");
    const QString copy = m_db + "/S/copy.pem";
    // The results of the writes are ignored; only the system calls they make are examined.
    const std::pair<const char *, std::function<void()>> writes[] = {
        {"index", [this] { CDbContent(kCertificateDb, m_db, kShowMessages).write_index({server("S", {"a.pem"})}); }},
        {"content file",
         [this] { CDbContent(kCertificateDb, m_db, kShowMessages).write_content_file(server("S", {"a.pem"})); }},
        {"copy", [&copy] { dbfile::placeCopy("certificate", copy); }},
    };
    for (const auto &write : writes) {
        SCOPED_TRACE(write.first);
        // The copy is removed each time, so that placeCopy gives it a new name again.
        QFile::remove(copy);
        // Runs the write and records its file-changing calls in order; the folder's sync must come
        // after the call that gives the name.
        const std::vector<long> calls = callsMade(write.second, fileChangingCalls());
        ASSERT_FALSE(calls.empty());
        EXPECT_TRUE(folderSyncedAfterPlacing(calls));
    }
    EXPECT_EQ(readText(copy), "certificate");
}

// What is being written while a refresh runs (its temporary file still
// open: an index, a content file or a copy of another program's) is left
// alone; once its writer is gone, the next refresh removes it.
TEST_F(DbFiles, ARefreshLeavesTheTemporaryFilesOfWritesUnderWay)
{
    CDbContent db(kCertificateDb, m_db, kShowMessages);
    addFolder(db, server("S", {"a.pem"}));
    m_temp.write("DB/S/a.pem", certificateOf("S"));
    QStringList made;
    std::vector<std::unique_ptr<OpenFd>> writers;
    // Three paths: the index, the content file and an unlisted certificate file.
    for (const QString &path : {db.index_path, m_db + "/S/serCrt_content.dbc", m_db + "/S/b.pem"}) {
        QString name;
        // Opens a temporary file beside each path with mode 0644 and keeps its descriptor open,
        // standing for a writer still at work; `name` receives the temporary file's path.
        writers.push_back(std::make_unique<OpenFd>(createReplacementFile(path, 0644, name)));
        ASSERT_GE(writers.back()->get(), 0);
        made << name;
    }
    // While the descriptors are open, a refresh leaves each temporary file in place.
    EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
    for (const QString &name : qAsConst(made))
        EXPECT_TRUE(QFileInfo::exists(name)) << name.toStdString();
    // Destroying the holders closes the descriptors, so the writers are gone.
    writers.clear();
    EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
    for (const QString &name : qAsConst(made))
        EXPECT_FALSE(QFileInfo::exists(name)) << name.toStdString();
    // No temporary file becomes an entry.
    EXPECT_EQ(names(db.entries), QStringList("S:a.pem,"));
}

// A file the database would write or remove that is a link (here to a file
// outside the database) refuses the whole operation: nothing changes.
TEST_F(DbFiles, NothingIsWrittenThroughALink)
{
    const QString outside = m_temp.write("outside.txt", "keep");
    const QString content = m_db + "/S/serCrt_content.dbc";
    struct Case {
        const char *name;
        QString link;
        std::function<bool(CDbContent &)> run;
        QString told; // before the file refused
    };
    // The prefix of a failed write's message, used alone for a direct content file write.
    const QString write = "Error: Failed to write file ";
    // In each case the file to be written is a link to `outside`: the index for the refresh, and
    // the content file for the others. `told` is the message up to the system's reason.
    const Case cases[] = {
        {"refresh", m_db + "/serCrt_db_content.xml", [](CDbContent &db) { return db.rebuild(nullptr, kNoQuestion); },
         "Error: Failed to refresh " + m_db + ". Failed to write file " + m_db + "/serCrt_db_content.xml"},
        {"rename", content, [](CDbContent &db) { return db.rename_server("S", "T"); },
         "Error: Failed to rename " + m_db + "/S. Failed to write file " + content},
        {"remove certificate", content, [](CDbContent &db) { return db.remove_certificate("S", "a.pem"); },
         "Error: Failed to remove " + m_db + "/S/a.pem. Failed to write file " + content},
        {"add to content file", content, [](CDbContent &db) { return db.write_content_file(server("S", {"c.pem"})); },
         write + content},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty database.
        QDir(m_db).removeRecursively();
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        addFolder(db, server("S", {"a.pem", "b.pem"}));
        // a.pem exists and b.pem is only listed.
        m_temp.write("DB/S/a.pem", "a");
        db.entries = {server("S", {"a.pem", "b.pem"})};
        ASSERT_TRUE(db.write_index(db.entries));
        // The listed file is removed first so the link can take its name.
        QFile::remove(c.link);
        ASSERT_TRUE(QFile::link(outside, c.link));
        const QString index = readText(db.index_path);

        EXPECT_FALSE(c.run(db));
        // The reason is the system's text for a link met where none is followed.
        EXPECT_EQ(db.last_error, c.told + ". Too many levels of symbolic links");
        // The file outside, the link itself, the index, the certificate file and the absence of a
        // T folder all stay as they were.
        EXPECT_EQ(readText(outside), "keep");
        EXPECT_TRUE(QFileInfo(c.link).isSymLink());
        EXPECT_EQ(readText(db.index_path), index);
        EXPECT_TRUE(QFileInfo::exists(m_db + "/S/a.pem"));
        EXPECT_FALSE(QFileInfo::exists(m_db + "/T"));
    }
}

// A certificate copy is made as a plain create makes a file, 0666 narrowed
// by the user's umask (a team's group folder with umask 002 lets the group
// change it), and always owner-writable so that the database can remove it.
TEST_F(DbFiles, CopiesFollowTheUmaskAndStayOwnerWritable)
{
    struct Case {
        mode_t umask, copy;
    } cases[] = {{022, 0644}, {077, 0600}, {027, 0640}, {0277, 0600}, {002, 0664}, {0, 0666}};
    for (const Case &c : cases) {
        const QString name = QString::number(c.umask, 8);
        const QString copy = m_temp.path() + "/copy" + name + ".pem";
        // The umask belongs to the whole process, so it is set back right after the copy, before
        // any assertion can leave the test.
        const mode_t old = ::umask(c.umask);
        const bool copied = dbfile::placeCopy("pem", copy);
        ::umask(old);
        ASSERT_TRUE(copied) << name.toStdString();
        struct stat st;
        // lstat examines the copy itself, never a file a link leads to.
        ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &st), 0);
        EXPECT_EQ(QString::number(st.st_mode & 0777, 8), QString::number(c.copy, 8)) << "umask " << name.toStdString();
        EXPECT_EQ(readText(copy), "pem");
    }
}

// A file its folder keeps from being replaced (here one that takes no new
// file, for a normal user) is rewritten in place: what a change keeps aside
// of it is a copy, which a hard link would not be (it would change with the
// file), and putting that back writes the old content in place again. The
// file stays the same file, and the copy goes.
TEST_F(DbFiles, AFileRewrittenInPlaceIsSetAsideAsACopyAndPutBackInPlace)
{
    // The content file is written while the test still owns the tree.
    const QString content = m_temp.write("DB/S/serCrt_content.dbc", "the old content");
    // Hands the temporary tree to the unprivileged user that the run below works as.
    ASSERT_TRUE(giveToUnprivileged(m_temp.path()));
    const QString folder = m_db + "/S";
    // Without write permission on the folder no new file can be made in it, so the content file
    // can only be rewritten in place.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // The body runs as the unprivileged user and returns its faults joined by newlines; an empty
    // text means every step held.
    const UnprivilegedRun run = runUnprivileged([&]() -> QString {
        QStringList faults;
        struct stat before;
        ::stat(QFile::encodeName(content).constData(), &before);
        QString aside;
        int code = 0;
        // Sets the file aside; on failure `code` carries the reason.
        if (!dbaside::linkAside(content, m_db, aside, code))
            return "not set aside: " + QString::number(code);
        struct stat kept;
        // A different inode from the original shows that a copy was made, not a hard link.
        if (::stat(QFile::encodeName(aside).constData(), &kept) != 0 || kept.st_ino == before.st_ino)
            faults << "set aside as a link";
        QString reason;
        // The rewrite must still report Replaced although it is done in place.
        if (replaceFileContent(content, "the new content", reason) != ReplaceResult::Replaced)
            faults << "not rewritten: " + reason;
        if (readText(aside) != "the old content")
            faults << "the copy holds " + readText(aside);
        if (!dbaside::moveBack(aside, content))
            faults << "not put back";
        struct stat after;
        ::stat(QFile::encodeName(content).constData(), &after);
        // Putting the file back must write the old text into the same inode.
        if (readText(content) != "the old content" || after.st_ino != before.st_ino)
            faults << "put back as " + readText(content);
        if (QFileInfo::exists(aside))
            faults << "the copy stays";
        return faults.join('\n');
    });
    // The owner's write permission is given back, so that the temporary tree can be deleted.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Where no unprivileged run is possible, the test is skipped with the report.
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
}

TEST_F(DbFiles, RemovalTakesHiddenFilesAlong)
{
    CDbContent db(kCertificateDb, m_db, kShowMessages);
    addFolder(db, server("S", {"a.pem"}));
    m_temp.write("DB/S/a.pem", certificateOf("S"));
    // A hidden file that is not listed as a certificate.
    m_temp.write("DB/S/.DS_Store", "finder");
    // The refresh makes the entries and the index list S before it is removed.
    ASSERT_TRUE(db.rebuild(nullptr, kNoQuestion));
    EXPECT_TRUE(db.remove_server("S")) << db.last_error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_db + "/S"));
    EXPECT_TRUE(db.entries.isEmpty());
    EXPECT_FALSE(readText(db.index_path).contains("<NAME>S</NAME>"));
}

// Files beyond any real database's size are refused before they are read,
// however well-formed.
TEST_F(DbFiles, OversizedFilesAreRefusedUnread)
{
    // Pads a document with a comment up to exactly `size` bytes: the document, "<!--", blanks,
    // then "-->". A 70-byte document padded to 100 gets 23 blanks.
    const auto padded = [](const QByteArray &document, qint64 size) {
        QByteArray bytes = document + "<!--";
        bytes += QByteArray(int(size - bytes.size() - 3), ' ');
        return bytes + "-->";
    };
    m_temp.write(
        "DB/serCrt_db_content.xml",
        padded("<SRV_CRT_DB_LIST><SERVER><NAME>a</NAME></SERVER></SRV_CRT_DB_LIST>\n", dbfile::kMaxIndexBytes + 1));
    CDbContent db(kCertificateDb, m_db, kShowMessages);
    // The file is refused by its size, with no entries read, however well-formed it is.
    EXPECT_FALSE(db.read_index());
    EXPECT_EQ(db.last_error,
              "Error: Unable to successfully parse the db file " + db.index_path + " (larger than 64 MiB)");
    EXPECT_TRUE(db.index_entries.isEmpty());

    m_temp.write("DB/S/serCrt_content.dbc",
                 padded("<SERVER_LIST><NAME>S</NAME><CERT><NAME>a.pem</NAME></CERT></SERVER_LIST>\n",
                        dbfile::kMaxContentBytes + 1));
    QList<s_kdm_srv_struct> scanned;
    // A content file one byte over its own limit fails the scan the same way, and nothing is
    // scanned.
    EXPECT_FALSE(db.scan_content_files(scanned));
    EXPECT_EQ(db.last_error,
              "Error: Unable to successfully parse the db file " + m_db + "/S/serCrt_content.dbc (larger than 16 MiB)");
    EXPECT_TRUE(scanned.isEmpty());
}

} // namespace
