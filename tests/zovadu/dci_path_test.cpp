#include "dci_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(DciPath, JoinsFolderAndName)
{
    const struct {
        const char *folder;
        const char *name;
        const char *joined;
    } cases[] = {
        {"certs///", "a.pem", "certs/a.pem"},
        {"/", "a.pem", "/a.pem"},
        {"", "a.pem", "a.pem"},
        {"d", "sub\\x.pem", "d/sub/x.pem"},
        {"c:\\certs", "a.pem", "c:/certs/a.pem"},
    };
    for (const auto &c : cases) {
        char buf[64];
        EXPECT_STREQ(dci_get_absolute_path(buf, sizeof buf, c.folder, c.name), c.joined);
        char *heap = dci_get_absolute_path(nullptr, 0, c.folder, c.name);
        ASSERT_NE(heap, nullptr);
        EXPECT_STREQ(heap, c.joined);
        std::free(heap);
    }
}

TEST(DciPath, RefusesPathsThatDoNotFit)
{
    char buf[10] = "untouched";
    testing::internal::CaptureStderr();
    EXPECT_EQ(dci_get_absolute_path(buf, 10, "abc", "defgh"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error::dci_get_absolute_path resulting_pathlen (9) > maxchar (7)\n");
    EXPECT_STREQ(buf, "untouched");
    testing::internal::CaptureStderr();
    EXPECT_EQ(dci_get_absolute_path(buf, 2, "", ""), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(dci_get_absolute_path(buf, 10, "abc", "def"), "abc/def");
}

TEST(DciPath, ExtensionAndEndings)
{
    const struct {
        const char *path;
        const char *ext; // nullptr: none
    } cases[] = {{"dir/file.pem", "pem"}, {"a.tar.gz", "gz"}, {"name.", ""}, {"dir.d/file", nullptr},
                 {".hidden", "hidden"},   {"plain", nullptr}, {"", nullptr}};
    for (const auto &c : cases) {
        const char *ext = dci_get_extension(c.path);
        if (c.ext == nullptr)
            EXPECT_EQ(ext, nullptr) << c.path;
        else
            EXPECT_STREQ(ext, c.ext) << c.path;
    }
    EXPECT_EQ(dci_ends_with("abc.pem", ".pem"), 3);
    EXPECT_EQ(dci_ends_with(".pem", "abc.pem"), -3);
    EXPECT_EQ(dci_ends_with("a.pem", "a.pem"), 0);
    EXPECT_LT(dci_ends_with("a.pea", "a.pem"), 0);
    EXPECT_GT(dci_ends_with("b.pem", "a.pem"), 0);
}

} // namespace
