#include <zovadu/dci.h>
#include <zovadu/dci_date.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>

namespace {

time_t fixedClock()
{
    return 12345;
}

TEST(DciFrame, InitTwiceCleanupAndInitAgain)
{
    dci_cleanup();
    EXPECT_EQ(dci_is_initialized(), 0);
    dci_set_time_callback(fixedClock);
    EXPECT_EQ(dci_init(), 0);
    EXPECT_EQ(dci_is_initialized(), 1);
    // A clock set before the first start is replaced by the library clock ...
    EXPECT_EQ(dci_get_time_callback(), &dci_date_now_utc);
    // ... one set afterwards survives further starts.
    dci_set_time_callback(fixedClock);
    EXPECT_EQ(dci_init(), 0);
    EXPECT_EQ(dci_get_time_callback(), &fixedClock);

    dci_cleanup();
    dci_cleanup();
    EXPECT_EQ(dci_is_initialized(), 0);
    EXPECT_EQ(dci_get_time_callback(), &fixedClock);
    EXPECT_EQ(dci_init(), 0);
    EXPECT_EQ(dci_is_initialized(), 1);
    EXPECT_EQ(dci_get_time_callback(), &dci_date_now_utc);
    // The crypto library stays usable after a clean-up and a new start.
    EXPECT_NE(EVP_get_digestbyname("SHA256"), nullptr);
    EXPECT_NE(EVP_get_cipherbyname("AES-128-ECB"), nullptr);
}

TEST(DciFrameDeathTest, VersionMismatchAlertsAndExits255)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(dci_check_version_text("OpenSSL 3.0.15 3 Sep 2024", "OpenSSL 3.0.16 3 Sep 2024"),
                ::testing::ExitedWithCode(255),
                "\n\nALERT\n\nMISMATCH OPENSSL LIBRARY VERSION:\n"
                "  dci library use openssl version 'OpenSSL 3.0.15 3 Sep 2024'\n"
                "  application use openssl version 'OpenSSL 3.0.16 3 Sep 2024'\n"
                "\nmismatch libraries is a critical error");
    EXPECT_EXIT(dci_check_version_text("OpenSSL 3.0.15 3 Sep 2024", nullptr), ::testing::ExitedWithCode(255),
                "MISMATCH OPENSSL LIBRARY VERSION");
}

} // namespace
