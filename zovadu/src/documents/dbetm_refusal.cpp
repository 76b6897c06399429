// Refusals of the ETM and KDM readers: each names the element and the line
// of the document where it stands; a text it quotes is shown as it stands.
#include <zovadu/dbetm.h>
#include "dbetm_internal.h"

#include <zovadu/cxx/message_text.h>

#include <string>

namespace zovadu {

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

int repeated(dbetm *etm, const char *name, const dci_xml_node *second)
{
    dbetm_set_error(etm, "<%s> xml tag repeated%s", name, lineOf(second).c_str());
    return -1;
}

} // namespace zovadu
