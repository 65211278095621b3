// The documented rules of an application manifest that Windows holds a program to before it
// starts it, judged on the manifest's own XML rather than on what a loader accepts.
#pragma once

#include <string>
#include <vector>

struct ManifestFault {
  std::string rule;    // which rule: "well-formed", "root", "identity.type", ...
  std::string detail;  // what the manifest says instead
};

// Every rule the manifest breaks; none when it keeps them all. `architecture` is the program's
// machine as manifests name it: "x86" or "amd64".
std::vector<ManifestFault> ManifestFaults(const std::string& manifest,
                                          const std::string& architecture);
