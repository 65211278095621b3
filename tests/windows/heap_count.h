// Counts the C runtime heap allocations this test program's own code makes (operator new ends in
// malloc too). The program is linked with malloc, calloc and realloc wrapped; Windows' DLLs keep
// their own heaps and are not counted.
#pragma once

// Starts counting from zero.
void StartCountingAllocations();
// Stops counting and returns how many allocations were made since the start.
int StopCountingAllocations();
