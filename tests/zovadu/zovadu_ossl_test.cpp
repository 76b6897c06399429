#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/dbreq.h>

#include "cert_builder.h"
#include "file_size_limit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>

using namespace certtest;

namespace {

std::atomic<int> g_umaskCalls{0};

mode_t setUmask(mode_t mask)
{
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

mode_t currentUmask()
{
    const mode_t mask = setUmask(0);
    setUmask(mask);
    return mask;
}

} // namespace

// Every umask() call of this program passes here, so a writer that changes
// the process umask (and so races with the host's other threads) is seen.
extern "C" mode_t umask(mode_t mask) noexcept
{
    ++g_umaskCalls;
    return setUmask(mask);
}

namespace {

mode_t modeOf(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Private keys are 0600; certificates and requests 0666 less the umask; the
// umask itself is never touched, not even for a moment.
TEST(FileModes, WritersCreateFilesWithoutTouchingTheUmask)
{
    CertTemplate tmpl;
    tmpl.subject = smpteSubject("SM.mode");
    tmpl.extensions = leafExtensions();
    CertPtr cert = build(tmpl, key(0), nullptr, nullptr);
    dbcert *node = dbcert_add_x509(nullptr, X509_dup(cert.get()));
    dbkey *k = dbkey_from_pkey(nullptr, key(0));
    dbreq *request = dbreq_new();
    dbreq_set_cn(request, "SM.mode");
    ASSERT_EQ(dbreq_create(request, k), 0);

    const mode_t saved = currentUmask();
    for (mode_t mask : {mode_t(022), mode_t(002), mode_t(027), mode_t(077), mode_t(0)}) {
        setUmask(mask);
        g_umaskCalls = 0;
        const std::string base = workDir() + "/mode" + std::to_string(mask);
        ASSERT_EQ(dbkey_save_path(k, (base + ".key").c_str(), nullptr), 0);
        ASSERT_EQ(dbcert_save_pem_path(node, (base + ".pem").c_str()), 0);
        ASSERT_EQ(dbcert_save_der_path(node, (base + ".der").c_str()), 0);
        ASSERT_EQ(dbreq_save_path(request, (base + ".csr").c_str()), 0);
        EXPECT_EQ(g_umaskCalls, 0) << std::oct << mask;
        EXPECT_EQ(currentUmask(), mask);
        EXPECT_EQ(modeOf(base + ".key"), 0600u) << std::oct << mask;
        for (const char *ext : {".pem", ".der", ".csr"})
            EXPECT_EQ(modeOf(base + ext), 0666u & ~mask) << ext << " " << std::oct << mask;
    }
    setUmask(saved);
    dbreq_free(request);
    dbkey_free(k);
    dbcert_free(node);
}

// A replacing write that cannot finish (a full disk) leaves the old file and
// no temporary one; a link at the target is replaced, never written through.
TEST(FileModes, ReplacingWriteKeepsTheOldFileAndFollowsNoLink)
{
    CertTemplate tmpl;
    tmpl.subject = smpteSubject("SM.full");
    tmpl.extensions = leafExtensions();
    CertPtr cert = build(tmpl, key(0), nullptr, nullptr);
    dbcert *node = dbcert_add_x509(nullptr, X509_dup(cert.get()));
    const std::string folder = workDir() + "/replacing";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string target = folder + "/cert.pem";
    const std::string other = writeFile("elsewhere.txt", "keep me");
    ASSERT_EQ(::symlink(other.c_str(), target.c_str()), 0);
    ASSERT_EQ(dbcert_save_pem_path(node, target.c_str()), 0);
    EXPECT_EQ(readFile(other), "keep me");
    struct stat st;
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    const std::string before = readFile(target);

    int rc = 0;
    {
        FileSizeLimit limit(20);
        ASSERT_TRUE(limit.active());
        rc = dbcert_save_der_path(node, target.c_str());
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(readFile(target), before);
    EXPECT_EQ(shell("ls -A '" + folder + "'"), "cert.pem\n");
    dbcert_free(node);
}

} // namespace
