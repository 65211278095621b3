// The form's window: its frame, its children in tab order, and the messages it answers.
#include "vcl/application.h"
#include "vcl/form.h"

namespace {
DWORD StyleFor(TBorderStyle border) {
  const DWORD base = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  switch (border) {
    case TBorderStyle::bsNone:
      return base | WS_POPUP;
    case TBorderStyle::bsSingle:
      return base | WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    case TBorderStyle::bsDialog:
    case TBorderStyle::bsToolWindow:
      return base | WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    case TBorderStyle::bsSizeable:
      break;
  }
  return base | WS_OVERLAPPEDWINDOW;
}

DWORD ExStyleFor(TBorderStyle border) {
  DWORD style = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
  if (border == TBorderStyle::bsDialog) style |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  if (border == TBorderStyle::bsToolWindow) style |= WS_EX_TOOLWINDOW;
  return style;
}

// Whether `a` is made before `b`: by tab order, with the controls out of it last.
bool ComesBefore(const TControl& a, const TControl& b) {
  if (a.InTabOrder() != b.InTabOrder()) return a.InTabOrder();
  return a.TabOrder() < b.TabOrder();
}

bool IsFixedSize(TBorderStyle border) {
  return border == TBorderStyle::bsDialog || border == TBorderStyle::bsToolWindow ||
         border == TBorderStyle::bsNone;
}
}  // namespace

bool TForm::RegisterWindowClass(const wchar_t* className) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  if (GetClassInfoExW(instance, className, &windowClass)) return true;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  windowClass.hIcon = Application.Icon();
  windowClass.hIconSm = Application.SmallIcon();
  windowClass.lpszClassName = className;
  return RegisterClassExW(&windowClass) != 0;
}

bool TForm::CreateWindows() {
  return CreateHandle(nullptr, 0);
}

bool TForm::CreateHandle(HWND, int) {
  wchar_t className[kClassNameRoom];
  WideClassName(className);
  if (!RegisterWindowClass(className)) return false;

  const DWORD style = StyleFor(borderStyle_);
  const DWORD exStyle = ExStyleFor(borderStyle_);
  RECT frame = {0, 0, clientWidth_, clientHeight_};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  // The window's own procedure ties it to this object at WM_NCCREATE.
  if (!CreateWindowExW(exStyle, className, caption_, style, left_, top_, frame.right - frame.left,
                       frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                       this)) {
    return false;
  }
  if (IsFixedSize(borderStyle_)) {
    HMENU menu = GetSystemMenu(handle_, FALSE);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
  }
  SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Application.Icon()));
  SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Application.SmallIcon()));

  // Children are made in tab order, since the window order is what Tab walks; those out of the
  // tab order follow, as described. Equal places keep the description's order.
  bool made[kMaxChildren] = {};
  for (size_t count = 0; count < childCount_; ++count) {
    size_t next = kMaxChildren;
    for (size_t i = 0; i < childCount_; ++i) {
      if (made[i]) continue;
      if (next == kMaxChildren || ComesBefore(*children_[i], *children_[next])) next = i;
    }
    made[next] = true;
    if (!children_[next]->CreateHandle(handle_, static_cast<int>(next + 1))) return false;
  }
  return true;
}

void TForm::Show() {
  if (!handle_) return;
  ShowWindow(handle_, SW_SHOWNORMAL);
  UpdateWindow(handle_);
  if (TControl* first = FirstInTabOrder()) SetFocus(first->Handle());
}

void TForm::Close() {
  TCloseAction action = TCloseAction::caHide;
  OnClose(this, action);
  switch (action) {
    case TCloseAction::caNone:
      return;
    case TCloseAction::caMinimize:
      if (Application.MainForm() != this) {
        ShowWindow(handle_, SW_MINIMIZE);
        return;
      }
      break;
    case TCloseAction::caHide:
      if (Application.MainForm() != this) {
        ShowWindow(handle_, SW_HIDE);
        return;
      }
      break;
    case TCloseAction::caFree:
      break;
  }
  // Whatever else was chosen, closing the main form ends the application.
  DestroyWindow(handle_);
}

HBRUSH TForm::BackgroundBrush() {
  if ((color_ & kSystemColorFlag) == kSystemColorFlag) {
    return GetSysColorBrush(color_ & 0xFF);
  }
  if (!ownBrush_) ownBrush_.Reset(CreateSolidBrush(static_cast<COLORREF>(color_)));
  return ownBrush_.Get();
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TForm* form;
  if (message == WM_NCCREATE) {
    form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    form->handle_ = window;
  } else {
    form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->handle_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Controls report to their parent; each one handles its own reports.
      if (TControl* child = ChildFromHandle(reinterpret_cast<HWND>(lParam))) {
        child->HandleCommand(HIWORD(wParam));
        return 0;
      }
      break;
    case DM_GETDEFID: {
      // Enter presses the focused push button, as it does on any dialog.
      TControl* focused = ChildFromHandle(GetFocus());
      if (focused && focused->IsPushButton()) {
        return MAKELRESULT(GetDlgCtrlID(focused->Handle()), DC_HASDEFID);
      }
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(handle_, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, BackgroundBrush());
      return 1;
    }
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(BackgroundBrush());
    case WM_SYSCOLORCHANGE:
      // The system tells top-level windows of a new colour scheme; common controls hear of it
      // only from the window that holds them.
      for (size_t i = 0; i < childCount_; ++i) {
        SendMessageW(children_[i]->Handle(), message, wParam, lParam);
      }
      break;
    case WM_SYSCOMMAND:
      if (IsFixedSize(borderStyle_)) {
        const WPARAM command = wParam & 0xFFF0;
        if (command == SC_SIZE || command == SC_MINIMIZE || command == SC_MAXIMIZE) return 0;
      }
      break;
    case WM_ACTIVATE:
      // Keep the focus where the user left it, as dialogs do.
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (ChildFromHandle(GetFocus())) lastFocus_ = GetFocus();
      } else {
        HWND focus = lastFocus_;
        if (!ChildFromHandle(focus)) {
          TControl* first = FirstInTabOrder();
          focus = first ? first->Handle() : nullptr;
        }
        if (focus) {
          SetFocus(focus);
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      if (Application.MainForm() == this) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}
