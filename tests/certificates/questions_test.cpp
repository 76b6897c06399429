// Every question of the certificate and KDM pages, with the real boxes: it
// answers to Escape and to its title bar's close button with the choice that
// goes back, which is also Enter's default, and nothing is removed, renamed
// or added then.
#include "box_answerer.h"
#include "cert_maker.h"
#include "certificates/dbcontent.h"
#include "certificates/dlgcertificatenamechange.h"
#include "certificates/dlgkdmmngr.h"
#include "certificates/dlgkdmmngrproperties.h"
#include "certificates/dlgservercert.h"
#include "certificates/dlgservercertproperties.h"
#include "kdm_chain.h"
#include "ui_dlgservercert.h"

#include "app/base/dialogs.h"
#include "temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Returns the first top-level row whose first column equals the name, or nullptr when none does;
// the cases below call it only for the rows SetUp makes (SRV1, a.xml, b.xml).
QTreeWidgetItem *topRow(QTreeWidget *tree, const QString &name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// Gives the dialog a question's way opens (a rename) the new name, and
// accepts it.
template <class Dialog>
std::function<void(QDialog *)> typeName(QLineEdit *Dialog::*field, const char *name)
{
    // The returned callback receives whatever dialog the question's way opened; if it is not a
    // Dialog, qobject_cast gives null and ASSERT_NE fails and returns from this lambda only, so
    // the loop goes on to the next case.
    return [field, name](QDialog *opened) {
        auto *dialog = qobject_cast<Dialog *>(opened);
        ASSERT_NE(dialog, nullptr);
        (dialog->*field)->setText(name);
        dialog->accept();
    };
}

// Types a new name into a properties dialog and closes it: its result.
int closeRenamed(QDialog &dialog, QLineEdit *name, QAbstractButton *close, const char *newName)
{
    // The click runs the dialog's own close handling, which asks the rename question when the name
    // differs; result() is read after that, so it holds the outcome of the answer given to that
    // box.
    name->setText(newName);
    close->click();
    return dialog.result();
}

// Real boxes for the life of the object.
struct RealBoxes {
    // Real boxes stay on while the object lives; the destructor turns automatic boxes back on even
    // when an assertion ends the test early.
    RealBoxes() { Dialogs::setAutomatic(false); }
    ~RealBoxes() { Dialogs::setAutomatic(true); }
};

class Questions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both are cleared before the queueText below, so the Add click takes the certificate
        // queued here and no answer left by another test.
        Dialogs::clearRequests();
        Dialogs::clearQueue();
        // A certificate database with one server and its certificate.
        page = std::make_unique<DlgServerCert>(nullptr, m_certs.path(), true);
        Dialogs::queueText(certmaker::make("s1.pem", {"SM.SRV1"}));
        page->ui->pbAdd->click();
        // The certificate must be filed under SRV1 for the cases' questions, which name SRV1 and
        // cert_smpte_SM.pem.
        ASSERT_TRUE(QFileInfo::exists(m_certs.file("DB/SRV1/cert_smpte_SM.pem")));
        // A KDM database with two KDMs.
        QDir().mkpath(m_kdms.file("DB"));
        CDbContent db(true, m_kdms.file("DB"), true);
        for (const char *name : {"a.xml", "b.xml"}) {
            // Each KDM is written under in/, imported against cpl.xml with "T1", then added to the
            // database; the error text is streamed with a failure.
            const QString file = m_kdms.write(QString("in/") + name, QByteArray::fromStdString(kdmtest::signedKdm(2)));
            s_kdm_srv_struct entry;
            entry.init();
            QString error;
            ASSERT_TRUE(CDbContent::import_kdm_file(file, entry, m_kdms.file("cpl.xml"), "T1", error))
                << error.toStdString();
            ASSERT_TRUE(db.add_kdm_entry(entry, file)) << db.last_error.toStdString();
        }
        // The KDM page is built only once both entries are in the database, so its tree can be
        // searched for a.xml and b.xml.
        kdms = std::make_unique<DlgKdmMngr>(nullptr, m_kdms.path(), QString(), m_kdms.file("DB"), "/certs", QString(),
                                            QString());
        kept = listing();
    }

    // The files of both databases: what the questions guard.
    QStringList listing() const
    {
        QStringList files;
        for (const TempDir *dir : {&m_certs, &m_kdms}) {
            // Hidden files count too, and the walk goes into subfolders; sorting makes the
            // comparison with kept independent of the walk's order.
            QDirIterator walk(dir->file("DB"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (walk.hasNext())
                files << walk.next();
        }
        files.sort();
        return files;
    }

    void selectKdms(const QStringList &names)
    {
        // The first name becomes current before any row is selected; with two names both rows end
        // up selected, the multiple selection that the delete-all question needs.
        kdms->tw_kdm_mngmt->setCurrentItem(topRow(kdms->tw_kdm_mngmt, names.first()));
        for (const QString &name : names)
            topRow(kdms->tw_kdm_mngmt, name)->setSelected(true);
    }

    QTreeWidget *servers() const { return page->ui->tw_server_cert_mngmt; }

    TempDir m_certs;
    TempDir m_kdms;
    std::unique_ptr<DlgServerCert> page;
    std::unique_ptr<DlgKdmMngr> kdms;
    QStringList kept;
};

TEST_F(Questions, EveryQuestionGoesBackOnEscapeAndOnItsCloseButton)
{
    s_server_cert_prop_struct cert;
    cert.name = "cert_smpte_SM.pem";
    cert.relativePath = "SRV1/cert_smpte_SM.pem";
    s_kdm_srv_struct kdm;
    kdm.kdmName = "a.xml";
    // Reset to -1 before each case, so a wentBack check sees only the value its own case set.
    int result = -1; // of a properties dialog closed with a changed name
    const QString role = certmaker::make("role.pem", {"PR.S2"});

    struct Case {
        const char *question;
        std::function<void()> ask;
        std::function<void(QDialog *)> other = {}; // a name typed where the question's way asks for one
        std::function<bool()> wentBack = {};       // beyond the files, which stay as they were
    } const cases[] = {
        {"Are you sure you want to remove cert cert_smpte_SM.pem permenantly?",
         [&] {
             servers()->setCurrentItem(topRow(servers(), "SRV1")->child(0));
             page->ui->pbRemove->click();
         }},
        {"Are you sure you want to remove Server SRV1 permenantly?",
         [&] {
             servers()->setCurrentItem(topRow(servers(), "SRV1"));
             page->ui->pbRemove->click();
         }},
        {"Please make sure that the Server name you want to change SRV1",
         [&] {
             servers()->setCurrentItem(topRow(servers(), "SRV1"));
             page->ui->pbRename->click();
         },
         typeName<dlgCertificateNameChange>(&dlgCertificateNameChange::le_certificate_manager, "HALL1")},
        {"Please make sure that the certificate name you want to change cert_smpte_SM.pem",
         [&] {
             servers()->setCurrentItem(topRow(servers(), "SRV1")->child(0));
             page->ui->pbProperties->click();
         },
         typeName<DlgServerCertProperties>(&DlgServerCertProperties::le_cert_name, "renamed")},
        {"Certificate name cert_smpte_SM.pem has been changed to renamed.pem.",
         [&] {
             // Closing with a new name asks the rename question; going back must leave the dialog
             // Rejected.
             DlgServerCertProperties properties(nullptr, &cert, "SRV1", m_certs.file("DB/"));
             result = closeRenamed(properties, properties.le_cert_name, properties.pbClose, "renamed");
         },
         nullptr, [&] { return result == QDialog::Rejected; }},
        {"Kdm name a.xml has been changed to premiere.xml.",
         [&] {
             DlgKdmMngrProperties properties(nullptr, &kdm, "/kdms", "/certs", "/cpls");
             result = closeRenamed(properties, properties.le_kdm_name, properties.pbClose, "premiere");
         },
         nullptr, [&] { return result == QDialog::Rejected; }},
        {"Please make sure that the kdm name you want to change a.xml",
         [&] {
             selectKdms({"a.xml"});
             // Buttons are enabled by hand because click() does nothing on a disabled button.
             kdms->pbProperties->setEnabled(true);
             kdms->pbProperties->click();
         },
         typeName<DlgKdmMngrProperties>(&DlgKdmMngrProperties::le_kdm_name, "premiere")},
        {"Are you sure you want to remove kdm file a.xml permanently?",
         [&] {
             selectKdms({"a.xml"});
             kdms->pbRemove->setEnabled(true);
             kdms->pbRemove->click();
         }},
        {"Are you sure you want to delete all the kdm files chosen permanently?",
         [&] {
             selectKdms({"a.xml", "b.xml"});
             kdms->pbRemove->setEnabled(true);
             kdms->pbRemove->click();
         }},
        {"Please make sure that there is no activity related to the current database",
         [&] { page->ui->pbRefresh->click(); }},
        {"Please make sure that there is no activity related to the current database",
         [&] { kdms->pbRefresh->click(); }},
        {"An attempt to add a non Server cert that seems to have an unfamiliar common name",
         [&] {
             // PR.S2 is not a server name, so adding this certificate asks the unfamiliar-name
             // question; going back must make add_certificate_file return 0.
             CDbContent db(false, m_certs.file("DB"), false);
             result = db.add_certificate_file(role, false);
         },
         nullptr, [&] { return result == 0; }},
    };
    RealBoxes real;
    // Every case is asked twice, once answered by Escape and once by the box's close button, with
    // real boxes shown for both rounds.
    for (BoxAnswerer::Way way : {BoxAnswerer::Way::Escape, BoxAnswerer::Way::CloseButton}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.question) + " (" + wayName(way) + ")");
            result = -1;
            // The answerer applies the way to the box the case raises, and passes other any dialog
            // that way opens.
            BoxAnswerer user(way, c.other);
            c.ask();
            expectOneBoxThatWentBack(user, QLatin1String(c.question));
            // No file of either database may be removed, renamed or added once the question goes
            // back.
            EXPECT_EQ(listing(), kept);
            if (c.wentBack) {
                EXPECT_TRUE(c.wentBack());
            }
        }
    }
}

} // namespace
