// Refusals of the ETM and KDM readers: each names the element and the line
// of the document where it stands; a text it quotes is shown as it stands.
// Also the one rule for elements a document holds once.
#include "dbetm.h"
#include "dbetm_internal.h"

#include "shown_text.h"

#include <string>

namespace zovadu {

namespace {

// The next element of that name after `from` where `within` says, below
// `parent`; the first one when `from` is the parent itself.
dci_xml_node *nextOf(dci_xml_node *from, dci_xml_node *parent, const char *name, Within within)
{
    if (within == Within::Descendants)
        return dci_xml_find_element(from, parent, name, nullptr, nullptr, DCI_XML_DESCEND);
    for (dci_xml_node *node = from == parent ? parent->child : from->next; node != nullptr; node = node->next)
        if (nameMatches(node, name))
            return node;
    return nullptr;
}

} // namespace

std::string lineOf(const dci_xml_node *element)
{
    const int line = element != nullptr && element->type == DCI_XML_ELEMENT ? element->value.element.line : 0;
    return line > 0 ? " on line " + std::to_string(line) : std::string();
}

std::string nameOf(const dci_xml_node *element)
{
    return element != nullptr && element->type == DCI_XML_ELEMENT ? shownText(element->value.element.name) : "?";
}

int missing(dbetm *etm, const char *name, const dci_xml_node *within)
{
    dbetm_set_error(etm, "<%s> xml tag expected in <%s>%s", name, nameOf(within).c_str(), lineOf(within).c_str());
    return -1;
}

int invalid(dbetm *etm, const dci_xml_node *element, const char *text)
{
    dbetm_set_error(etm, "Invalid <%s> xml tag%s: \"%s\"", nameOf(element).c_str(), lineOf(element).c_str(),
                    shownText(text, '"').c_str());
    return -1;
}

bool onlyOne(dbetm *etm, dci_xml_node *parent, const char *name, Within within, Presence presence, dci_xml_node *&found)
{
    found = parent != nullptr ? nextOf(parent, parent, name, within) : nullptr;
    if (found == nullptr) {
        if (presence == Presence::Optional)
            return true;
        missing(etm, name, parent);
        return false;
    }
    if (dci_xml_node *second = nextOf(found, parent, name, within)) {
        dbetm_set_error(etm, "<%s> xml tag repeated%s", name, lineOf(second).c_str());
        found = nullptr;
        return false;
    }
    return true;
}

bool issuerSerialOf(dbetm *etm, dci_xml_node *pair, dci_xml_node *&issuer, dci_xml_node *&serial)
{
    return onlyOne(etm, pair, "X509IssuerName", Within::Descendants, Presence::Optional, issuer)
           && onlyOne(etm, pair, "X509SerialNumber", Within::Descendants, Presence::Optional, serial);
}

dci_xml_node *requiredChild(dbetm *etm, dci_xml_node *parent, const char *name)
{
    dci_xml_node *found;
    return onlyOne(etm, parent, name, Within::Children, Presence::Required, found) ? found : nullptr;
}

dci_xml_node *requiredBelow(dbetm *etm, dci_xml_node *parent, const char *name)
{
    dci_xml_node *found;
    return onlyOne(etm, parent, name, Within::Descendants, Presence::Required, found) ? found : nullptr;
}

} // namespace zovadu
