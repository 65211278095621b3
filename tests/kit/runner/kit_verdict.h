// The kit's one verdict over its steps: what ran of all there are and why the rest did not, so
// that a count below the whole is never read as a full pass, and the exit status that goes with
// it.
#pragma once

#include <string>
#include <vector>

enum class Outcome { Passed, Failed, NotRun };

struct StepResult {
  std::wstring name;
  Outcome outcome = Outcome::NotRun;
  std::wstring summary;  // what it found, or why it did not run
  // For a step not run for a reason that keeps several from running, that reason as it reads
  // after their count ("cannot run on Windows XP"); empty where the step is named alone.
  std::wstring sharedReason;
};

struct KitVerdict {
  std::wstring line;   // "KIT PASSED: 17 of 17 steps", "KIT FAILED: checksums; ..."
  int exitStatus = 1;  // 0 when every step that ran passed
};

// `allSteps`: how many steps the kit has; `partial`: only some were asked for.
KitVerdict JudgeTheKit(const std::vector<StepResult>& results, size_t allSteps, bool partial);
