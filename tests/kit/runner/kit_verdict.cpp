#include "kit_verdict.h"

#include <utility>

KitVerdict JudgeTheKit(const std::vector<StepResult>& results, size_t allSteps, bool partial) {
  std::wstring failed;
  size_t ran = 0;
  // The reasons of the steps not run, in the order first met, with how many each kept back.
  std::vector<std::pair<std::wstring, size_t>> shared;
  std::wstring alone;
  for (const StepResult& result : results) {
    if (result.outcome != Outcome::NotRun) ++ran;
    if (result.outcome == Outcome::Failed) {
      failed += (failed.empty() ? L"" : L", ") + result.name;
    } else if (result.outcome == Outcome::NotRun && result.sharedReason.empty()) {
      alone += L"; " + result.name + L" not run: " + result.summary;
    } else if (result.outcome == Outcome::NotRun) {
      bool counted = false;
      for (auto& [reason, count] : shared) {
        if (reason != result.sharedReason) continue;
        ++count;
        counted = true;
      }
      if (!counted) shared.emplace_back(result.sharedReason, 1);
    }
  }
  // A run in which nothing ran has passed nothing.
  if (ran == 0) failed = L"no step ran";
  std::wstring line = failed.empty() ? L"KIT PASSED: " : L"KIT FAILED: " + failed + L"; ";
  line += std::to_wstring(ran) + L" of " + std::to_wstring(allSteps) + L" steps";
  if (!failed.empty()) line += L" ran";
  if (partial) line += L" (a partial run)";
  for (const auto& [reason, count] : shared) line += L"; " + std::to_wstring(count) + L" " + reason;
  line += alone;
  return {line, failed.empty() ? 0 : 1};
}
