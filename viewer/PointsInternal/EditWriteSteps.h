#pragma once
// Every write of a class edit or of its save that changes a cache or a source file on disk
// passes here first: the edit marker made or removed, each rewritten cube portion, the class
// list, the source file's rename, its stamp and its header copy. Unarmed it only counts. A
// test arms it to fail at the n-th step and at every step after it, which stands for the
// program dying just before that write: nothing of the failure handling can write either.
// Thread-safe (the cube flush passes from several threads).
#include <string>

namespace EditWriteSteps {
// Throws std::runtime_error naming `what` once the armed step is reached.
void pass(const std::string& what);
// Fails every step from `step` on (counted from 1 since the last reset); 0 fails none.
void failFrom(int step);
// Steps passed or failed since the last reset.
int count();
// Unarms and starts counting again.
void reset();
} // namespace EditWriteSteps
