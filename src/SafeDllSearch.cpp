#include "SafeDllSearch.h"

void RemoveCurrentDirectoryFromDllSearch() {}
