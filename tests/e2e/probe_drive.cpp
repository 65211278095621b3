// The drive stand-in of the probe build, a copy of Kelvorn made for the end-to-end tests only.
// Its answer comes from the environment the test starts it with:
//   KELVORN_PROBE_ANSWER   the identity text the drive answers with (bytes 8 on of the data)
//   KELVORN_PROBE_FAIL     "open" or "request" to make that step fail
// The message dialog is the real one.
#include <windows.h>

#include <cstring>

#include "check/drive_io.h"
#include "check/inquiry_block.h"
#include "vcl/show_message.h"

namespace {
bool FailureIs(const char* step) {
  char value[32];
  const DWORD length = GetEnvironmentVariableA("KELVORN_PROBE_FAIL", value, sizeof value);
  return length > 0 && length < sizeof value && lstrcmpiA(value, step) == 0;
}
}  // namespace

namespace drive_io {
HANDLE Open(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  if (FailureIs("open")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // A real kernel handle, so that the program's handle count shows what it keeps open.
  return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

BOOL Control(HANDLE device, DWORD, LPVOID in, DWORD, LPVOID, DWORD, LPDWORD returned,
             LPOVERLAPPED) {
  if (device == INVALID_HANDLE_VALUE || FailureIs("request")) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  auto* header = static_cast<TScsiPassThroughDirect*>(in);
  auto* data = static_cast<uint8_t*>(header->DataBuffer);
  char identity[64] = {};
  const DWORD length = GetEnvironmentVariableA("KELVORN_PROBE_ANSWER", identity, sizeof identity);
  if (length >= sizeof identity) return FALSE;
  data[0] = 0x00;  // a disk
  data[4] = 0x1F;  // 36 bytes in all
  std::memcpy(data + 8, identity, length < 56 ? length : 56);
  if (returned) *returned = sizeof(TScsiPassThroughDirect);
  return TRUE;
}

BOOL Close(HANDLE handle) {
  return CloseHandle(handle);
}

void Show(const char* text) {
  ShowMessage(text);
}
}  // namespace drive_io
