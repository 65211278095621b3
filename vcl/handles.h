// Owning wrappers for the kernel, GDI and hook handles the layer keeps for itself.
#pragma once

#include <windows.h>

// Holds one handle and closes it exactly once. The traits say what an empty handle is, which
// values are worth closing and how to close them; moving passes the duty on, and copying is barred
// because two owners would both close.
template <class Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle Get() const { return handle_; }
  // Asks the traits rather than comparing with null, so a stored INVALID_HANDLE_VALUE also tests
  // false.
  explicit operator bool() const { return Traits::IsValid(handle_); }
  // Closes the old handle before storing the new one, so the handle already held must not be
  // passed in: it would be kept after being closed.
  void Reset(Handle handle = Traits::Empty()) {
    if (Traits::IsValid(handle_)) Traits::Close(handle_);
    handle_ = handle;
  }
  // Gives the handle up without closing it; the caller must close it from then on.
  Handle Release() {
    Handle handle = handle_;
    handle_ = Traits::Empty();
    return handle;
  }

 private:
  Handle handle_ = Traits::Empty();
};

// One template serves fonts and brushes alike, since DeleteObject takes either. The object must
// not be selected into a device context when it is closed.
template <class GdiHandle>
struct GdiObjectTraits {
  using Handle = GdiHandle;
  static Handle Empty() { return nullptr; }
  static bool IsValid(Handle handle) { return handle != nullptr; }
  static void Close(Handle handle) { DeleteObject(handle); }
};

struct HookTraits {
  using Handle = HHOOK;
  static Handle Empty() { return nullptr; }
  static bool IsValid(Handle handle) { return handle != nullptr; }
  static void Close(Handle handle) { UnhookWindowsHookEx(handle); }
};

// 0 and INVALID_HANDLE_VALUE both mean "no handle": kernel functions return either.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Empty() { return nullptr; }
  // CreateFileW, for one, fails with INVALID_HANDLE_VALUE, while CreateEventW fails with null;
  // neither may reach CloseHandle.
  static bool IsValid(Handle handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { CloseHandle(handle); }
};

using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniqueHook = UniqueHandle<HookTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

// A device context of the whole screen, for measuring before any window exists.
class ScreenDC {
 public:
  ScreenDC() : dc_(GetDC(nullptr)) {}
  ~ScreenDC() {
    // A context from GetDC is given back with ReleaseDC, not deleted, and on the thread that got
    // it.
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};
