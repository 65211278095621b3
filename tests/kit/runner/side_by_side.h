// Work that goes side by side, each part on a thread of its own: the presses of a step, and
// the runs of test programs that touch neither the keyboard nor the focus of the others.
#pragma once

#include <functional>
#include <vector>

// Runs each of `works` on a thread of its own, all side by side, and waits for them all; in
// turn where no thread can be had.
void SideBySide(std::vector<std::function<void()>>& works);
