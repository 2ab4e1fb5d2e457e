// Compiled, never run: the entries' list with a seventh entry, as someone
// adding one writes it, expanded as rotorcheck expands the list. SEVENTH
// picks the line (the cases of EntryListCompiles.cmake): with its
// description the list compiles; without one, with the bare words the list
// once had, or naming fewer controls than its kind shows texts, it does not.
#include "EntryCheck.h"

#if SEVENTH == 1
#define SEVENTH_ENTRY(ENTRY) ENTRY(Seventh, Seventh, 16, (TwoDoubles, "ebSeventh"))
#elif SEVENTH == 2
#define SEVENTH_ENTRY(ENTRY) ENTRY(Seventh, Seventh, 16)
#elif SEVENTH == 3
#define SEVENTH_ENTRY(ENTRY) ENTRY(Seventh, Seventh, 16, "two doubles")
#elif SEVENTH == 4
#define SEVENTH_ENTRY(ENTRY) ENTRY(Seventh, Seventh, 8, (TwoTexts, "lblSeventh"))
#endif

#define SEVEN_ENTRIES(ENTRY) TESSARIN_ENTRIES(ENTRY) SEVENTH_ENTRY(ENTRY)
constexpr std::array SevenEntries{SEVEN_ENTRIES(ROTORCHECK_ENTRY)};
#if SEVENTH == 1
static_assert(SevenEntries.size() == RotorEntries.size() + 1);
static_assert(SevenEntries.back().takes == ArgumentKind::TwoDoubles &&
              SevenEntries.back().shownIn[0] == "ebSeventh");
#endif
