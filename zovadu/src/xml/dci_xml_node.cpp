// The XML node tree: creation, linking, deletion, attributes, walks and
// searches, element text, the process-wide error and custom handlers, and the
// letter-case comparison and text hashes that the reader and writers share.
#include <zovadu/dci_xml_node.h>
#include <zovadu/cxx/c_locale.h>
#include "dci_xml_private.h"
#include <zovadu/cxx/message_text.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using dci_xml_detail::isElement;

namespace {

// Process-wide and shared by all threads. While it is null, dci_xml_error prints each message to
// standard error instead.
dci_xml_error_cb g_errorCallback = nullptr;
// The innermost FirstError of this thread. Each FirstError links to the one it replaced, so the
// objects form a stack that unwinds as they are destroyed. dci_xml_error hands each message only
// to the top of that stack.
thread_local dci_xml_detail::FirstError *t_firstError = nullptr;
// Set together with g_customSave by dci_xml_set_custom_handlers, and read through customLoad and
// customSave.
dci_xml_custom_load_cb g_customLoad = nullptr;
dci_xml_custom_save_cb g_customSave = nullptr;

// The 64-bit FNV prime. Both hashes below xor a byte in before multiplying, which is the FNV-1a
// order.
constexpr uint64_t kFnvPrime = 1099511628211ull;

// A null text stays null, so an attribute can be stored without a value. Any other text is copied
// with strdup, and the copy must be released with free.
char *copyText(const char *text)
{
    return text == nullptr ? nullptr : strdup(text);
}

// calloc zeroes every link, name, count and value, so releaseNode and the linking code see empty
// fields. With a parent, the node goes in as the last child, because dci_xml_add with a null
// reference appends after last_child. For example, a parent holding A and B ends up holding A, B
// and the new node.
dci_xml_node *newNode(dci_xml_node *parent, int type)
{
    auto *node = static_cast<dci_xml_node *>(std::calloc(1, sizeof(dci_xml_node)));
    if (node == nullptr)
        return nullptr;
    node->type = type;
    if (parent != nullptr)
        dci_xml_add(parent, DCI_XML_ADD_AFTER, nullptr, node);
    return node;
}

// Only the first five characters are tested, so both "xmlns" and "xmlns:p" count. lookupNamespace
// checks the character that follows on its own.
bool isNamespaceName(const char *name)
{
    return std::strncmp(name, "xmlns", 5) == 0;
}

// Releases the node's own values (not its children) and the node.
void releaseNode(dci_xml_node *node)
{
    // Integer and real nodes own no heap memory and fall to the default branch. A custom node's
    // data is destroyed only when both the data and the destroy function are set.
    switch (node->type) {
    case DCI_XML_ELEMENT: {
        dci_xml_element &e = node->value.element;
        std::free(e.name);
        std::free(e.text_after_open);
        std::free(e.text_after_close);
        // Attribute values may be null for valueless attributes, and free ignores null.
        for (int i = 0; i < e.num_attrs; ++i) {
            std::free(e.attrs[i].name);
            std::free(e.attrs[i].value);
        }
        std::free(e.attrs);
        break;
    }
    case DCI_XML_OPAQUE: std::free(node->value.opaque); break;
    case DCI_XML_TEXT: std::free(node->value.text.string); break;
    case DCI_XML_CUSTOM:
        if (node->value.custom.data != nullptr && node->value.custom.destroy != nullptr)
            node->value.custom.destroy(node->value.custom.data);
        break;
    default: break;
    }
    std::free(node);
}

// The name matches the element's name or its local name, ignoring case.
bool nameMatches(const dci_xml_node *node, const char *name)
{
    // A node whose name is "ds:Signature" is found by either "ds:Signature" or "signature", since
    // both the qualified name and its local part are tried.
    const dci_xml_element &e = node->value.element;
    return dci_xml_detail::equalsIgnoringCase(e.name, name) || dci_xml_detail::equalsIgnoringCase(e.local_name, name);
}

bool elementMatches(const dci_xml_node *node, const char *name, const char *attr, const char *value)
{
    // Non-elements and elements without a name never match, whatever the filters.
    if (!isElement(node) || node->value.element.name == nullptr)
        return false;
    if (name != nullptr && !nameMatches(node, name))
        return false;
    // Without an attribute filter, a name match is enough.
    if (attr == nullptr)
        return true;
    const dci_xml_element &e = node->value.element;
    // Only the first attribute whose name matches, ignoring case, decides the result; later ones
    // are not examined. Its value is compared with case, and a valueless attribute matches only
    // when no value is asked for.
    for (int i = 0; i < e.num_attrs; ++i) {
        if (!dci_xml_detail::equalsIgnoringCase(e.attrs[i].name, attr))
            continue;
        if (value == nullptr)
            return true;
        return e.attrs[i].value != nullptr && std::strcmp(e.attrs[i].value, value) == 0;
    }
    return false;
}

} // namespace

namespace dci_xml_detail {

// The well-known namespace of XML Signature, and the namespace bound to the "xml" prefix.
const char kDsigNamespace[] = "http://www.w3.org/2000/09/xmldsig#";
const char kXmlNamespace[] = "http://www.w3.org/XML/1998/namespace";

dci_xml_custom_load_cb customLoad()
{
    return g_customLoad;
}

dci_xml_custom_save_cb customSave()
{
    return g_customSave;
}

// A null on either side gives false, so two nulls are not equal.
bool equalsIgnoringCase(const char *a, const char *b)
{
    return a != nullptr && b != nullptr && zovadu::asciiEqualIgnoringCase(a, b);
}

// The name must not be null. On any allocation failure the attribute count is left unchanged, the
// copies are freed, and an error is reported.
void appendAttr(dci_xml_node *node, const char *name, const char *value)
{
    dci_xml_element &e = node->value.element;
    auto *grown = static_cast<dci_xml_attr *>(std::realloc(e.attrs, (e.num_attrs + 1) * sizeof(dci_xml_attr)));
    char *nameCopy = strdup(name);
    char *valueCopy = copyText(value);
    // The grown block is stored before the failure check because realloc may have released the old
    // one. Keeping the old pointer would leave e.attrs dangling.
    if (grown != nullptr)
        e.attrs = grown;
    if (grown == nullptr || nameCopy == nullptr || (value != nullptr && valueCopy == nullptr)) {
        std::free(nameCopy);
        std::free(valueCopy);
        dci_xml_error("Unable to allocate memory for attribute '%s' in element %s!",
                      zovadu::shownText(name, '\'').c_str(), zovadu::shownText(e.name).c_str());
        return;
    }
    e.attrs[e.num_attrs].name = nameCopy;
    e.attrs[e.num_attrs].value = valueCopy;
    ++e.num_attrs;
}

// The seed lets a caller hash text in pieces. For example, textHash("b", 1, textHash("a", 1, h))
// equals textHash("ab", 2, h).
uint64_t textHash(const char *text, size_t length, uint64_t seed)
{
    uint64_t hash = seed;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * kFnvPrime;
    return hash;
}

// Each byte is lowered as ASCII, so "ID" and "id" hash alike, in line with equalsIgnoringCase. It
// always starts from kTextHashStart rather than taking a seed.
uint64_t foldedTextHash(const char *text, size_t length)
{
    uint64_t hash = kTextHashStart;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned>(zovadu::asciiLower(static_cast<unsigned char>(text[i])))) * kFnvPrime;
    return hash;
}

// The prefix need not be terminated; only its first length characters are compared. Length 0 asks
// for the default namespace, which is declared by a plain "xmlns". The walk goes up from the node
// through its ancestors, so the nearest declaration wins. For example, prefix "ds" with length 2
// matches "xmlns:ds": name[5] is ':', the next two characters agree, and name[8] ends the name. A
// valueless declaration yields "" so that null still means unbound.
const char *lookupNamespace(const dci_xml_node *node, const char *prefix, size_t length)
{
    if (length == 3 && std::strncmp(prefix, "xml", 3) == 0)
        return kXmlNamespace;
    for (; node != nullptr; node = node->parent) {
        if (node->type != DCI_XML_ELEMENT)
            continue;
        const dci_xml_element &e = node->value.element;
        for (int i = 0; i < e.num_attrs; ++i) {
            const char *name = e.attrs[i].name;
            if (!isNamespaceName(name))
                continue;
            const bool matches = length == 0 ? name[5] == '\0'
                                             : (name[5] == ':' && std::strncmp(name + 6, prefix, length) == 0
                                                && name[6 + length] == '\0');
            if (matches)
                return e.attrs[i].value != nullptr ? e.attrs[i].value : "";
        }
    }
    return nullptr;
}

// The local name must be exactly "Signature", with case. The prefix length is the name length
// minus 10, which is the nine letters of "Signature" plus the colon. For example, "ds:Signature"
// has 12 characters, giving prefix "ds" of length 2. The name itself serves as the prefix pointer
// because the prefix begins the name.
bool isDsigSignature(const dci_xml_node *node)
{
    if (!isElement(node) || std::strcmp(node->value.element.local_name, "Signature") != 0)
        return false;
    const char *name = node->value.element.name;
    const size_t prefixLength = node->value.element.local_name == name ? 0 : std::strlen(name) - 10;
    const char *uri = lookupNamespace(node, name, prefixLength);
    return uri != nullptr && std::strcmp(uri, kDsigNamespace) == 0;
}

// Declaration elements are passed through by stepping into their first element child. The result
// is the first element that is not a declaration, or null.
const dci_xml_node *documentElement(const dci_xml_node *node)
{
    while (isElement(node) && isDeclaration(node)) {
        const dci_xml_node *child = node->child;
        while (child != nullptr && !isElement(child))
            child = child->next;
        node = child;
    }
    return isElement(node) ? node : nullptr;
}

// The constructor pushes this object onto the thread's stack and the destructor pops it. Objects
// must therefore be destroyed in the reverse order of construction, as scoped objects are.
FirstError::FirstError() : m_outer(t_firstError)
{
    t_firstError = this;
}

FirstError::~FirstError()
{
    t_firstError = m_outer;
}

// Only the first message is kept, and every later one is ignored. A trailing '!' is dropped, so
// "Bad name!" is stored as "Bad name". If copying runs out of memory, the text is left empty, yet
// the message still counts as taken.
void FirstError::take(const char *message)
{
    if (m_taken || message == nullptr)
        return;
    m_taken = true;
    try {
        m_text = message;
        if (!m_text.empty() && m_text.back() == '!')
            m_text.pop_back();
    } catch (const std::bad_alloc &) {
        m_text.clear();
    }
}

} // namespace dci_xml_detail

extern "C" {

// The local name points into the same copy, just after the first colon, so releaseNode frees only
// the name. For example, "a:b" gives "b", and "a:b:c" gives "b:c". A null parent makes a detached
// root.
dci_xml_node *dci_xml_new_element(dci_xml_node *parent, const char *name)
{
    if (name == nullptr)
        return nullptr;
    char *copy = strdup(name);
    if (copy == nullptr)
        return nullptr;
    dci_xml_node *node = newNode(parent, DCI_XML_ELEMENT);
    if (node == nullptr) {
        std::free(copy);
        return nullptr;
    }
    node->value.element.name = copy;
    const char *colon = std::strchr(copy, ':');
    node->value.element.local_name = colon != nullptr ? copy + (colon - copy) + 1 : copy;
    return node;
}

// Unlike elements and custom nodes, an opaque node needs a parent.
dci_xml_node *dci_xml_new_opaque(dci_xml_node *parent, const char *text)
{
    if (parent == nullptr || text == nullptr)
        return nullptr;
    char *copy = strdup(text);
    if (copy == nullptr)
        return nullptr;
    dci_xml_node *node = newNode(parent, DCI_XML_OPAQUE);
    if (node == nullptr) {
        std::free(copy);
        return nullptr;
    }
    node->value.opaque = copy;
    return node;
}

// A positive whitespace value makes dci_xml_get_text put one space before this word.
dci_xml_node *dci_xml_new_text(dci_xml_node *parent, int whitespace, const char *word)
{
    if (parent == nullptr || word == nullptr)
        return nullptr;
    char *copy = strdup(word);
    if (copy == nullptr)
        return nullptr;
    dci_xml_node *node = newNode(parent, DCI_XML_TEXT);
    if (node == nullptr) {
        std::free(copy);
        return nullptr;
    }
    node->value.text.whitespace = whitespace;
    node->value.text.string = copy;
    return node;
}

// The node takes ownership of the formatted text, which came from malloc inside dci_xml_vformat.
dci_xml_node *dci_xml_new_textf(dci_xml_node *parent, int whitespace, const char *format, ...)
{
    if (parent == nullptr || format == nullptr)
        return nullptr;
    va_list args;
    va_start(args, format);
    char *word = dci_xml_vformat(format, args);
    va_end(args);
    if (word == nullptr)
        return nullptr;
    dci_xml_node *node = newNode(parent, DCI_XML_TEXT);
    if (node == nullptr) {
        std::free(word);
        return nullptr;
    }
    node->value.text.whitespace = whitespace;
    node->value.text.string = word;
    return node;
}

dci_xml_node *dci_xml_new_integer(dci_xml_node *parent, int value)
{
    if (parent == nullptr)
        return nullptr;
    dci_xml_node *node = newNode(parent, DCI_XML_INTEGER);
    if (node != nullptr)
        node->value.integer = value;
    return node;
}

dci_xml_node *dci_xml_new_real(dci_xml_node *parent, double value)
{
    if (parent == nullptr)
        return nullptr;
    dci_xml_node *node = newNode(parent, DCI_XML_REAL);
    if (node != nullptr)
        node->value.real = value;
    return node;
}

// The parent may be null. Data set here is passed to destroy when the node is deleted.
dci_xml_node *dci_xml_new_custom(dci_xml_node *parent, void *data, dci_xml_destroy_cb destroy)
{
    dci_xml_node *node = newNode(parent, DCI_XML_CUSTOM);
    if (node != nullptr) {
        node->value.custom.data = data;
        node->value.custom.destroy = destroy;
    }
    return node;
}

// The node is first detached from any current parent, so calling this moves it. A where value
// other than before or after leaves it detached. A reference that is not a child of this parent is
// ignored, so before then means first and after means last. For example, with children A and B,
// adding N before B gives A, N, B.
void dci_xml_add(dci_xml_node *parent, int where, dci_xml_node *ref, dci_xml_node *node)
{
    if (parent == nullptr || node == nullptr)
        return;
    dci_xml_remove(node);
    if (where != DCI_XML_ADD_BEFORE && where != DCI_XML_ADD_AFTER)
        return;
    node->parent = parent;
    if (ref != nullptr && ref->parent != parent)
        ref = nullptr;
    if (where == DCI_XML_ADD_BEFORE) {
        dci_xml_node *after = ref != nullptr ? ref : parent->child;
        node->next = after;
        node->prev = after != nullptr ? after->prev : nullptr;
        if (node->prev != nullptr)
            node->prev->next = node;
        else
            parent->child = node;
        if (after != nullptr)
            after->prev = node;
        else
            parent->last_child = node;
    } else {
        dci_xml_node *before = ref != nullptr ? ref : parent->last_child;
        node->prev = before;
        node->next = before != nullptr ? before->next : nullptr;
        if (node->next != nullptr)
            node->next->prev = node;
        else
            parent->last_child = node;
        if (before != nullptr)
            before->next = node;
        else
            parent->child = node;
    }
}

// A detached node is left alone. The parent's first and last child pointers are updated when the
// node sits at an end. The links are cleared so the node can be added again, and its own children
// stay with it.
void dci_xml_remove(dci_xml_node *node)
{
    if (node == nullptr || node->parent == nullptr)
        return;
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        node->parent->child = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        node->parent->last_child = node->prev;
    node->parent = nullptr;
    node->prev = nullptr;
    node->next = nullptr;
}

// The subtree root is detached first so its former siblings stay linked.
void dci_xml_delete(dci_xml_node *node)
{
    if (node == nullptr)
        return;
    dci_xml_remove(node);
    // Iterative post-order release: a deep tree never exhausts the stack.
    dci_xml_node *current = node;
    // Each pass goes down to a leaf, releases it, makes the leaf's next sibling its parent's first
    // child, and returns to the parent, which then goes down again. For example, with R holding A
    // and B: A is released and R.child becomes B; then B is released and R.child and R.last_child
    // become null; then R is released with up null, which ends the loop.
    while (current != nullptr) {
        if (current->child != nullptr) {
            current = current->child;
            continue;
        }
        dci_xml_node *up = current == node ? nullptr : current->parent;
        if (up != nullptr) {
            up->child = current->next;
            if (up->child != nullptr)
                up->child->prev = nullptr;
            else
                up->last_child = nullptr;
        }
        releaseNode(current);
        current = up;
    }
}

// Names match ignoring case, and the first match wins. A null result comes both from a missing
// attribute and from a valueless one.
const char *dci_xml_get_attr(const dci_xml_node *node, const char *name)
{
    if (!isElement(node) || name == nullptr)
        return nullptr;
    const dci_xml_element &e = node->value.element;
    for (int i = 0; i < e.num_attrs; ++i)
        if (dci_xml_detail::equalsIgnoringCase(e.attrs[i].name, name))
            return e.attrs[i].value;
    return nullptr;
}

// Unlike dci_xml_get_attr, names are matched here with case. Setting "ID" on an element that has
// "id" therefore appends a second attribute.
void dci_xml_set_attr(dci_xml_node *node, const char *name, const char *value)
{
    if (!isElement(node) || name == nullptr)
        return;
    dci_xml_element &e = node->value.element;
    for (int i = 0; i < e.num_attrs; ++i) {
        if (std::strcmp(e.attrs[i].name, name) != 0)
            continue;
        char *copy = copyText(value);
        if (value != nullptr && copy == nullptr)
            dci_xml_error("Unable to allocate memory for attribute '%s' in element %s!",
                          zovadu::shownText(name, '\'').c_str(), zovadu::shownText(e.name).c_str());
        std::free(e.attrs[i].value);
        e.attrs[i].value = copy;
        return;
    }
    dci_xml_detail::appendAttr(node, name, value);
}

// Namespace declarations sort ahead of all other attributes, and each group is in byte order. For
// example, "xmlns:a" comes before "id", and "b" comes before "c".
int dci_xml_attr_compare(const void *a, const void *b)
{
    const char *left = static_cast<const dci_xml_attr *>(a)->name;
    const char *right = static_cast<const dci_xml_attr *>(b)->name;
    const bool leftNs = isNamespaceName(left);
    const bool rightNs = isNamespaceName(right);
    if (leftNs != rightNs)
        return leftNs ? -1 : 1;
    return std::strcmp(left, right);
}

void dci_xml_sort_attrs(dci_xml_node *node)
{
    if (!isElement(node) || node->value.element.num_attrs < 2)
        return;
    std::qsort(node->value.element.attrs, node->value.element.num_attrs, sizeof(dci_xml_attr), dci_xml_attr_compare);
}

// Null arguments give 0. The value is compared with case, while the name is looked up ignoring
// case.
int dci_xml_attr_equals(const dci_xml_node *node, const char *name, const char *value)
{
    if (node == nullptr || name == nullptr || value == nullptr)
        return 0;
    const char *found = dci_xml_get_attr(node, name);
    return found != nullptr && std::strcmp(found, value) == 0 ? 1 : 0;
}

// The node and then each ancestor is tested, and the result is 1 as soon as any of them holds the
// attribute with that value.
int dci_xml_attr_equals_inherited(const dci_xml_node *node, const char *name, const char *value)
{
    for (; node != nullptr; node = node->parent)
        if (dci_xml_attr_equals(node, name, value) != 0)
            return 1;
    return 0;
}

// A pre-order walk bounded by top: it never climbs past top, and top itself leads only into its
// children. A descend of 0 skips the node's children.
dci_xml_node *dci_xml_walk_next(dci_xml_node *node, dci_xml_node *top, int descend)
{
    if (node == nullptr)
        return nullptr;
    if (descend != 0 && node->child != nullptr)
        return node->child;
    if (node == top)
        return nullptr;
    if (node->next != nullptr)
        return node->next;
    for (dci_xml_node *up = node->parent; up != nullptr && up != top; up = up->parent)
        if (up->next != nullptr)
            return up->next;
    return nullptr;
}

// The reverse of the walk above: it goes to the previous sibling, or to that sibling's deepest
// last descendant when descending, and otherwise to the parent, stopping at top.
dci_xml_node *dci_xml_walk_prev(dci_xml_node *node, dci_xml_node *top, int descend)
{
    if (node == nullptr || node == top)
        return nullptr;
    if (node->prev != nullptr) {
        node = node->prev;
        if (descend != 0)
            while (node->last_child != nullptr)
                node = node->last_child;
        return node;
    }
    return node->parent == top ? nullptr : node->parent;
}

// The search starts after node, so node itself is never tested, and a value without an attribute
// name is refused. Only DCI_XML_DESCEND searches the whole subtree. Any other nonzero descend
// enters node's first child and then moves across siblings only.
dci_xml_node *dci_xml_find_element(dci_xml_node *node, dci_xml_node *top, const char *name, const char *attr,
                                   const char *value, int descend)
{
    if (node == nullptr || top == nullptr || (value != nullptr && attr == nullptr))
        return nullptr;
    dci_xml_node *candidate = dci_xml_walk_next(node, top, descend != 0 ? 1 : 0);
    while (candidate != nullptr) {
        if (elementMatches(candidate, name, attr, value))
            return candidate;
        candidate = descend == DCI_XML_DESCEND ? dci_xml_walk_next(candidate, top, 1) : candidate->next;
    }
    return nullptr;
}

// Two passes, one to measure and one to copy, both stopping at the first child that is neither
// opaque nor text so that their sizes agree. For example, text children "a" (whitespace 0) and "b"
// (whitespace 1) give "a b". The caller frees the result.
char *dci_xml_get_text(const dci_xml_node *node)
{
    if (node == nullptr || node->child == nullptr)
        return nullptr;
    size_t length = 0;
    const dci_xml_node *child = node->child;
    for (; child != nullptr; child = child->next) {
        if (child->type == DCI_XML_OPAQUE)
            length += std::strlen(child->value.opaque);
        else if (child->type == DCI_XML_TEXT)
            length += (child->value.text.whitespace > 0 ? 1 : 0) + std::strlen(child->value.text.string);
        else
            break;
    }
    auto *text = static_cast<char *>(std::malloc(length + 1));
    if (text == nullptr)
        return nullptr;
    char *out = text;
    for (child = node->child; child != nullptr; child = child->next) {
        const char *part;
        if (child->type == DCI_XML_OPAQUE) {
            part = child->value.opaque;
        } else if (child->type == DCI_XML_TEXT) {
            if (child->value.text.whitespace > 0)
                *out++ = ' ';
            part = child->value.text.string;
        } else {
            break;
        }
        const size_t n = std::strlen(part);
        std::memcpy(out, part, n);
        out += n;
    }
    *out = '\0';
    return text;
}

// The buffer is always terminated. The loop runs only while the length is below size-7, and each
// part is clipped to size-4-length. For example, with size 10 and a part "abcdefghij", room is 6
// and "abcdef" is copied; since 6 is not below 3, the loop stops.
char *dci_xml_get_text_buf(const dci_xml_node *node, char *buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return buffer;
    buffer[0] = '\0';
    buffer[size - 1] = '\0';
    if (node == nullptr || node->child == nullptr)
        return buffer;
    int length = 0;
    for (const dci_xml_node *child = node->child; child != nullptr && length < size - 7; child = child->next) {
        const char *part;
        if (child->type == DCI_XML_OPAQUE) {
            part = child->value.opaque;
        } else if (child->type == DCI_XML_TEXT) {
            if (child->value.text.whitespace > 0)
                buffer[length++] = ' ';
            part = child->value.text.string;
        } else {
            break;
        }
        const int room = size - 4 - length;
        int n = static_cast<int>(std::strlen(part));
        if (n > room)
            n = room;
        if (n > 0) {
            std::memcpy(buffer + length, part, n);
            length += n;
        }
        buffer[length] = '\0';
    }
    buffer[length] = '\0';
    return buffer;
}

// These callbacks return a fixed node type for every node, whatever the node passed in.
int dci_xml_integer_cb(dci_xml_node *)
{
    return DCI_XML_INTEGER;
}

int dci_xml_opaque_cb(dci_xml_node *)
{
    return DCI_XML_OPAQUE;
}

int dci_xml_real_cb(dci_xml_node *)
{
    return DCI_XML_REAL;
}

int dci_xml_opaque_type(dci_xml_node *)
{
    return DCI_XML_OPAQUE;
}

// A null format or a formatting failure drops the message silently. The text is freed after the
// callback returns, so a callback that keeps it must copy it.
void dci_xml_error(const char *format, ...)
{
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    char *message = dci_xml_vformat(format, args);
    va_end(args);
    if (message == nullptr)
        return;
    if (t_firstError != nullptr)
        t_firstError->take(message);
    if (g_errorCallback != nullptr)
        g_errorCallback(message);
    else
        std::fprintf(stderr, "mxml: %s\n", message);
    std::free(message);
}

void dci_xml_set_error_callback(dci_xml_error_cb callback)
{
    g_errorCallback = callback;
}

// The first vsnprintf consumes args, so a copy is taken for a second pass. A length equal to the
// buffer size has left no room for the terminator and also takes the second pass. The caller frees
// the result.
char *dci_xml_vformat(const char *format, va_list args)
{
    char small[DCI_XML_FORMAT_BUFFER];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return nullptr;
    }
    if (length < DCI_XML_FORMAT_BUFFER) {
        va_end(again);
        return strdup(small);
    }
    auto *text = static_cast<char *>(std::calloc(static_cast<size_t>(length) + 1, 1));
    if (text != nullptr)
        std::vsnprintf(text, static_cast<size_t>(length) + 1, format, again);
    va_end(again);
    return text;
}

// Both handlers are replaced together, and passing null for one clears it.
void dci_xml_set_custom_handlers(dci_xml_custom_load_cb load, dci_xml_custom_save_cb save)
{
    g_customLoad = load;
    g_customSave = save;
}

} // extern "C"
