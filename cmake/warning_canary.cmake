# A copy of one of the project's own files with a warning planted in it, compiled as the project's
# own code is. No build makes it by itself; the tests of the build's rules build it, and the
# warning must stop them.
include(${CMAKE_CURRENT_LIST_DIR}/planted_copy.cmake)
set(canary_source ${CMAKE_BINARY_DIR}/warning_canary/disk_text.cpp)
kelvorn_planted_copy(${canary_source} ${CMAKE_SOURCE_DIR}/check/disk_text.cpp
  "bool IsVMwareDiskText("
  "// Planted: a variable that is never used, which -Wall warns about.
int KelvornWarningCanary() {
  int plantedUnusedVariable = 0;
  return 0;
}

bool IsVMwareDiskText(")
add_library(kelvorn_warning_canary OBJECT EXCLUDE_FROM_ALL ${canary_source})
kelvorn_program_code(kelvorn_warning_canary)
