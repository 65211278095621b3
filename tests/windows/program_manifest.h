// What a program tells the loader about itself before it runs: its manifest resource and the
// machine its header names, read from the file as the loader finds them.
#pragma once

#include <windows.h>

#include <fstream>
#include <string>

// The program's RT_MANIFEST resource 1, the one the loader applies to a process; empty when it
// has none.
inline std::string ProgramManifest(const std::wstring& program) {
  std::string manifest;
  HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!image) return manifest;
  if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    if (const void* data = LockResource(LoadResource(image, found))) {
      manifest.assign(static_cast<const char*>(data), SizeofResource(image, found));
    }
  }
  FreeLibrary(image);
  return manifest;
}

// The machine of the program's PE header as manifests name it ("x86", "amd64"), or what else it
// holds in hexadecimal.
inline std::string ProgramMachine(const std::wstring& program) {
  std::ifstream file(program.c_str(), std::ios::binary);
  char dos[64] = {};
  if (!file.read(dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return "not a program";
  const unsigned long header =
      static_cast<unsigned char>(dos[60]) | static_cast<unsigned char>(dos[61]) << 8 |
      static_cast<unsigned char>(dos[62]) << 16 |
      static_cast<unsigned long>(static_cast<unsigned char>(dos[63])) << 24;
  char signature[6] = {};
  if (!file.seekg(header) || !file.read(signature, sizeof signature) ||
      std::string(signature, 4) != std::string("PE\0\0", 4)) {
    return "not a PE program";
  }
  const unsigned machine =
      static_cast<unsigned char>(signature[4]) | static_cast<unsigned char>(signature[5]) << 8;
  if (machine == IMAGE_FILE_MACHINE_I386) return "x86";
  if (machine == IMAGE_FILE_MACHINE_AMD64) return "amd64";
  char other[16];
  wsprintfA(other, "0x%04x", machine);
  return other;
}
