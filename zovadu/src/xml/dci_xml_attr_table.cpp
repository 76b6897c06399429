// The attribute table of a start tag: open addressing with linear probing
// over a fixed number of slots, enough for the most attributes a tag holds.
#include "dci_xml_attr_table.h"

#include <new>

namespace dci_xml_detail {

bool AttributeTable::startTag()
{
    if (!m_slots) {
        m_slots.reset(new (std::nothrow) Slot[kSlots]());
        if (!m_slots)
            return false;
    }
    // After 2^32 tags the marks start again from slots marked free.
    if (++m_tag == 0) {
        for (size_t i = 0; i < kSlots; ++i)
            m_slots[i].tag = 0;
        m_tag = 1;
    }
    return true;
}

void AttributeTable::add(uint64_t hash, int index)
{
    for (size_t i = hash & kMask, n = 0; n < kSlots; i = (i + 1) & kMask, ++n) {
        if (m_slots[i].tag != m_tag) {
            m_slots[i] = {hash, m_tag, index};
            return;
        }
    }
}

} // namespace dci_xml_detail
