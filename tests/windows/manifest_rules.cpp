/*
 * Judges the text of an application manifest by a fixed set of rules and returns a list of faults,
 * each with the rule's name and what was found. The text is first read as strict XML; a document
 * that is malformed or has another root element yields that one fault and no more. Otherwise a
 * Judge takes the rules one after another, and they all add to the same list, so one call can
 * report several independent faults. Elements are matched by namespace as well as name.
 */
#include "manifest_rules.h"

#include <cstdlib>

#include "strict_xml.h"

namespace {

const std::string kAsmV1 = "urn:schemas-microsoft-com:asm.v1";
const std::string kAsmV2 = "urn:schemas-microsoft-com:asm.v2";
const std::string kAsmV3 = "urn:schemas-microsoft-com:asm.v3";
const std::string kCompatibility = "urn:schemas-microsoft-com:compatibility.v1";
const std::string kWindowsSettings2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";

// The systems a supportedOS entry may name.
const char* const kKnownSystems[] = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
};

// Changes A to Z only and ignores the locale, which is enough for the GUIDs, architectures and
// keywords compared here.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return text;
}

std::string Trimmed(const std::string& text) {
  const char* const space = " \t\r\n";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  // For " true\n" the first kept character is at 1 and the last at 4, so 4 - 1 + 1 = 4 characters
  // are taken.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string Named(const XmlElement& element) {
  return "{" + element.space + "}" + element.name;
}

// The value of an attribute, or "(none)" where it is missing.
std::string ValueOf(const XmlElement& element, const char* name) {
  const XmlAttribute* attribute = element.Attribute(name);
  // "(none)" equals none of the values the rules accept, so a missing attribute fails the same
  // comparison as a wrong one and reads clearly in the fault.
  return attribute ? attribute->value : "(none)";
}

// Four decimal numbers, each at most 65535, between dots.
bool IsAssemblyVersion(const std::string& version) {
  size_t parts = 0, start = 0;
  while (true) {
    const size_t dot = version.find('.', start);
    // Without a further dot the count is npos, which takes the rest of the text.
    const std::string part = version.substr(start, dot == std::string::npos ? dot : dot - start);
    // At most five digits reach atol, so it cannot overflow; 99999 passes the length test and is
    // refused by its value. An empty part catches "1..0.0" as well as a dot at the end.
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != part.npos ||
        std::atol(part.c_str()) > 65535) {
      return false;
    }
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

// Every element of that name in that namespace, at any depth below `element`.
void Descendants(const XmlElement& element, const std::string& space, const std::string& name,
                 std::vector<const XmlElement*>& found) {
  for (const XmlElement& child : element.children) {
    // Stores pointers into the tree, so the document must outlive the list. A match is searched
    // below as well, in case another is nested in it.
    if (child.space == space && child.name == name) found.push_back(&child);
    Descendants(child, space, name, found);
  }
}

// Good for one manifest: faults_ is never emptied, so a second call of Faults would repeat the
// first one's findings.
class Judge {
 public:
  explicit Judge(const std::string& architecture) : architecture_(architecture) {}

  std::vector<ManifestFault> Faults(const std::string& manifest) {
    // Local to this call; the element pointers that the rules gather point into it and are used
    // only before it goes.
    const XmlDocument document = ReadStrictXml(manifest);
    if (!document.wellFormed) {
      Fault("well-formed", document.fault);
      return faults_;
    }
    const XmlElement& root = document.root;
    // Windows judges nothing else of a document that is not an assembly manifest.
    if (root.space != kAsmV1 || root.name != "assembly") {
      Fault("root", "the root element is " + Named(root));
      return faults_;
    }
    if (ValueOf(root, "manifestVersion") != "1.0") {
      Fault("manifestVersion", ValueOf(root, "manifestVersion"));
    }
    // The rules do not depend on each other; their order only sets the order of the faults.
    ProgramIdentity(root);
    CommonControls(root);
    RunLevel(root);
    SupportedSystems(root);
    DpiAware(root);
    return faults_;
  }

 private:
  void Fault(const char* rule, const std::string& detail) { faults_.push_back({rule, detail}); }

  void ProgramIdentity(const XmlElement& root) {
    const auto identities = root.Children(kAsmV1, "assemblyIdentity");
    // With none or several there is no single identity to judge, so the count is the only fault
    // reported.
    if (identities.size() != 1) {
      Fault("identity", std::to_string(identities.size()) + " assemblyIdentity elements");
      return;
    }
    const XmlElement& identity = *identities[0];
    if (ValueOf(identity, "type") != "win32") Fault("identity.type", ValueOf(identity, "type"));
    const XmlAttribute* name = identity.Attribute("name");
    if (!name || name->value.empty()) Fault("identity.name", "no name");
    if (!IsAssemblyVersion(ValueOf(identity, "version"))) {
      Fault("identity.version", ValueOf(identity, "version"));
    }
    const std::string machine = ValueOf(identity, "processorArchitecture");
    // Only the manifest's side is lowered, so architecture_ must come in lower case: "AMD64" then
    // fits "amd64". A "*" fits any program.
    if (machine != "*" && Lower(machine) != architecture_) {
      Fault("identity.architecture", machine + " for a program of " + architecture_);
    }
  }

  void CommonControls(const XmlElement& root) {
    // Collected across all dependencies, so it does not matter how they are grouped; dependencies
    // on other assemblies are passed over.
    std::vector<const XmlElement*> found;
    for (const XmlElement* dependency : root.Children(kAsmV1, "dependency")) {
      for (const XmlElement* dependent : dependency->Children(kAsmV1, "dependentAssembly")) {
        for (const XmlElement* identity : dependent->Children(kAsmV1, "assemblyIdentity")) {
          if (ValueOf(*identity, "name") == "Microsoft.Windows.Common-Controls") {
            found.push_back(identity);
          }
        }
      }
    }
    if (found.size() != 1) {
      Fault("common-controls", std::to_string(found.size()) + " dependencies on them");
      return;
    }
    const std::pair<const char*, const char*> kIdentity[] = {
        {"type", "win32"},
        {"version", "6.0.0.0"},
        {"processorArchitecture", "*"},
        {"publicKeyToken", "6595b64144ccf1df"},
        {"language", "*"},
    };
    // Each differing attribute is a fault of its own, and the comparison is exact, including
    // letter case.
    for (const auto& [attribute, value] : kIdentity) {
      if (ValueOf(*found[0], attribute) != value) {
        Fault("common-controls",
              std::string(attribute) + " is " + ValueOf(*found[0], attribute) + ", not " + value);
      }
    }
  }

  void RunLevel(const XmlElement& root) {
    std::vector<const XmlElement*> trust;
    // Either namespace will do, but the total must be one: a trustInfo in each counts as two.
    for (const std::string& space : {kAsmV2, kAsmV3}) {
      for (const XmlElement* element : root.Children(space, "trustInfo")) trust.push_back(element);
    }
    if (trust.size() != 1) {
      Fault("trustInfo", std::to_string(trust.size()) + " trustInfo elements in asm.v2 or asm.v3");
      return;
    }
    std::vector<const XmlElement*> levels;
    // Looked up in the namespace of the trustInfo found, so an asm.v3 element inside an asm.v2
    // trustInfo does not count.
    for (const XmlElement* security : trust[0]->Children(trust[0]->space, "security")) {
      for (const XmlElement* privileges :
           security->Children(trust[0]->space, "requestedPrivileges")) {
        Descendants(*privileges, trust[0]->space, "requestedExecutionLevel", levels);
      }
    }
    // Counted twice to tell a missing level from a misplaced one: outside requestedPrivileges it
    // gives 1 here and 0 in `levels`. Both being 1 means that the only one stands in the right
    // place.
    std::vector<const XmlElement*> anywhere;
    Descendants(*trust[0], trust[0]->space, "requestedExecutionLevel", anywhere);
    if (levels.size() != 1 || anywhere.size() != 1) {
      Fault("executionLevel", std::to_string(anywhere.size()) +
                                  " requestedExecutionLevel elements, " +
                                  std::to_string(levels.size()) + " under requestedPrivileges");
      return;
    }
    const std::string level = ValueOf(*levels[0], "level");
    if (level != "asInvoker" && level != "highestAvailable" && level != "requireAdministrator") {
      Fault("executionLevel", level);
    }
    // Must be written out; leaving it off is reported as "(none)".
    if (ValueOf(*levels[0], "uiAccess") != "false") {
      Fault("uiAccess", ValueOf(*levels[0], "uiAccess"));
    }
  }

  // Listing no system is no fault; only an entry with an unknown or missing Id is one.
  void SupportedSystems(const XmlElement& root) {
    for (const XmlElement* compatibility : root.Children(kCompatibility, "compatibility")) {
      for (const XmlElement* application : compatibility->Children(kCompatibility, "application")) {
        for (const XmlElement* system : application->Children(kCompatibility, "supportedOS")) {
          const std::string id = Lower(ValueOf(*system, "Id"));
          bool known = false;
          for (const char* knownId : kKnownSystems) known = known || id == knownId;
          if (!known) Fault("supportedOS", ValueOf(*system, "Id"));
        }
      }
    }
  }

  void DpiAware(const XmlElement& root) {
    std::vector<const XmlElement*> settings;
    for (const XmlElement* application : root.Children(kAsmV3, "application")) {
      for (const XmlElement* windows : application->Children(kAsmV3, "windowsSettings")) {
        settings.push_back(windows);
      }
    }
    size_t found = 0;
    for (const XmlElement* windows : settings) {
      for (const XmlElement& setting : windows->children) {
        if (setting.name != "dpiAware") continue;
        if (setting.space != kWindowsSettings2005) {
          Fault("dpiAware", "under the namespace " + setting.space);
          // Not counted, so a setting that stands only under a wrong namespace is reported here
          // and again below as 0 found.
          continue;
        }
        ++found;
        // Spaces around the value and its letter case are forgiven, so " True/PM " passes; a fault
        // quotes the text as it was written.
        const std::string value = Lower(Trimmed(setting.text));
        if (value != "true" && value != "false" && value != "true/pm" && value != "false/pm") {
          Fault("dpiAware", "the value " + setting.text);
        }
      }
    }
    // Unlike the supported systems, this setting is required, and exactly once.
    if (found != 1) Fault("dpiAware", std::to_string(found) + " under its namespace");
  }

  const std::string architecture_;
  std::vector<ManifestFault> faults_;
};

}  // namespace

// An empty result means that no rule was broken. A new Judge for each call keeps the faults of
// different manifests apart.
std::vector<ManifestFault> ManifestFaults(const std::string& manifest,
                                          const std::string& architecture) {
  return Judge(architecture).Faults(manifest);
}
