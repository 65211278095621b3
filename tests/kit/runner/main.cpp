// The Windows test kit's runner, which run-tests.cmd starts: checks the kit's files, presses the
// shipped programs on the real first drive and beside planted DLLs, runs the project's Windows
// test programs of both widths, and ends with one verdict, writing everything into
// kit-results.txt (or kit-results-partial.txt, for a run of some steps). Built with the thread
// model of the shipped program, so that it starts on Windows XP too and says there what cannot.
//
//   run-tests.exe [STEP...]     every step, or only those named (run-tests64.exe, the same
//                               runner for 64-bit Windows, likewise)
//   run-tests.exe --can-start   nothing: says only that it could start (see kCanStart)
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "contained.h"
#include "kit.h"
#include "pause_rule.h"
#include "report.h"
#include "run_place.h"
#include "settings.h"
#include "verdict.h"
#include "waits.h"

namespace {

// What the kit holds and writes below its folder is never longer than this (the longest,
// kit\win64\program_resources_tests.exe, has 37 characters), so a folder that leaves this much
// of Windows' path limit holds all of it.
constexpr size_t kLongestInside = 80;

std::wstring FolderOfThisProgram() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), 32768);
  path.resize(length < 32768 ? length : 0);
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The kit's folder, as a full path ending in a backslash.
std::wstring KitFolder() {
  const std::wstring above = FolderOfThisProgram() + L"..\\";
  std::wstring full(32768, L'\0');
  const DWORD length = GetFullPathNameW(above.c_str(), 32768, full.data(), nullptr);
  std::wstring root = length && length < 32768 ? full.substr(0, length) : above;
  if (root.back() != L'\\') root += L'\\';
  return root;
}

// The process that started `id`, and the name of its program; false where it is gone.
bool ParentOf(DWORD id, DWORD& parent, std::wstring& parentName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == id) parent = entry.th32ParentProcessID;
  }
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); parent && more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == parent) {
      parentName = entry.szExeFile;
      found = true;
    }
  }
  CloseHandle(snapshot);
  return found;
}

// Started by a double-click in Explorer, whose window closes with the runner (see WaitsForAKey).
bool StartedByADoubleClick() {
  DWORD parent = 0, grandparent = 0;
  std::wstring parentName, grandparentName, hostCommandLine;
  if (!ParentOf(GetCurrentProcessId(), parent, parentName)) return false;
  ParentOf(parent, grandparent, grandparentName);
  ReadEnvironment(L"KELVORN_KIT_HOST", hostCommandLine);
  return WaitsForAKey(parentName, grandparentName, hostCommandLine);
}

void WaitForAKey() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  Print(L"Press any key to close this window.");
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record;
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

// The statuses the runner ends with, which run-tests.cmd turns into 0, 1 and 2: kVerdict plus
// the verdict's own status. No Windows error, exception or killed program ends with them, so
// that a runner ended before its verdict is never read as one.
constexpr DWORD kVerdict = 0x4B490000;
// What `--can-start` ends with: the runner started, and did nothing else.
constexpr DWORD kCanStart = kVerdict + 3;

int RunTheKit(const std::vector<std::wstring>& wanted) {
  DWORD answerSeconds = 15;
  std::wstring asked;
  if (ReadEnvironment(L"KELVORN_KIT_ANSWER_SECONDS", asked) &&
      !ParseAnswerSeconds(asked, answerSeconds)) {
    Print(
        L"KIT FAILED: KELVORN_KIT_ANSWER_SECONDS is not a number of seconds from 1 to 3600 (it "
        L"holds " +
        std::to_wstring(asked.size()) + L" characters" +
        (asked.size() <= 40 ? L": " + Quoted(asked) : std::wstring()) +
        L"); set it to one, or unset it for 15 seconds");
    return 2;
  }
  const std::wstring root = KitFolder();
  if (root.size() + kLongestInside > MAX_PATH - 1) {
    Print(L"KIT FAILED: the kit's folder is too deep for Windows' path limit of " +
          std::to_wstring(MAX_PATH - 1) + L" characters: " + root + L" has " +
          std::to_wstring(root.size()) + L", and the kit needs " + std::to_wstring(kLongestInside) +
          L" more below it. Unpack the kit into a shorter folder, such as C:\\Kelvorn-kit.");
    return 1;
  }
  // One run at a time in a kit's folder (two double-clicks): the second says so at once and
  // touches nothing of the first's. The mark is a mutex of this session named after the folder,
  // which Windows drops with its run however it ends.
  const std::wstring name = L"Local\\Kelvorn-kit-run-" + FolderKey(root);
  const HANDLE mark = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD marked = GetLastError();
  if (mark && marked == ERROR_ALREADY_EXISTS) {
    Print(L"KIT FAILED: another run of the kit is under way in this folder (" + root +
          L"); this run changes nothing of it. Let that one end, then run the kit again.");
    return 1;
  }
  if (!mark && marked == ERROR_ACCESS_DENIED) {
    // A mark made by a run with other rights (one run as administrator, this one not) is
    // closed to this run: it exists, so that run is under way.
    Print(
        L"KIT FAILED: another run of the kit, started with other rights (as administrator, or "
        L"by another user), is under way in this folder (" +
        root +
        L"); this run changes nothing of it. Let that one end, then run the kit again, as "
        L"administrator.");
    return 1;
  }
  if (!mark) {
    Print(
        L"KIT FAILED: Windows refused the mark that keeps two runs of the kit in one folder "
        L"apart (error " +
        std::to_wstring(marked) +
        L"), so this run cannot know whether another is under way; "
        L"nothing ran. Run the kit again; if it says so again, restart Windows.");
    return 1;
  }
  DWORD scale = 1;
  if (ReadEnvironment(L"KELVORN_KIT_WAIT_SCALE", asked) && !ParseWaitScale(asked, scale)) {
    Print(L"KIT FAILED: KELVORN_KIT_WAIT_SCALE is not a whole number from 1 to 20 (it holds " +
          std::to_wstring(asked.size()) + L" characters" +
          (asked.size() <= 40 ? L": " + Quoted(asked) : std::wstring()) +
          L"); set it to one, or unset it for 1");
    return 2;
  }
  Kit kit(root, ScaledWaits(scale, answerSeconds));
  return kit.Run(wanted);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && lstrcmpW(argv[1], L"--can-start") == 0) return static_cast<int>(kCanStart);
  // First: whatever starts from here on inherits it.
  KeepDialogsOfCrashesAway();
  const int status = RunTheKit(std::vector<std::wstring>(argv + 1, argv + argc));
  std::wstring noPause;
  if (!ReadEnvironment(L"KELVORN_KIT_NO_PAUSE", noPause) && StartedByADoubleClick()) WaitForAKey();
  return static_cast<int>(kVerdict + static_cast<DWORD>(status));
}
