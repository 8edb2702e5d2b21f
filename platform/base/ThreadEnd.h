#pragma once
// The end of a process's helper threads. The windowing toolkit runs some of its work on threads
// of its own (a pool that fills large areas of a window in parallel, the X event reader) and lets
// them end on their own once its application object is gone: waiting says nothing about when such
// a thread has really left. A program that ends meanwhile has the thread still freeing what it
// held, which the leak check at exit reports as lost.

#include <chrono>
#include <string>
#include <vector>

namespace plat {

// The names the toolkit gives the threads it ends with its application object.
extern const std::vector<std::string> kToolkitThreadNames;

// The names of this process's threads other than the calling one (from /proc/self/task).
std::vector<std::string> OtherThreadNames();

// Waits until no other thread of this process carries one of names, at most cap (real time: the
// threads end on their own). True when none is left.
bool AwaitThreadsEnded(const std::vector<std::string>& names, std::chrono::milliseconds cap);

// AwaitThreadsEnded(kToolkitThreadNames, 2 s): called where the application object was deleted.
bool AwaitToolkitThreadsEnded();

// The names of the toolkit's threads that end only with its own statics, after main has returned
// (the D-Bus connection thread).
extern const std::vector<std::string> kToolkitStaticThreadNames;

// Has the process wait at its exit until none of those threads is left (2 s at most): called
// once before the application object is made. Exit handlers run last registered first, so the
// wait comes after the toolkit's statics (made later, while the application runs) have ended
// those threads, and before the leak check, which the sanitizer registers when the process
// starts. Registered once, however often called.
void AwaitToolkitStaticThreadsAtExit();

}  // namespace plat
