#include "screen.h"

#include <cstdint>
#include <cstdio>

#include <gtest/gtest.h>

#include "message_box.h"

namespace {
// The system's name for OK, learnt before any test puts the program's box up: learnt later, the
// box it is learnt from would take the focus from the program's.
class SystemOkLearnt : public testing::Environment {
 public:
  void SetUp() override { LearnSystemOkText(); }
};
const testing::Environment* const kSystemOkLearnt =
    testing::AddGlobalTestEnvironment(new SystemOkLearnt);

// A minimal PNG: stored (uncompressed) deflate blocks are all a screenshot needs.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian(out, Crc32(body.data(), body.size()));
}

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgbRows) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  PutChunk(png, "IHDR", header);

  std::vector<uint8_t> zlib = {0x78, 0x01};
  uint32_t a = 1, b = 0;
  for (uint8_t byte : rgbRows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (size_t offset = 0; offset < rgbRows.size() || offset == 0;) {
    const size_t size = rgbRows.size() - offset < 65535 ? rgbRows.size() - offset : 65535;
    const bool last = offset + size == rgbRows.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(static_cast<uint8_t>(size));
    zlib.push_back(static_cast<uint8_t>(size >> 8));
    zlib.push_back(static_cast<uint8_t>(~size));
    zlib.push_back(static_cast<uint8_t>(~size >> 8));
    zlib.insert(zlib.end(), rgbRows.begin() + offset, rgbRows.begin() + offset + size);
    offset += size;
    if (last) break;
  }
  PutBigEndian(zlib, (b << 16) | a);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

BOOL CALLBACK NoteUnpainted(HWND child, LPARAM lParam) {
  if (GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(lParam) = true;
  return TRUE;
}

// A first paint takes milliseconds; one that has not come by then is said, and the test goes on
// (the real-disk guest's checks, where everything is slow, read no pixels).
constexpr DWORD kFirstPaintWaitMs = 2000;

// The window and every control in it have painted all they were asked to.
bool HasPainted(HWND window) {
  bool unpainted = GetUpdateRect(window, nullptr, FALSE) != FALSE;
  EnumChildWindows(window, NoteUnpainted, reinterpret_cast<LPARAM>(&unpainted));
  return !unpainted;
}
}  // namespace

RunningProgram::RunningProgram(const std::wstring& path,
                               const std::vector<std::wstring>& environment,
                               const std::wstring& windowClass, DWORD windowWaitMs) {
  std::vector<wchar_t> block;
  wchar_t* inherited = GetEnvironmentStringsW();
  for (const wchar_t* entry = inherited; *entry; entry += lstrlenW(entry) + 1) {
    block.insert(block.end(), entry, entry + lstrlenW(entry) + 1);
  }
  FreeEnvironmentStringsW(inherited);
  // The programs ask for the highest rights their user has, which CreateProcess cannot grant: from
  // a test that lacks them, Windows would refuse to start them rather than ask. They run with the
  // test's own rights.
  std::vector<std::wstring> entries = {L"__COMPAT_LAYER=RunAsInvoker"};
  entries.insert(entries.end(), environment.begin(), environment.end());
  for (const std::wstring& entry : entries) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0);
  }
  block.push_back(0);

  std::wstring commandLine = L"\"" + path + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process_)) {
    std::fwprintf(stderr, L"cannot start %ls: error %lu\n", path.c_str(), GetLastError());
    return;
  }
  // The window is waited for itself: WaitForInputIdle was seen in the real-disk guest to return
  // only at its time limit, however soon the window was up.
  const DWORD started = GetTickCount();
  // A program that ended first has no window to wait for, and how it ended says why.
  bool ended = false;
  WaitUntil(windowWaitMs, [&] {
    mainWindow_ = TopLevelWindowOf(process_.dwProcessId, windowClass.c_str());
    ended = !mainWindow_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
    return mainWindow_ != nullptr || ended;
  });
  if (ended) {
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    std::fwprintf(stderr, L"%ls ended with status 0x%08lX before its window came up\n",
                  path.c_str(), status);
  }
  if (mainWindow_) {
    // The window's thread has taken every message sent before this one: it is made and shown.
    const DWORD waited = GetTickCount() - started;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(mainWindow_, WM_NULL, 0, 0, SMTO_NORMAL,
                        waited < windowWaitMs ? windowWaitMs - waited : 1, &ignored);
  }
  // Nobody looks at the window before its first paint, the form's and each control's, is done
  // and its thread is back in its message loop. A window that cannot paint (a build whose
  // theme DLL exports nothing) asks for a paint again and again: it is looked at as it stands.
  if (!mainWindow_) return;
  if (!WaitUntil(kFirstPaintWaitMs, [&] { return HasPainted(mainWindow_); })) {
    std::fwprintf(stderr, L"%ls: its window had not painted %lu ms after it came up\n",
                  path.c_str(), kFirstPaintWaitMs);
    return;
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(mainWindow_, WM_NULL, 0, 0, SMTO_NORMAL, windowWaitMs, &ignored);
}

RunningProgram::~RunningProgram() {
  if (!process_.hProcess) return;
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

HWND RunningProgram::WaitForDialog(DWORD waitMs) const {
  HWND dialog = nullptr;
  WaitUntil(waitMs, [&] {
    dialog = TopLevelWindowOf(process_.dwProcessId, L"#32770");
    return dialog != nullptr;
  });
  return dialog;
}

namespace {
struct OtherWindows {
  DWORD processId;
  HWND main;
  HWND dialog;
  std::vector<std::wstring> found;
};

BOOL CALLBACK NoteOtherWindow(HWND window, LPARAM lParam) {
  auto* others = reinterpret_cast<OtherWindows*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == others->processId && IsWindowVisible(window) && window != others->main &&
      window != others->dialog) {
    others->found.push_back(L"it shows a window of class \"" + ClassOf(window) +
                            L"\" captioned \"" + WindowText(window) + L"\" beside it");
  }
  return TRUE;
}
}  // namespace

std::vector<std::wstring> RunningProgram::NotItsMessage(HWND dialog,
                                                        const std::wstring& message) const {
  std::vector<std::wstring> faults =
      NotTheMessageBox(ReadBox(dialog), mainWindow_, L"Kelvorn", message);
  OtherWindows others{process_.dwProcessId, mainWindow_, dialog, {}};
  EnumWindows(NoteOtherWindow, reinterpret_cast<LPARAM>(&others));
  faults.insert(faults.end(), others.found.begin(), others.found.end());
  return faults;
}

long RunningProgram::WaitForExit(DWORD waitMs) {
  if (WaitForSingleObject(process_.hProcess, waitMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return static_cast<long>(code);
}

namespace {
// The system's time of its latest input, and when the last press was sent, on the clock of
// GetTickCount: a press's time is later than every input's before it, so the system's time
// reaching it means the system has taken the press.
DWORD pressSentAt = 0;

DWORD LastInputTime() {
  LASTINPUTINFO last = {};
  last.cbSize = sizeof last;
  return GetLastInputInfo(&last) ? last.dwTime : 0;
}

bool NotBefore(DWORD time, DWORD reference) {
  return static_cast<LONG>(time - reference) >= 0;
}

void SendPress(UINT count, INPUT* inputs) {
  // The clock moves on past the last input first (one tick: at most 16 ms on Windows).
  WaitUntil(100, [] { return !NotBefore(LastInputTime(), GetTickCount()); });
  pressSentAt = GetTickCount();
  SendInput(count, inputs, sizeof(INPUT));
}
}  // namespace

bool RunningProgram::HasTakenTheInputSent(DWORD waitMs) const {
  // The system hands input to a program's queue as it takes it: on Windows that is another
  // thread's work, a moment after SendInput came back.
  if (!WaitUntil(waitMs, [] { return NotBefore(LastInputTime(), pressSentAt); })) return false;
  // A paint already under way when the form is invalidated could take the new region with it.
  const auto painted = [&] { return HasPainted(mainWindow_); };
  if (!WaitUntil(waitMs, painted)) return false;
  InvalidateRect(mainWindow_, nullptr, FALSE);
  return WaitUntil(waitMs, painted);
}

HWND RunningProgram::AnyDialog() const {
  return TopLevelWindowOf(process_.dwProcessId, L"#32770", false);
}

bool RunningProgram::IsResponsive() const {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(mainWindow_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &result) != 0;
}

namespace {
// The tests measure other programs' windows in the screen's own pixels: a test program that
// Windows took for one unaware of the resolution would be shown coordinates scaled to 96 dpi.
const bool madeDpiAware = [] {
  using SetAware = BOOL(WINAPI*)();
  const auto setAware = reinterpret_cast<SetAware>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDPIAware")));
  return setAware && setAware();
}();
}  // namespace

bool IsWine() {
  // Wine's ntdll exports its version; Windows' does not.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

namespace {
struct ChildContext {
  HWND parent;
  const wchar_t* className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM lParam) {
  auto* context = reinterpret_cast<ChildContext*>(lParam);
  if (GetParent(child) == context->parent && IsWindowVisible(child) &&
      lstrcmpiW(ClassOf(child).c_str(), context->className) == 0) {
    context->found.push_back(child);
  }
  return TRUE;
}
}  // namespace

std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className) {
  ChildContext context{parent, className, {}};
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&context));
  return context.found;
}

HWND OnlyButtonOf(HWND window) {
  const std::vector<HWND> buttons = ChildrenOfClass(window, L"Button");
  return buttons.size() == 1 ? buttons[0] : nullptr;
}

RECT ScreenRect(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

RECT RectInParent(HWND child) {
  RECT rect = ScreenRect(child);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::wstring DialogText(HWND dialog) {
  std::wstring text;
  for (HWND label : ChildrenOfClass(dialog, L"Static")) {
    if ((GetWindowLongW(label, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) text += WindowText(label);
  }
  return text;
}

bool ClickUntilDismissed(HWND dialog, HWND button, DWORD waitMs) {
  // A box is visible a moment before it is activated, and its owner's hook may move it when it
  // is: a click in that moment lands where the box no longer is. And it takes clicks once its
  // thread has shown it and has taken every message sent before.
  WaitUntil(waitMs, [&] { return GetForegroundWindow() == dialog; });
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, waitMs, &ignored);
  // Each click is followed by half a second's wait, and another while the box is still up, within
  // three times `waitMs` in all: a click that came too soon costs half a second, not `waitMs`. One
  // that lands after the box went falls on the desktop beside the window, never on its button.
  const DWORD start = GetTickCount();
  const DWORD budget = 3 * waitMs;
  const DWORD retryMs = waitMs < 500 ? waitMs : 500;
  while (GetTickCount() - start < budget) {
    ClickCentreOf(button);
    if (WaitUntil(retryMs, [&] { return !IsWindow(dialog); })) return true;
  }
  return !IsWindow(dialog);
}

std::wstring Widen(std::string_view ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

void ClickAt(POINT point) {
  // Over the whole desktop, every monitor's, not the first monitor's alone.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  INPUT inputs[3] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(point.x - left, 65535, width - 1);
    input.mi.dy = MulDiv(point.y - top, 65535, height - 1);
  }
  const DWORD absolute = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | absolute;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | absolute;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | absolute;
  SendInput(1, &inputs[0], sizeof(INPUT));
  // The press goes only where the pointer has arrived; under load the move can lag behind.
  WaitUntil(2000, [&] {
    POINT now;
    return GetCursorPos(&now) && now.x == point.x && now.y == point.y;
  });
  Sleep(20);
  SendPress(2, &inputs[1]);
}

void ClickCentreOf(HWND window) {
  const RECT rect = ScreenRect(window);
  ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

void PressKey(WORD virtualKey) {
  INPUT inputs[2] = {};
  inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = inputs[1].ki.wVk = virtualKey;
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendPress(2, inputs);
}

bool BringToFront(HWND window) {
  SetForegroundWindow(window);
  if (WaitUntil(1000, [&] { return GetForegroundWindow() == window; })) return true;
  // Windows lets a program bring another's window forward only while it holds the user's input;
  // joined to the input of the window in front, this one does.
  const DWORD own = GetCurrentThreadId();
  const DWORD front = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const bool joined = front && front != own && AttachThreadInput(own, front, TRUE);
  SetForegroundWindow(window);
  BringWindowToTop(window);
  if (joined) AttachThreadInput(own, front, FALSE);
  return WaitUntil(2000, [&] { return GetForegroundWindow() == window; });
}

namespace {
// A top-down 32-bit picture and a memory DC to draw it with.
class Picture {
 public:
  Picture(int width, int height) : width_(width), height_(height) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
    ReleaseDC(nullptr, screen);
  }
  ~Picture() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  void CopyScreen(const RECT& rect) {
    HDC screen = GetDC(nullptr);
    BitBlt(dc_, 0, 0, width_, height_, screen, rect.left, rect.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
  }
  const uint8_t* Pixel(int x, int y) const {
    return static_cast<const uint8_t*>(bits_) + (static_cast<size_t>(y) * width_ + x) * 4;
  }
  Ink DarkPixels(int inset) const {
    Ink ink = {0, {0, 0}};
    RECT box = {width_, height_, 0, 0};
    for (int y = inset; y < height_ - inset; ++y) {
      for (int x = inset; x < width_ - inset; ++x) {
        const uint8_t* p = Pixel(x, y);
        if (p[0] + p[1] + p[2] >= 3 * 96) continue;
        ++ink.pixels;
        box = {x < box.left ? x : box.left, y < box.top ? y : box.top,
               x >= box.right ? x + 1 : box.right, y >= box.bottom ? y + 1 : box.bottom};
      }
    }
    if (ink.pixels) ink.extent = {box.right - box.left, box.bottom - box.top};
    return ink;
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
  void* bits_ = nullptr;
};

// Leaves the button's edges out: only its lettering counts.
constexpr int kInkInset = 6;
}  // namespace

HFONT CreateTextFont(int height, int weight, const wchar_t* face) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

Ink InkOf(HWND window) {
  const RECT rect = ScreenRect(window);
  Picture picture(rect.right - rect.left, rect.bottom - rect.top);
  picture.CopyScreen(rect);
  return picture.DarkPixels(kInkInset);
}

Ink ReferenceInk(HWND window, const wchar_t* text, int height, int weight, const wchar_t* face) {
  const RECT rect = ScreenRect(window);
  RECT box = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
  Picture picture(box.right, box.bottom);
  FillRect(picture.Dc(), &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT font = CreateTextFont(height, weight, face);
  HGDIOBJ previous = SelectObject(picture.Dc(), font);
  SetBkMode(picture.Dc(), TRANSPARENT);
  DrawTextW(picture.Dc(), text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(picture.Dc(), previous);
  DeleteObject(font);
  GdiFlush();
  return picture.DarkPixels(kInkInset);
}

int CountPixelsNotOf(HWND window, COLORREF colour, const std::vector<HWND>& excluded) {
  RECT client;
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return -1;
  Picture picture(width, height);
  picture.CopyScreen(client);
  std::vector<RECT> holes;
  for (HWND child : excluded) {
    if (!child) continue;
    RECT hole = ScreenRect(child);
    OffsetRect(&hole, -client.left, -client.top);
    holes.push_back(hole);
  }
  int differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool inHole = false;
      for (const RECT& hole : holes) {
        if (x >= hole.left && x < hole.right && y >= hole.top && y < hole.bottom) inHole = true;
      }
      if (inHole) continue;
      const uint8_t* bgra = picture.Pixel(x, y);
      if (RGB(bgra[2], bgra[1], bgra[0]) != colour) ++differing;
    }
  }
  return differing;
}

void SaveScreenshot(HWND window, const std::wstring& name) {
  const RECT rect = ScreenRect(window);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  Picture picture(width, height);
  picture.CopyScreen(rect);
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(height) * (1 + 3 * width));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      const uint8_t* bgra = picture.Pixel(x, y);
      rows.insert(rows.end(), {bgra[2], bgra[1], bgra[0]});
    }
  }

  wchar_t folder[MAX_PATH] = L".";
  GetEnvironmentVariableW(L"KELVORN_SCREENSHOTS", folder, MAX_PATH);
  CreateDirectoryW(folder, nullptr);
  const std::wstring path = std::wstring(folder) + L"\\" + name + L".png";
  const std::vector<uint8_t> png = EncodePng(width, height, rows);
  if (FILE* file = _wfopen(path.c_str(), L"wb")) {
    fwrite(png.data(), 1, png.size(), file);
    fclose(file);
  }
}
