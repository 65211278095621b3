// Kelvorn's two messages as the dialog shows them, in UTF-16.
#pragma once

inline const wchar_t kFound[] = L"\u68C0\u6D4B\u5230 VMware Workstation!!!";
inline const wchar_t kTestInVMware[] = L"\u8BF7\u5728VMware\u4E2D\u6D4B\u8BD5!";
