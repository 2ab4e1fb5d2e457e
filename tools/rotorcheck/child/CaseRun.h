#pragma once
// Calls made in child processes of rotorcheck, the check's and the cases'
// alike: the calls go to the children in a file, one child makes all of
// them, and a new one only those after a call that hung or ended its
// process.
#include "child/CaseCall.h"
#include "child/EntryCalls.h"
#include "child/ParentEnd.h"

#include <string>
#include <vector>

// Loads the library at path in a child and makes the calls there, each
// within timeoutSeconds under host's floating-point control; the outcomes are in the calls' order.
// The check's child then keeps the library loaded until the threads it started have ended, at most
// settleSeconds.
CallsInChildren CallCases(const std::wstring &path, const std::vector<CaseCall> &calls,
                          CallsFor purpose, unsigned timeoutSeconds, const FloatingPointHost &host,
                          unsigned settleSeconds = 0);
