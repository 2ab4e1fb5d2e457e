#pragma once
// Everything the window's commands convert with, in one include.
#include "BufferToText.h"
#include "Errors.h"
#include "FloatStore.h"
#include "FloatToStr.h"
#include "FormatSettings.h"
#include "IntToStr.h"
#include "StrToFloat.h"
#include "TextBuffer.h"
