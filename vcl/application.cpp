#include "vcl/application.h"

#include <commctrl.h>

#include "vcl/app_title.h"
#include "vcl/text_builder.h"

TApplication Application;

TApplication::~TApplication() {
  for (size_t i = formCount_; i > 0; --i) delete forms_[i - 1];
}

void TApplication::Initialize() {
  // Binds the program to the common controls its manifest asks for, so that its button wears
  // the system's visual style.
  InitCommonControls();
}

bool TApplication::Adopt(TForm* form) {
  DfmError error;
  if (formCount_ == kMaxForms || !form->Load(error)) {
    delete form;
    startupFailed_ = true;
    wchar_t text[256];
    char detail[224];
    TextBuilder message(detail, sizeof detail);
    if (formCount_ == kMaxForms) {
      message << "too many forms";
    } else if (error.line == 0) {
      // Not a fault of a line: the description is missing, or its window could not be made.
      message << error.message;
    } else {
      message << "Line " << error.line << " of the form description: " << error.message;
    }
    // The fault is plain ASCII: widen it as it stands.
    size_t length = 0;
    for (char c : message.View()) text[length++] = static_cast<unsigned char>(c);
    text[length] = 0;
    MessageBoxW(nullptr, text, Title(), MB_OK | MB_ICONERROR);
    return false;
  }
  forms_[formCount_++] = form;
  if (!mainForm_) mainForm_ = form;
  return true;
}

int TApplication::Run() {
  if (startupFailed_) return 1;
  if (!mainForm_) return 0;
  mainForm_->Show();
  MSG message;
  int result;
  while ((result = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    // Tab, Space and Enter act on the form's controls as on any Windows dialog.
    HWND main = mainForm_->Handle();
    if (main && IsDialogMessageW(main, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return result < 0 ? 1 : static_cast<int>(message.wParam);
}

namespace {
// Windows hands a program its full path, up to 32,767 units, when it asks with room for it; a
// path cut to fit a smaller buffer would lose the file name that the title is made from. Zero
// until used, so it costs the file nothing and the process only the pages the path fills.
constexpr DWORD kLongestPath = 32768;
wchar_t programPath[kLongestPath];
}  // namespace

const wchar_t* TApplication::Title() {
  if (!title_[0]) {
    const DWORD length = GetModuleFileNameW(nullptr, programPath, kLongestPath);
    DefaultTitleFromPath(std::wstring_view(programPath, length < kLongestPath ? length : 0), title_,
                         sizeof title_ / sizeof title_[0]);
  }
  return title_;
}

HICON TApplication::MainIcon(HICON& cached, int widthMetric, int heightMetric) {
  if (!cached) {
    cached = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                           GetSystemMetrics(widthMetric),
                                           GetSystemMetrics(heightMetric), LR_SHARED));
  }
  return cached;
}
