// Refusals of the ETM and KDM readers: each names the element and the line
// of the document where it stands.
#include "dbetm.h"
#include "dbetm_internal.h"

#include <string>

namespace zovadu {

std::string lineOf(const dci_xml_node *element)
{
    const int line = element != nullptr && element->type == DCI_XML_ELEMENT ? element->value.element.line : 0;
    return line > 0 ? " on line " + std::to_string(line) : std::string();
}

const char *nameOf(const dci_xml_node *element)
{
    return element != nullptr && element->type == DCI_XML_ELEMENT ? element->value.element.name : "?";
}

int missing(dbetm *etm, const char *name, const dci_xml_node *within)
{
    dbetm_set_error(etm, "<%s> xml tag expected in <%s>%s", name, nameOf(within), lineOf(within).c_str());
    return -1;
}

int invalid(dbetm *etm, const dci_xml_node *element, const char *text)
{
    dbetm_set_error(etm, "Invalid <%s> xml tag%s: \"%s\"", nameOf(element), lineOf(element).c_str(),
                    text != nullptr ? text : "");
    return -1;
}

dci_xml_node *requiredChild(dbetm *etm, dci_xml_node *parent, const char *name)
{
    dci_xml_node *found = nullptr;
    for (dci_xml_node *child = parent != nullptr ? parent->child : nullptr; child != nullptr; child = child->next) {
        if (!nameMatches(child, name))
            continue;
        if (found != nullptr) {
            dbetm_set_error(etm, "<%s> xml tag repeated%s", name, lineOf(child).c_str());
            return nullptr;
        }
        found = child;
    }
    if (found == nullptr)
        missing(etm, name, parent);
    return found;
}

} // namespace zovadu
