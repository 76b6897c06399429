// KDM files made by the security library's writer, read into KDM entries.
#include "certificates/dbcontent.h"

#include <zovadu/dci_xmlsig.h>
#include "kdm_chain.h"
#include "kdm_name_texts.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

TEST(KdmImport, ReadsBothFlavoursIntoEntries)
{
    TempDir dir;
    struct Case {
        int flavour;
        int standard;
        bool picture;
        int audio;
    } cases[] = {
        {1, 0, true, 16}, // Interop: no forensic flags
        {2, 1, false, 5}, // SMPTE: picture disabled, audio above channel 5
    };
    for (const Case &c : cases) {
        const std::string text = kdmtest::signedKdm(c.flavour);
        ASSERT_FALSE(text.empty());
        const QString file = dir.write(QString("kdm_%1.xml").arg(c.flavour), QByteArray::fromStdString(text));
        s_kdm_srv_struct entry;
        entry.init();
        QString error;
        ASSERT_TRUE(CDbContent::import_kdm_file(file, entry, dir.file("cpl.xml"), "tag", error)) << error.toStdString();
        EXPECT_EQ(entry.kdmName, QFileInfo(file).fileName());
        EXPECT_EQ(entry.serverName, "recipient");
        EXPECT_EQ(entry.cplContentTitle, "Feature & <Title> \"cut\"");
        EXPECT_EQ(entry.props.kdmDir, "Feature & <Title> \"cut\"-tag/" + entry.kdmName);
        EXPECT_EQ(entry.cplName, "cpl.xml");
        EXPECT_EQ(entry.props.annotation, "Annotation & more");
        EXPECT_EQ(entry.props.standard, c.standard) << c.flavour;
        EXPECT_EQ(entry.props.pictureWatermark, c.picture) << c.flavour;
        EXPECT_EQ(entry.props.audioWatermark, c.audio) << c.flavour;
        EXPECT_EQ(entry.props.smpteCertSelection, 0); // the signer's name does not begin with "SM"
        EXPECT_TRUE(entry.props.startValidity.isValid());
        EXPECT_LT(entry.props.startValidity, entry.props.endValidity);
        EXPECT_EQ(entry.props.timeZone.size(), 6);
        EXPECT_EQ(entry.props.kdmUuid.size(), 36);
    }
}

// Most KDM generators declare every namespace once, on the document element.
TEST(KdmImport, TakesKdmsLaidOutAsOtherToolsWriteThem)
{
    TempDir dir;
    for (const int flavour : {1, 2}) {
        const std::string text = kdmtest::rootDeclaredKdm(flavour);
        ASSERT_FALSE(text.empty());
        const QString file = dir.write(QString("other_%1.xml").arg(flavour), QByteArray::fromStdString(text));
        s_kdm_srv_struct entry;
        entry.init();
        QString error;
        EXPECT_TRUE(CDbContent::import_kdm_file(file, entry, dir.file("cpl.xml"), "tag", error)) << error.toStdString();
        EXPECT_EQ(entry.cplContentTitle, "Feature & <Title> \"cut\"");
        EXPECT_EQ(entry.serverName, "recipient");
    }
}

// A projector's certificate as `openssl req -utf8` writes it with the
// default string mask: its O a T61String beside the PrintableString common
// name. A KDM naming it in its Recipient by the one-line text (xmlsec1
// signs it, SMPTE and Interop) gets its server name from that common name.
TEST(KdmImport, TheServerNameIsReadBesideAT61StringInTheRecipientsText)
{
    TempDir dir;
    const kdmtest::Party ca =
        kdmtest::issueNamed(certtest::key(3), kdmtest::reqDefaultSubject(".ca.projector"), 1, nullptr, 71);
    const kdmtest::Party projector =
        kdmtest::issueNamed(certtest::key(4), kdmtest::reqDefaultSubject("SM.projector"), -1, &ca, 72);
    const kdmtest::PartyTexts texts{"", "", kdmtest::oneLine(X509_get_subject_name(ca.cert->x509)),
                                    kdmtest::oneLine(X509_get_subject_name(projector.cert->x509))};
    int n = 0;
    for (const std::string &text : kdmtest::kdmsNaming(kdmtest::chains().signer, kdmtest::chains().signerPool,
                                                       projector.cert, texts, kdmtest::sharedSigner())) {
        ASSERT_FALSE(text.empty());
        const QString file = dir.write(QString("projector_%1.xml").arg(++n), QByteArray::fromStdString(text));
        s_kdm_srv_struct entry;
        entry.init();
        QString error;
        ASSERT_TRUE(CDbContent::import_kdm_file(file, entry, dir.file("cpl.xml"), "tag", error)) << error.toStdString();
        EXPECT_EQ(entry.serverName, "projector") << n;
    }
    EXPECT_EQ(n, 2);
    for (const kdmtest::Party *p : {&ca, &projector}) {
        dbcert_free(p->cert);
        dbkey_free(p->key);
    }
}

TEST(KdmImport, FilesThatAreNoKdmAreRefused)
{
    TempDir dir;
    s_kdm_srv_struct entry;
    QString error;
    EXPECT_FALSE(CDbContent::import_kdm_file(dir.file("missing.xml"), entry, QString(), "tag", error));
    EXPECT_EQ(error, "Error: Failed to open missing.xml. No such file or directory");
    // A FIFO is refused at once instead of blocking the open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.xml")).constData(), 0600), 0);
    EXPECT_FALSE(CDbContent::import_kdm_file(dir.file("pipe.xml"), entry, QString(), "tag", error));
    EXPECT_EQ(error, "Error: Failed to open pipe.xml. Not a regular file");
    // A refusal carries the KDM reader's reason.
    const QString other = dir.write("other.xml", "<DCinemaSecurityMessage/>");
    EXPECT_FALSE(CDbContent::import_kdm_file(other, entry, QString(), "tag", error));
    EXPECT_EQ(error, "Error: Failed to read from other.xml. <AuthenticatedPublic> xml tag expected in "
                     "<DCinemaSecurityMessage> on line 1");
    // A KDM padded beyond the size of a signed document.
    std::string large = kdmtest::signedKdm(2);
    ASSERT_FALSE(large.empty());
    large.resize(DCI_XMLSIG_MAX_DOCUMENT + 1, '\n');
    const QString big = dir.write("big.xml", QByteArray::fromStdString(large));
    EXPECT_FALSE(CDbContent::import_kdm_file(big, entry, QString(), "tag", error));
    EXPECT_EQ(error, QStringLiteral("Error: Failed to read from big.xml. Document larger than %1 bytes")
                         .arg(DCI_XMLSIG_MAX_DOCUMENT));
}

// A file name holding a line break, an escape sequence and a right-to-left
// override is shown escaped in the refusal, as the library shows the texts
// it quotes, so that the message cannot be made to read otherwise.
TEST(KdmImport, RefusalsShowTheFileNameEscaped)
{
    TempDir dir;
    const QString hostile = QString::fromUtf8("kdm\n\x1B[0m\xE2\x80\xAElmx.xml");
    const QString shown = QStringLiteral("kdm\\n\\u001B[0m\\u202Elmx.xml");
    s_kdm_srv_struct entry;
    QString error;
    EXPECT_FALSE(CDbContent::import_kdm_file(dir.file(hostile), entry, QString(), "tag", error));
    EXPECT_EQ(error, "Error: Failed to open " + shown + ". No such file or directory");
    const QString file = dir.write(hostile, "<DCinemaSecurityMessage/>");
    EXPECT_FALSE(CDbContent::import_kdm_file(file, entry, QString(), "tag", error));
    EXPECT_EQ(error, "Error: Failed to read from " + shown
                         + ". <AuthenticatedPublic> xml tag expected in <DCinemaSecurityMessage> on line 1");
}
