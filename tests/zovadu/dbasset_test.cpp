/*
 * Tests the dbasset record head: its urn identity, its four optional texts and two values, and the
 * ring list that records join through their link member. Doc copies the layout the modules use,
 * with dbasset first. That lets the registered destroy callback turn the head pointer back into
 * the whole record, and the destroyed counter shows how many records were freed.
 */
#include <zovadu/dbasset.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// This is what a fresh, cleared or null-set record shows as its urn.
const char kNil[] = "urn:uuid:00000000-0000-0000-0000-000000000000";

// A document record as the ETM and KDM modules build one: the head first.
struct Doc {
    // Must stay the first member: destroyDoc turns a dbasset pointer into a Doc pointer.
    dbasset head;
    int *destroyed;
};

// The destroy callback the library calls when it frees a record. Since newDoc allocates with
// malloc, it releases the whole Doc with free.
void destroyDoc(dbasset *a)
{
    Doc *doc = reinterpret_cast<Doc *>(a);
    ++*doc->destroyed;
    std::free(doc);
}

Doc *newDoc(int *destroyed)
{
    Doc *doc = static_cast<Doc *>(std::malloc(sizeof(Doc)));
    dbasset_init(&doc->head);
    dbasset_set_destroy(&doc->head, destroyDoc);
    dbasset_set_kind(&doc->head, 1, 2);
    doc->destroyed = destroyed;
    return doc;
}

TEST(DbAsset, IdentityAndOwnerTexts)
{
    dbasset a;
    dbasset_init(&a);
    EXPECT_STREQ(dbasset_uuid_text(&a), kNil);
    EXPECT_EQ(dbasset_count(&a.link), 0);

    const unsigned char bytes[16] = {0xde, 0xad, 0xbe, 0xef, 0, 1, 0x40, 2, 0x80, 3, 4, 5, 6, 7, 8, 9};
    // 45 is the urn's length: "urn:uuid:" is 9 characters and the 8-4-4-4-12 hex groups with
    // dashes are 36.
    EXPECT_EQ(dbasset_set_uuid(&a, bytes), 45);
    EXPECT_STREQ(a.urn, "urn:uuid:deadbeef-0001-4002-8003-040506070809");
    unsigned char out[16];
    EXPECT_EQ(dbasset_get_uuid(&a, out), 16);
    EXPECT_EQ(std::memcmp(out, bytes, 16), 0);
    // Null bytes reset the identity to the nil urn and still return 45.
    EXPECT_EQ(dbasset_set_uuid(&a, nullptr), 45);
    EXPECT_STREQ(a.urn, kNil);

    ASSERT_EQ(dbasset_set_urn(&a, "urn:uuid:deadbeef-0001-4002-8003-040506070809"), 0);
    EXPECT_EQ(std::memcmp(dbasset_uuid_bytes(&a), bytes, 16), 0);
    // A urn longer than the field is refused and changes nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dbasset_set_urn(&a, "urn:uuid:deadbeef-0001-4002-8003-040506070809-and-more"), -1);
    EXPECT_EQ(dbasset_set_urn(&a, nullptr), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(a.urn, "urn:uuid:deadbeef-0001-4002-8003-040506070809");

    char buf[8];
    std::memset(buf, '#', sizeof buf);
    // A size of 8 takes the first 8 characters and writes no terminator, yet returns 0.
    EXPECT_EQ(dbasset_copy_uuid_text(&a, buf, 8), 0);
    EXPECT_EQ(std::string(buf, 8), "urn:uuid"); // fills the buffer without a terminator

    EXPECT_EQ(dbasset_copy_text1(&a, buf, 8), -1); // unset
    EXPECT_STREQ(dbasset_set_text1(&a, "abcdef"), "abcdef");
    dbasset_set_text2(&a, "two");
    dbasset_set_text3(&a, "three");
    dbasset_set_text4(&a, "four");
    // A size of 4 copies 3 characters plus a terminator and returns the 3 copied.
    EXPECT_EQ(dbasset_copy_text1(&a, buf, 4), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_STREQ(dbasset_get_text4(&a), "four");
    EXPECT_EQ(dbasset_set_text2(&a, nullptr), nullptr);
    EXPECT_EQ(dbasset_get_text2(&a), nullptr);

    // A zero size never writes, in particular not before the buffer.
    std::unique_ptr<char[]> one(new char[1]);
    one[0] = '#';
    EXPECT_EQ(dbasset_copy_text1(&a, one.get(), 0), -1);
    EXPECT_EQ(dbasset_copy_uuid_text(&a, one.get(), 0), 0);
    EXPECT_EQ(one[0], '#');

    a.value1 = 7;
    a.value2 = 9;
    int32_t v = 0;
    EXPECT_EQ(dbasset_read_value1(&a, &v), 4);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(dbasset_get_value1(&a), 7);
    EXPECT_EQ(dbasset_get_value2(&a), 9);

    // Clearing resets the urn and the texts, but value1 keeps its 7, as the check below shows.
    dbasset_clear(&a);
    EXPECT_STREQ(a.urn, kNil);
    EXPECT_EQ(dbasset_get_text1(&a), nullptr);
    EXPECT_EQ(dbasset_get_text3(&a), nullptr);
    EXPECT_EQ(dbasset_get_text4(&a), nullptr);
    EXPECT_EQ(dbasset_get_value1(&a), 7);
    dbasset_nop();
}

TEST(DbAsset, ListPositionsAndRemoval)
{
    dbasset_list *list = dbasset_list_new();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(dbasset_count(list), 0);
    EXPECT_EQ(dbasset_at(list, 0), nullptr);

    int destroyed = 0;
    std::vector<Doc *> docs;
    for (int i = 0; i < 3; ++i) {
        docs.push_back(newDoc(&destroyed));
        // Inserting before the list head places a record last, so docs[0], docs[1], docs[2] keep
        // their order.
        dbasset_insert_before(list, &docs.back()->head);
    }
    // Insert before a record: the new one takes its place.
    Doc *front = newDoc(&destroyed);
    // Inserting before a record puts the new one at that record's index: front becomes 0 and
    // docs[0] moves to 1.
    dbasset_insert_before(&docs[0]->head, &front->head);
    dbasset_insert_before(nullptr, &front->head); // ignored

    EXPECT_EQ(dbasset_count(list), 4);
    EXPECT_EQ(dbasset_index_of(list, &front->head), 0);
    EXPECT_EQ(dbasset_index_of(list, &docs[2]->head), 3);
    // The list head is not a member, so it has no index.
    EXPECT_EQ(dbasset_index_of(list, reinterpret_cast<dbasset *>(list)), -1);
    EXPECT_EQ(dbasset_index_of(nullptr, &front->head), -1);
    EXPECT_EQ(dbasset_at(list, 1), &docs[0]->head);
    EXPECT_EQ(dbasset_at(list, 4), nullptr);
    EXPECT_EQ(dbasset_at(list, -1), nullptr);
    EXPECT_EQ(dbasset_list_walk(list), list);

    // Removal links the record to itself, so it can be freed or inserted again on its own.
    dbasset_remove(list, &docs[0]->head);
    EXPECT_EQ(dbasset_count(list), 3);
    EXPECT_EQ(docs[0]->head.link.next, &docs[0]->head.link);
    // Freeing one record calls its destroy callback once.
    dbasset_free(&docs[0]->head);
    EXPECT_EQ(destroyed, 1);

    // Clearing without freeing leaves every member self-linked and usable.
    dbasset_list_clear(list, 0);
    EXPECT_EQ(dbasset_count(list), 0);
    for (Doc *d : {front, docs[1], docs[2]}) {
        EXPECT_EQ(d->head.link.next, &d->head.link);
        EXPECT_EQ(d->head.link.prev, &d->head.link);
        dbasset_insert_before(list, &d->head);
    }
    EXPECT_EQ(dbasset_count(list), 3);
    // Freeing the list frees its three members through their callbacks, taking destroyed from 1 to
    // 4.
    EXPECT_EQ(dbasset_list_free(list), 0);
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(dbasset_list_free(nullptr), 0);
}

TEST(DbAsset, CountingStopsAtTheWatchdog)
{
    dbasset_list *list = dbasset_list_new();
    // 2049 records: counting allows 2048 and reports -1 for one more, printing the warning on
    // stdout.
    std::vector<dbasset> records(2049);
    for (size_t i = 0; i < 2048; ++i) {
        dbasset_init(&records[i]);
        dbasset_insert_before(list, &records[i]);
    }
    EXPECT_EQ(dbasset_count(list), 2048);
    dbasset_init(&records[2048]);
    dbasset_insert_before(list, &records[2048]);
    testing::internal::CaptureStdout();
    EXPECT_EQ(dbasset_count(list), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: watchdog for dbasset_count()\n");
    // Clear without freeing, because the vector owns these records; the list itself came from the
    // library and is released with free.
    dbasset_list_clear(list, 0);
    std::free(list);
}

} // namespace
