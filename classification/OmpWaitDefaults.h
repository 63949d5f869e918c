#pragma once
// The wait of libquillant's OpenMP team when the user chose none (OmpWaitDefaults.cpp says
// why and how it reaches the runtime before the runtime starts). Used by libquillant's own
// initialisation and by the early start of a program that runs it (OmpWaitPreinit.cpp).

// GOMP_SPINCOUNT: the count the runtime itself takes when its threads outnumber the processors
// (a microsecond or two). Beside busy processes every spin is taken from the thread that still
// works: 1000 spins made a run of a 38,010-point tile on a loaded machine 1.7 times as long
// as no spinning, the runtime's usual 300,000 seventy times.
#define QUILLANT_OMP_DEFAULT_SPINCOUNT "100"

// In the environment of a program started again with the default (OmpWaitPreinit.cpp): its
// GOMP_SPINCOUNT is the library's, not the user's. Never left to the program's children.
#define QUILLANT_OMP_WAIT_RESTARTED "QUILLANT_OMP_WAIT_DEFAULT"

extern "C" {
// The spin count set as the default.
__attribute__((visibility("default"))) const char* quillant_omp_default_spin_count();
// True when the default was put into the environment (the user had set no wait of their own).
__attribute__((visibility("default"))) bool quillant_omp_wait_default_applied();
}
