// Adding certificate files: folders, copies, index and content files, and the
// refusals with their boxes.
#include "cert_maker.h"
#include "qt_print.h"
#include "certificates/dbcontent.h"
#include "db_test_helpers.h"

#include "app/base/dialogs.h"
#include "file_size_limit.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QString certXml(const s_server_cert_prop_struct &c)
{
    return QStringLiteral("<CERT>\n<NAME>%1</NAME>\n<RELATIVE_PATH>%2</RELATIVE_PATH>\n<ALGO>%3</ALGO>\n"
                          "<COMMON_NAME>%4</COMMON_NAME>\n<SUBJECT_NAME>%5</SUBJECT_NAME>\n<KEY_USAGE>%6</KEY_USAGE>\n"
                          "<VALID_FROM>%7</VALID_FROM>\n<VALID_TO>%8</VALID_TO>\n<ISSUER_NAME>%9</ISSUER_NAME>\n")
               .arg(c.name, c.relativePath, c.algorithm, c.commonName, c.subjectName, c.keyUsage, c.validFrom,
                    c.validTo, c.issuerName)
           + QStringLiteral("<ISSUER_COMMON_NAME>%1</ISSUER_COMMON_NAME>\n<SERIAL_NUMBER>%2</SERIAL_NUMBER>\n"
                            "<THUMBPRINT>%3</THUMBPRINT>\n<PROJECTOR_CERT>%4</PROJECTOR_CERT>\n</CERT>\n")
                 .arg(c.issuerCommonName, c.serialNumber, c.thumbprint)
                 .arg(c.isProjector);
}

const char *const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char *const kComment = "<!-- Generated with Vantor version 1.2.5 (xml task version 3.0) -->\n";

class CertImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dialogs::clearRequests();
        Dialogs::clearQueue();
        m_dbDir = m_temp.path() + QStringLiteral("/DB");
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const Dialogs::Request &r : Dialogs::requests())
            texts << r.title + QStringLiteral(" | ") + r.text;
        return texts;
    }

    // Every path below the temporary folder.
    QStringList allFiles() const
    {
        QStringList files;
        QDirIterator it(m_temp.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(m_temp.path().size() + 1);
        files.sort();
        return files;
    }

    TempDir m_temp;
    QString m_dbDir;
};

TEST_F(CertImport, SmpteInteropAndProjectorMakeTheExpectedFoldersCopiesAndFiles)
{
    const QString smpte = certmaker::make("smpte.pem", {"SM CS.NAME_MPEG_X.EXTRA"});
    const QString interop = certmaker::make("interop.pem", {"SM.NAME_MPEG_X", "sha1"});
    const QString projector =
        certmaker::make("projector.pem", {"PR.PROJ", "sha256", "digitalSignature,keyEncipherment", 1234});
    ASSERT_FALSE(smpte.isEmpty());
    ASSERT_TRUE(QDir().mkpath(m_dbDir));
    CDbContent db(false, m_dbDir, false);
    ASSERT_TRUE(db.read_index());
    db.append_index_entries();

    EXPECT_TRUE(db.add_certificate_files({smpte, interop}, false));
    EXPECT_TRUE(db.add_certificate_file(projector, true));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();

    EXPECT_EQ(allFiles(),
              QStringList({"DB", "DB/NAME_X", "DB/NAME_X/cert_interop_SM.pem", "DB/NAME_X/cert_smpte_SM_CS.pem",
                           "DB/NAME_X/serCrt_content.dbc", "DB/PROJ_1234", "DB/PROJ_1234/projo_PR.pem",
                           "DB/PROJ_1234/serCrt_content.dbc", "DB/serCrt_db_content.xml"}));
    EXPECT_EQ(readText(m_dbDir + "/NAME_X/cert_smpte_SM_CS.pem"), readText(smpte));

    ASSERT_EQ(db.entries.size(), 2);
    const s_kdm_srv_struct &server = db.entries.at(0);
    ASSERT_EQ(server.serverCerts.size(), 2);
    const s_server_cert_prop_struct &s = server.serverCerts.at(0);
    EXPECT_EQ(s.name, "cert_smpte_SM_CS.pem");
    EXPECT_EQ(s.relativePath, "NAME_X/cert_smpte_SM_CS.pem");
    EXPECT_EQ(s.algorithm, "sha256");
    EXPECT_EQ(s.commonName, "SM CS.NAME_MPEG_X.EXTRA");
    EXPECT_EQ(s.keyUsage, "Digital Signature, Key Encipherment");
    EXPECT_EQ(s.serialNumber, "1234");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{40}$").match(s.thumbprint).hasMatch()) << s.thumbprint.toStdString();
    EXPECT_NE(s.thumbprint, server.serverCerts.at(1).thumbprint);
    EXPECT_EQ(s.isProjector, 0);
    EXPECT_FALSE(s.validFrom.isEmpty());
    EXPECT_EQ(server.serverCerts.at(1).name, "cert_interop_SM.pem");
    EXPECT_EQ(server.serverCerts.at(1).algorithm, "sha1");
    const s_kdm_srv_struct &proj = db.entries.at(1);
    EXPECT_EQ(proj.serverName, "PROJ_1234");
    EXPECT_EQ(proj.serverCerts.at(0).isProjector, 1);

    EXPECT_EQ(readText(m_dbDir + "/serCrt_db_content.xml"),
              QString(kDeclaration) + "<SRV_CRT_DB_LIST>\n<SERVER>\n<NAME>NAME_X</NAME>\n" + certXml(s)
                  + certXml(server.serverCerts.at(1)) + "</SERVER>\n<SERVER>\n<NAME>PROJ_1234</NAME>\n"
                  + certXml(proj.serverCerts.at(0)) + "</SERVER>\n</SRV_CRT_DB_LIST>\n" + kComment);
    EXPECT_EQ(readText(m_dbDir + "/NAME_X/serCrt_content.dbc"),
              QString(kDeclaration) + "<SERVER_LIST>\n<NAME>NAME_X</NAME>\n" + certXml(s)
                  + certXml(server.serverCerts.at(1)) + "</SERVER_LIST>\n" + kComment);

    // The folders alone give the same database back.
    QFile::remove(m_dbDir + "/serCrt_db_content.xml");
    CDbContent again(false, m_dbDir, false);
    EXPECT_TRUE(again.rebuild(nullptr, true)) << again.last_error.toStdString();
    ASSERT_EQ(again.entries.size(), 2);
    EXPECT_EQ(again.entries.at(0).serverName, "PROJ_1234"); // folders are read in reverse name order
    EXPECT_EQ(again.entries.at(1).serverCerts.size(), 2);
    EXPECT_TRUE(readText(m_dbDir + "/serCrt_db_content.xml").contains("<NAME>cert_interop_SM.pem</NAME>"));
}

TEST_F(CertImport, RefusalsShowTheirBoxesAndLeaveTheDatabaseAlone)
{
    struct Case {
        const char *name;
        certmaker::CertTemplate tmpl;
        bool projector;
        int answer; // queued button index, -1 for none
        const char *box;
        const char *leaf = nullptr; // a server's common name whose certificate follows in the file
    };
    const Case cases[] = {
        {"p_sha1.pem",
         {"PR.P1", "sha1"},
         true,
         -1,
         "Add Projector | Certificate file %1 chosen is not a SHA256 Certificate : No Projector Added"},
        {"md5.pem",
         {"SM.S1", "md5"},
         false,
         -1,
         "Add Server | Certificate file %1 chosen is not valid : No Server Added\nIts signature digest is md5; only "
         "sha1 (Interop) and sha256 (SMPTE) are taken."},
        {"role.pem",
         {"PR.S2"},
         false,
         1,
         "Vantor | An attempt to add a non Server cert that seems to have an unfamiliar common name \"PR\". Continue "
         "?"},
        {"p_role.pem",
         {"SM.P2"},
         true,
         1,
         "Vantor | An attempt to add a non Projector cert that seems to have an unfamiliar common name \"SM\". "
         "Continue ?"},
        {"ca.pem",
         {"SM.S3", "sha256", "keyCertSign,cRLSign"},
         false,
         -1,
         "Add Server | Certificate file %1 is for Authentication, not for encryption. \n Most likely a certificate "
         "from the root chain : No Server Added"},
        // An add judges the first certificate of a file, here its root's,
        // whatever follows it.
        {"root_first.pem",
         {"CA.S4", "sha256", "keyCertSign,cRLSign"},
         false,
         -1,
         "Add Server | Certificate file %1 is for Authentication, not for encryption. \n Most likely a certificate "
         "from the root chain : No Server Added",
         "SM.S4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = certmaker::make(c.name, c.tmpl);
        ASSERT_FALSE(file.isEmpty());
        if (c.leaf != nullptr) {
            QFile chain(file);
            ASSERT_TRUE(chain.open(QIODevice::Append));
            chain.write(readBytes(certmaker::make("leaf.pem", {c.leaf})));
        }
        Dialogs::clearRequests();
        if (c.answer >= 0)
            Dialogs::queueIndex(c.answer);
        CDbContent db(false, m_dbDir, false);
        EXPECT_FALSE(db.add_certificate_file(file, c.projector));
        const QString box = QString::fromUtf8(c.box);
        EXPECT_EQ(boxTexts(), QStringList(box.contains("%1") ? box.arg(file) : box));
        EXPECT_TRUE(db.entries.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(m_dbDir + "/serCrt_db_content.xml"));
    }
}

TEST_F(CertImport, UsageAndDuplicateRules)
{
    // A server certificate with an unclear usage is added after a note; a
    // projector one silently.
    const QString server = certmaker::make("usage_s.pem", {"SM.U1", "sha256", "digitalSignature"});
    const QString projector = certmaker::make("usage_p.pem", {"PR.U2", "sha256", "digitalSignature", 7});
    CDbContent db(false, m_dbDir, false);
    EXPECT_TRUE(db.add_certificate_file(server, false));
    EXPECT_EQ(
        boxTexts(),
        QStringList("Add Server | The usage of the certificate is unknown, might have problems generating the KDM"));
    Dialogs::clearRequests();
    EXPECT_TRUE(db.add_certificate_file(projector, true));
    EXPECT_TRUE(boxTexts().isEmpty());

    // The same file again, and another certificate with the same entry and role.
    const QString other = certmaker::make("other.pem", {"SM.U1", "sha256", "digitalSignature,keyEncipherment", 99});
    for (const QString &file : {server, other}) {
        Dialogs::clearRequests();
        EXPECT_FALSE(db.add_certificate_file(file, false));
        ASSERT_FALSE(Dialogs::requests().isEmpty());
        EXPECT_EQ(Dialogs::requests().last().text,
                  QStringLiteral("Error: A smpte certificate already exist or was recently added in %1. It seems like "
                                 "the smpte cert present and the one that is being added have a matching common name "
                                 "'SM'. Only one smpte cert is allowed with the same common name. Remove the existing "
                                 "cert_smpte_SM.pem cert and try again?\nCertificate file %2 : No Server Added")
                      .arg(QDir(m_dbDir + "/U1").absolutePath(), file));
    }
    EXPECT_EQ(db.entries.size(), 2);
    EXPECT_EQ(db.entries.at(0).serverCerts.size(), 1);
}

// Every refused file is told in a box that names it and says why: also
// files that hold no certificate the reader takes, as other tools may write
// them.
TEST_F(CertImport, MissingAndUnreadableFilesAreToldWithTheReason)
{
    const QString pem = readText(certmaker::make("readable.pem", {"SM.R1"}));
    QString trusted = pem;
    trusted.replace("BEGIN CERTIFICATE", "BEGIN TRUSTED CERTIFICATE")
        .replace("END CERTIFICATE", "END TRUSTED CERTIFICATE");
    QString indented = pem;
    indented.replace(QRegularExpression("^", QRegularExpression::MultilineOption), "  ");
    QByteArray utf16("\xff\xfe");
    for (const QChar c : pem)
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    const QStringList unreadable = {m_temp.write("junk.pem", "not a certificate"),
                                    m_temp.write("trusted.pem", trusted.toUtf8()),
                                    m_temp.write("indented.pem", indented.toUtf8()), m_temp.write("utf16.pem", utf16)};
    const QString gone = m_temp.file("gone.pem");
    // Beyond what the security library reads: no certificate file is as large.
    const QString huge = m_temp.write("huge.pem", pem.toUtf8());
    ASSERT_TRUE(QFile::resize(huge, (qint64(32) << 20) + 1));
    const QString secret = m_temp.write("secret.pem", pem.toUtf8());
    ASSERT_TRUE(QFile::setPermissions(secret, QFileDevice::Permissions()));
    ASSERT_TRUE(giveToUnprivileged(m_temp.path()));
    const QStringList files = QStringList({gone, m_temp.path(), huge, secret}) + unreadable;
    QStringList expected = {"Vantor | Error: Input file does not exist: " + gone + ". No such file or directory",
                            "Vantor | Error: Input file " + m_temp.path() + " is not a regular file",
                            "Vantor | Error: Input file " + huge + " cannot be read: larger than 32 MiB",
                            "Vantor | Error: Input file " + secret + " cannot be read: Permission denied"};
    for (const QString &file : unreadable)
        expected << "Vantor | Error: Certificate file " + file
                        + " chosen is not valid : No Server Added\nNo certificate can be read from it: a PEM "
                          "\"CERTIFICATE\" block, base64 DER or DER is expected.";
    // As a normal user, for whom a file's permissions hold.
    const UnprivilegedRun run = runUnprivileged([&]() -> QString {
        CDbContent db(kCertificateDb, m_dbDir, kShowMessages);
        if (db.add_certificate_files(files, kServer))
            return "added";
        return boxTexts() == expected ? QString() : boxTexts().join('\n');
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
    EXPECT_EQ(allFiles().filter(QRegularExpression("^DB/.")), QStringList());

    CDbContent quiet(false, m_dbDir, true);
    Dialogs::clearRequests();
    EXPECT_FALSE(quiet.add_certificate_file(unreadable.at(1), false));
    EXPECT_EQ(quiet.last_error, "Error: dbcert_add_file() failed");
    EXPECT_FALSE(quiet.add_certificate_file(gone, false));
    EXPECT_EQ(quiet.last_error, "Error: Input file does not exist: " + gone + ". No such file or directory");
    EXPECT_TRUE(Dialogs::requests().isEmpty());
}

// A certificate file that holds its private key too, as `openssl pkcs12
// -nodes` writes one (attribute lines, the key, then the certificate), is
// added, and its copy in the shared database folder holds the certificate
// alone.
TEST_F(CertImport, APrivateKeyBesideTheCertificateNeverEntersTheDatabase)
{
    const QString cert = certmaker::make("keyed.pem", {"SM.SERVERK"});
    const QString bundle = m_temp.file("keyed.p12");
    const QString withKey = m_temp.file("keyed_with_key.pem");
    ASSERT_EQ(QProcess::execute("openssl", {"pkcs12", "-export", "-in", cert, "-inkey", certmaker::keyFile(),
                                            "-passout", "pass:p", "-out", bundle}),
              0);
    ASSERT_EQ(QProcess::execute("openssl", {"pkcs12", "-in", bundle, "-nodes", "-passin", "pass:p", "-out", withKey}),
              0);
    const QString written = readText(withKey);
    const int keyStart = written.indexOf("-----BEGIN PRIVATE KEY-----");
    const int keyEnd = written.indexOf("-----END PRIVATE KEY-----\n");
    ASSERT_TRUE(written.contains("Bag Attributes") && keyStart >= 0 && keyEnd > keyStart) << written.toStdString();
    // Some versions write the key first.
    const QString keyFirst =
        m_temp.write("key_first.pem", (written.mid(keyStart, keyEnd + 26 - keyStart) + readText(cert)).toUtf8());

    for (const QString &file : {withKey, keyFirst}) {
        SCOPED_TRACE(file.toStdString());
        QDir(m_dbDir).removeRecursively();
        CDbContent db(kCertificateDb, m_dbDir, kShowMessages);
        EXPECT_TRUE(db.add_certificate_file(file, kServer)) << db.last_error.toStdString();
        EXPECT_EQ(readText(m_dbDir + "/SERVERK/cert_smpte_SM.pem"), readText(cert));
        EXPECT_EQ(db.entries.value(0).serverCerts.value(0).commonName, "SM.SERVERK");
    }
}

TEST_F(CertImport, HostileCommonNamesNeverLeaveTheDatabaseFolder)
{
    const char *names[] = {"SM.bad/name", "SM..", "SM.", "x/y z.NAME", "SM\\x.NAME", "SM./"};
    int i = 0;
    for (const char *cn : names) {
        SCOPED_TRACE(cn);
        Dialogs::queueIndex(0); // go on past a role question
        const QString file = certmaker::make(QStringLiteral("hostile%1.pem").arg(i++), {cn});
        ASSERT_FALSE(file.isEmpty());
        CDbContent db(false, m_dbDir, false);
        db.add_certificate_file(file, false);
        Dialogs::clearQueue();
    }
    for (const QString &path : allFiles())
        EXPECT_TRUE(path == "DB" || path.startsWith("DB/")) << path.toStdString();
    // The role part only names a file: its separators become "_".
    EXPECT_TRUE(QFileInfo::exists(m_dbDir + "/NAME/cert_smpte_x_y_z.pem"));
    EXPECT_TRUE(QFileInfo::exists(m_dbDir + "/NAME/cert_smpte_SM_x.pem"));
}

// An entry folder that is a link out of the database takes no copy: the
// refusal names that folder, and nothing is written where it points.
TEST_F(CertImport, AnEntryFolderLinkedOutIsNamedInItsRefusal)
{
    const QString file = certmaker::make("linked.pem", {"SM.LINKED"});
    const QString elsewhere = m_temp.file("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(m_dbDir));
    ASSERT_TRUE(QFile::link(elsewhere, m_dbDir + "/LINKED"));
    CDbContent db(kCertificateDb, m_dbDir, kShowMessages);
    EXPECT_FALSE(db.add_certificate_file(file, kServer));
    const QString refusal = "Error: Failed to create folder " + m_dbDir + "/LINKED. Too many levels of symbolic links";
    EXPECT_EQ(db.last_error, refusal);
    EXPECT_EQ(boxTexts(), QStringList("Vantor | " + refusal + "\nCertificate file " + file + " : No Server Added"));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(CertImport, ProjectorsWithLongSerialsGetDistinctEntries)
{
    const QString a = certmaker::makeLongSerial("long_a.pem", "PR.MODEL", 0x01);
    const QString b = certmaker::makeLongSerial("long_b.pem", "PR.MODEL", 0x02);
    CDbContent db(false, m_dbDir, false);
    EXPECT_TRUE(db.add_certificate_file(a, true));
    EXPECT_TRUE(db.add_certificate_file(b, true)) << db.last_error.toStdString();
    ASSERT_EQ(db.entries.size(), 2);
    EXPECT_NE(db.entries.at(0).serverName, db.entries.at(1).serverName);
    EXPECT_TRUE(db.entries.at(0).serverName.startsWith("MODEL_"));
    EXPECT_EQ(db.entries.at(0).serverName.size(), 6 + 40);
    EXPECT_EQ(db.entries.at(0).serverCerts.at(0).serialNumber, "18591708106338011137"); // 0x010203040506070801
    EXPECT_EQ(db.cert_entry_name(b, true), db.entries.at(1).serverName);
}

// As a normal user a certificate file the user may not write (read-only,
// as an older database may hold it) goes where its folder lets it go, as
// `rm` removes it. Where the folder keeps it (an entry folder made
// read-only), the removal is refused with the system's reason, not "in
// use", and the entry stays listed in the index.
TEST_F(CertImport, EntriesStayListedUntilTheirFilesAreGone)
{
    const QString smpte = m_temp.write("smpte.pem", readText(certmaker::make("ro_smpte.pem", {"SM.RO"})).toUtf8());
    const QString interop =
        m_temp.write("interop.pem", readText(certmaker::make("ro_interop.pem", {"SM.RO", "sha1"})).toUtf8());
    for (const QString &file : {smpte, interop})
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(giveToUnprivileged(m_temp.path()));
    const QString folder = m_dbDir + "/RO";
    const QString copy = folder + "/cert_smpte_SM.pem";

    const UnprivilegedRun run = runUnprivileged([&]() -> QString {
        QStringList faults;
        const auto check = [&faults](bool ok, const QString &what) {
            if (!ok)
                faults << what;
        };
        const auto listed = [this]() {
            CDbContent index(kCertificateDb, m_dbDir, kSilent);
            return index.read_index() ? names(index.index_entries) : QStringList("<unreadable>");
        };
        ::umask(022);
        CDbContent db(kCertificateDb, m_dbDir, kShowMessages);
        check(db.add_certificate_file(smpte, kServer), "add: " + db.last_error);
        check(QFile::permissions(copy)
                  == (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
                      | QFile::ReadOther),
              "the copy is not 0644");
        check(db.remove_server("RO"), "remove: " + db.last_error);
        check(!QFileInfo::exists(folder) && listed().isEmpty(), "the removed entry stays");

        // A read-only copy in a folder the user may change goes.
        check(db.add_certificate_files({smpte, interop}, kServer), "add again: " + db.last_error);
        QFile::setPermissions(copy, QFile::ReadOwner);
        check(db.remove_certificate("RO", "cert_smpte_SM.pem"), "remove read-only: " + db.last_error);
        const QStringList interopOnly("RO:cert_interop_SM.pem,");
        check(listed() == interopOnly && !QFileInfo::exists(copy), "the read-only copy stays");

        // In a folder the user may not change, it stays.
        check(db.add_certificate_file(smpte, kServer), "add a third time: " + db.last_error);
        QFile::setPermissions(copy, QFile::ReadOwner);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        const QStringList both("RO:cert_interop_SM.pem,cert_smpte_SM.pem,");
        check(!db.remove_certificate("RO", "cert_smpte_SM.pem"), "a kept certificate was removed");
        const QString refused = "Error: Failed to remove " + copy + ". Permission denied";
        check(db.last_error == refused, "remove certificate: " + db.last_error);
        check(!db.remove_server("RO"), "a folder with a kept file was removed");
        check(db.last_error == refused, "remove entry: " + db.last_error);
        check(listed() == both && names(db.entries) == both, "index: " + listed().join(' '));
        check(QFileInfo::exists(folder + "/serCrt_content.dbc") && QFileInfo::exists(copy), "files went");
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return faults.join('\n');
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

TEST_F(CertImport, AFailedCopyLeavesNoEntryFolder)
{
    const QString file = certmaker::make("copy.pem", {"SM.COPY"});
    ASSERT_TRUE(QDir().mkpath(m_dbDir));
    CDbContent db(kCertificateDb, m_dbDir, kShowMessages);
    {
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(db.add_certificate_file(file, kServer));
    }
    // The file was read: the folder it was to be copied into refused it.
    EXPECT_EQ(boxTexts(), QStringList("Vantor | Error: Failed to copy " + file + " into " + QDir(m_dbDir).absolutePath()
                                      + "/COPY. File too large"));
    EXPECT_EQ(allFiles(), QStringList("DB"));
}

} // namespace

// A certificate file whose name holds a line break, an escape sequence and
// a right-to-left override is named escaped in the refusal, so that the
// message reads as it was written.
TEST_F(CertImport, RefusalsShowTheFileNameEscaped)
{
    const QString hostile = QString::fromUtf8("cert\n\x1B[0m\xE2\x80\xAEmep.pem");
    const QString shown = m_temp.path() + QStringLiteral("/cert\\n\\u001B[0m\\u202Emep.pem");
    CDbContent quiet(false, m_dbDir, true);
    EXPECT_FALSE(quiet.add_certificate_file(m_temp.file(hostile), false));
    EXPECT_EQ(quiet.last_error, "Error: Input file does not exist: " + shown + ". No such file or directory");
    ASSERT_TRUE(QDir().mkpath(m_temp.file(hostile)));
    EXPECT_FALSE(quiet.add_certificate_file(m_temp.file(hostile), false));
    EXPECT_EQ(quiet.last_error, "Error: Input file " + shown + " is not a regular file");
}
