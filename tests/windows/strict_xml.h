// A reader of XML 1.0 with namespaces that refuses what a conforming reader must refuse, so that
// a manifest is judged by the document it is and not by what a lenient loader makes of it.
// Document type declarations are refused too: application manifests have none.
#pragma once

#include <string>
#include <vector>

struct XmlAttribute {
  std::string space;  // the namespace its prefix names; empty when unprefixed
  std::string name;   // without its prefix
  std::string value;  // with references resolved and white space normalised
};

struct XmlElement {
  std::string space;                     // the namespace it is in, or empty
  std::string name;                      // without its prefix
  std::vector<XmlAttribute> attributes;  // xmlns declarations are not among them
  std::string text;                      // its own character data, children's left out
  std::vector<XmlElement> children;

  // The unprefixed attribute of that name, or nullptr.
  const XmlAttribute* Attribute(const std::string& attributeName) const;
  // Its children in that namespace under that name.
  std::vector<const XmlElement*> Children(const std::string& childSpace,
                                          const std::string& childName) const;
};

struct XmlDocument {
  bool wellFormed = false;
  std::string fault;  // why it is not, with the byte offset where that was seen
  XmlElement root;
};

// Reads a document held in UTF-8; a byte order mark may lead, and an XML declaration that names
// an encoding must name UTF-8.
XmlDocument ReadStrictXml(const std::string& bytes);
