#pragma once
// A C++ exception thrown by GCC-built code on 64-bit Windows, taken as a
// GCC-built catcher takes it. GCC runs a frame's destructors by cancelling
// the unwind under way, landing in the frame's clean-up and going on from
// there with an unwind of its own, to the target the catcher wrote into the
// exception object: an unwind that does not write it there goes on to no
// target at all, through every frame of the thread.
#include <windows.h>

#include <cstdint>

// When exception is a GCC throw, makes targetFrame and targetIp the target
// of every unwind GCC starts again after a clean-up.
void AimGccUnwind(EXCEPTION_RECORD &exception, void *targetFrame, const void *targetIp);

// Hands a GCC throw whose unwind is over back to the run-time that threw it
// (which destroys and frees the object thrown), as a catcher of a foreign
// exception does; exceptionObject is the throw's first parameter.
void ReleaseGccException(std::uint32_t code, std::uintptr_t exceptionObject);
