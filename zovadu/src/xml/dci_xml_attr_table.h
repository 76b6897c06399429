/* zovadu: the attributes of one start tag, found by a hash of their names. */
#ifndef ZOVADU_DCI_XML_ATTR_TABLE_H
#define ZOVADU_DCI_XML_ATTR_TABLE_H

#include <zovadu/dci_xml_read.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dci_xml_detail {

// The attributes of the start tag being read, by index, each under the hash
// of its name: a look-up compares names only with the attributes of the same
// hash, so that a tag takes time in proportion to its length. The slots are
// allocated once and marked with the tag they belong to, so that starting a
// tag empties the table without touching them.
class AttributeTable
{
public:
    // Empties the table for the next tag; false when the slots cannot be
    // allocated (on the first call only).
    bool startTag();
    // The index of an attribute added under `hash` for which `same(index)`
    // holds, else -1.
    template <typename Same>
    int find(uint64_t hash, Same same) const
    {
        for (size_t i = hash & kMask, n = 0; n < kSlots && m_slots[i].tag == m_tag; i = (i + 1) & kMask, ++n)
            if (m_slots[i].hash == hash && same(m_slots[i].index))
                return m_slots[i].index;
        return -1;
    }
    // Adds the attribute at `index`; a tag holds at most DCI_XML_MAX_ATTRS.
    void add(uint64_t hash, int index);

private:
    // Twice the attributes a tag may hold: a probe meets a free slot soon.
    static constexpr size_t kSlots = 2 * DCI_XML_MAX_ATTRS;
    static constexpr size_t kMask = kSlots - 1;
    static_assert((kSlots & kMask) == 0, "the slot count is a power of two");

    struct Slot {
        uint64_t hash;
        uint32_t tag; // the slot is free unless this is the current tag
        int index;
    };
    std::unique_ptr<Slot[]> m_slots;
    uint32_t m_tag = 0;
};

} // namespace dci_xml_detail

#endif
