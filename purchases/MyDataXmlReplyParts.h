#pragma once

// Private to the sources of the myDATA reply reader (MyDataXmlParser.h): the
// names a loaded reply's elements carry, the texts they hold, and the
// records read from them.

#include "purchases/MyDataXmlParser.h"

#include <pugixml.hpp>
#include <string>

namespace qv::purchases::xmlreply {

// The name prefix that stands for a namespace after loading.
const char* prefixOf(XmlNs ns);

// The element's text: its text and CDATA children, trimmed of characters up
// to the blank. A comment inside a value is skipped.
std::string rawText(pugi::xml_node element);

// One page of documents from the root of RequestDocs / RequestTransmittedDocs.
TRequestedDoc readRequestedPage(pugi::xml_node root);
// The responses of a ResponseDoc, whatever their namespace.
TResponseDoc readResponseDoc(pugi::xml_node root);

} // namespace qv::purchases::xmlreply
