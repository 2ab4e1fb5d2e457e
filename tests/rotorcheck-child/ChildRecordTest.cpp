// What the calling child reports, and how an entry that did not come back
// reads: the record lines survive any text, and exit codes read as people
// read them.
#include "child/ChildRecord.h"
#include "child/ProcessEnd.h"
#include "child/RecordFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The texts go through both halves of each pair: OutcomeFields and EncodeRecord make the line,
// DecodeRecord and OutcomeFromFields take it apart. A change to the order of the fields or to the
// escaping has to be made on both sides, or the comparisons below fail.
TEST(ChildRecord, AnOutcomeSurvivesItsLineWhateverItsTexts) {
  CallOutcome sent;
  sent.kind = CallOutcome::Kind::Returned;
  sent.expression = "ReturnTwoStrings(buffer1, buffer2)";
  // The first text holds a real tab and line end next to a lone backslash; the second holds a
  // backslash followed by the letter t, which must not come back as a tab. The backslash itself
  // therefore has to be escaped too. The last entry checks that an empty text still takes up its
  // field.
  sent.shown = {{"lblString1", "String1: a\ttab, a\nline end, a \\ and \xC3\xA9"},
                {"lblString2", "String2: \\t is not a tab\r"},
                {"ledResult", "on", false},
                {"message box", ""}};
  const std::string line = EncodeRecord(ChildTag::Called, OutcomeFields(sent));
  // find gives the first line end, so equality with the last index proves that the one inside
  // String1 was escaped.
  ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line, ended by its \\n";
  // DecodeRecord takes the record without its closing line end, so that byte is cut off first.
  const std::vector<std::string> record = DecodeRecord(line.substr(0, line.size() - 1));
  EXPECT_EQ(record[0], ChildTag::Called);
  // Index 1 steps over the tag in record[0]; the outcome's own fields start after it.
  const std::optional<CallOutcome> got = OutcomeFromFields(record, 1);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->kind, sent.kind);
  EXPECT_EQ(got->expression, sent.expression);
  // The loop below indexes got->shown by the size of sent.shown, so a different size has to stop
  // the test here.
  ASSERT_EQ(got->shown.size(), sent.shown.size());
  for (std::size_t i = 0; i < sent.shown.size(); ++i) {
    EXPECT_EQ(got->shown[i].control, sent.shown[i].control);
    EXPECT_EQ(got->shown[i].text, sent.shown[i].text);
    EXPECT_EQ(got->shown[i].quoted, sent.shown[i].quoted);
  }

  // The members in order are kind, expression, shown, message and fix. With shown empty, nothing
  // follows the fixed fields, and the tab in the message has to survive as one in a shown text
  // does.
  CallOutcome breach{CallOutcome::Kind::Faulted, "Version(buffer)", {}, "wrote\tpast", "fix it"};
  std::string faultLine = EncodeRecord(ChildTag::Called, OutcomeFields(breach));
  faultLine.pop_back();
  const std::optional<CallOutcome> fault = OutcomeFromFields(DecodeRecord(faultLine), 1);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->message, "wrote\tpast");
  EXPECT_EQ(fault->fix, "fix it");
}

// Each row is an already decoded record with its tag at index 0. A whole outcome has four fields
// after the tag (kind, expression, message and fix), then the fields of each shown value. A row
// that breaks this yields no outcome at all, not a half-filled one.
TEST(ChildRecord, FieldsThatDoNotFitAnOutcomeAreRefused) {
  // The kinds are taken from the enum, so a row that is meant to fail for another reason does not
  // fail because of an outdated number.
  const std::string returned = std::to_string(static_cast<int>(CallOutcome::Kind::Returned));
  const std::string hung = std::to_string(static_cast<int>(CallOutcome::Kind::NotReturned));
  const std::vector<std::vector<std::string>> cases = {
      {"called"},
      {"called", returned, "x()", ""},                 // no fix field
      {"called", returned, "x()", "", "", "ebResult"}, // half a shown value
      {"called", "7", "x()", "", ""},                  // no such kind
      {"called", hung, "x()", "", ""},                 // only the parent decides that
      {"called", "", "x()", "", ""},
  };
  for (const auto &fields : cases)
    EXPECT_FALSE(OutcomeFromFields(fields, 1).has_value()) << fields.size();
}

TEST(ProcessEnd, ExitCodesReadAsPeopleReadThem) {
  // The rows on both sides of the top bit fix where the notation changes: 0x7FFFFFFF is still
  // written in decimal, while 0x80000003 and above are in hexadecimal. A code without a known
  // meaning, such as 0xE0000042, gets the number alone.
  const struct {
    std::uint32_t code;
    const char *text;
  } cases[] = {
      {0, "exit code 0"},
      {3, "exit code 3"},
      {0x7FFFFFFF, "exit code 2147483647"},
      {0x80000003, "exit code 0x80000003 (breakpoint)"},
      {0xC0000005, "exit code 0xC0000005 (access violation)"},
      {0xC000001D, "exit code 0xC000001D (illegal instruction)"},
      {0xC0000409, "exit code 0xC0000409 (stack buffer overrun or fail-fast exit)"},
      {0xE06D7363, "exit code 0xE06D7363 (a C++ exception of Microsoft Visual C++ that nothing "
                   "caught)"},
      {0xE0000042, "exit code 0xE0000042"},
      {0xFFFFFFFF, "exit code 0xFFFFFFFF"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExitCodeText(c.code), c.text);
}

// The advice is chosen by exit code, so each row checks both what the fix must contain and what
// belongs to another kind of end and would mislead here.
TEST(ProcessEnd, AnExceptionAnExitAndTheRunTimesOwnEndsGetTheirOwnFix) {
  const CallOutcome exited = EndedProcessOutcome("Add", "AddDouble(1, 2)", 3);
  EXPECT_EQ(exited.message, "\"Add\" in rotor.dll ended the process with exit code 3");
  const struct {
    std::uint32_t code;
    std::vector<std::string> fixSays;
    std::vector<std::string> fixNeverSays;
  } cases[] = {
      {5, {"do not call ExitProcess, exit or abort"}, {"terminate", "noexcept", "handler"}},
      // abort's code, which std::terminate ends with; a library's own exit(3) as well
      {3,
       {"std::terminate", "noexcept function or a destructor", "no catch took",
        "do not call ExitProcess, exit or abort"},
       {"handler took it"}},
      {0xC0000005, {"no handler took it"}, {"noexcept", "stack-buffer"}},
      // a /GS failure or fast fail: no host's handler runs, the fault is a write
      {0xC0000409,
       {"broken stack-buffer check (/GS) or called fast fail", "cannot be caught",
        "write past the end of a local array or buffer"},
       {"catch every exception", "ExitProcess"}},
  };
  for (const auto &c : cases) {
    // Names the exit code in a failure, since the parts of the fix alone do not tell which row
    // they came from.
    SCOPED_TRACE(c.code);
    const std::string fix = EndedProcessOutcome("Add", "AddDouble(1, 2)", c.code).fix;
    for (const std::string &part : c.fixSays)
      EXPECT_NE(fix.find(part), std::string::npos) << part << " in: " << fix;
    for (const std::string &part : c.fixNeverSays)
      EXPECT_EQ(fix.find(part), std::string::npos) << part << " in: " << fix;
  }
  // One second is the case where the message needs the singular; the limit is also kept as a
  // number in timeoutSeconds.
  const CallOutcome hung = NotReturnedOutcome("getAzimuth", "getAzimuth()", 1);
  EXPECT_EQ(hung.message, "\"getAzimuth\" in rotor.dll had not returned after 1 second; "
                          "rotorcheck ended the process that called it");
  EXPECT_EQ(hung.timeoutSeconds, 1u);
}

// What the library writes into the record pipe is its output, never a
// record, whatever it looks like; a frame the stream cannot read breaks it.
const std::string Key = "k3y0fth1sch1ldk3y0fth1sch1ldk3y0";
// sizeof counts the literal's closing null byte, hence the minus one. The literal is repeated
// because the size of the std::string above is no constant expression.
static_assert(sizeof "k3y0fth1sch1ldk3y0fth1sch1ldk3y0" - 1 == RecordKeyLength);

struct StreamRead {
  std::vector<std::string> records;
  std::string stray; // the first lines of what was not a record
  std::string broken;
};

// The bytes handed to the stream in pieces of `piece` bytes, as pipes do.
StreamRead readStream(const std::string &bytes, std::size_t piece) {
  // The stream is told the key up front; that is how it tells a frame from the bytes around it.
  RecordStream stream(Key);
  LibraryOutput stray;
  StreamRead read;
  // piece must be greater than zero, or the loop does not advance. substr shortens the last piece
  // by itself.
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    stream.Add(std::string_view(bytes).substr(at, piece));
    // One piece can complete several frames, as when all bytes come at once, so Next is asked
    // until it has nothing more to give.
    while (std::optional<std::string> record = stream.Next(stray))
      read.records.push_back(*record);
  }
  // Bytes that might still become a key are held back until the end. Finish hands them over as
  // stray output, so it has to come after the last Add and before firstLines is read.
  stream.Finish(stray);
  for (const std::string &line : stray.firstLines)
    read.stray += line + "|";
  read.broken = stream.Broken();
  return read;
}

TEST(RecordFrame, BytesOutsideTheFramesAreTheLibrarysOutputInAnyPieces) {
  // Laid out like the fields of a called record, but without a frame, so it has to stay output.
  const std::string shaped = "called\t1\tMultiply(1, 2)\t\t\tebResult\t7\t1";
  // A frame is the key, the payload's length in decimal, a colon, the payload and a line end. The
  // bytes mix two such frames with plain lines, a frame under a different key and, last, the first
  // eight characters of the right key.
  const std::string bytes = "rude\n" + FrameRecord(Key, "ready") + shaped + "\n" +
                            FrameRecord(std::string(RecordKeyLength, '0'), shaped) +
                            FrameRecord(Key, "line\twith\nbreak") + "k3y0fth1";
  // Single bytes split every key and length, seven bytes cut at uneven places, and the full size
  // delivers everything in one Add. The result must not depend on it.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, bytes.size()}) {
    SCOPED_TRACE(piece);
    const StreamRead read = readStream(bytes, piece);
    // The line end inside the second record does not end it, because the length decides where the
    // payload stops.
    EXPECT_EQ(read.records, (std::vector<std::string>{"ready", "line\twith\nbreak"}));
    EXPECT_EQ(read.stray, "rude|" + shaped + "|" + std::string(RecordKeyLength, '0') +
                              std::to_string(shaped.size()) + ":" + shaped + "|k3y0fth1|");
    EXPECT_EQ(read.broken, "");
  }
}

TEST(RecordFrame, AFrameThatIsNotWholeAndSoundBreaksTheStream) {
  // In the row "3:ready", the payload would be "rea" and the next byte is d where the frame's line
  // end belongs. The oversized length is refused as soon as it is read, without waiting for that
  // many bytes.
  const struct {
    const char *name;
    std::string bytes;
    const char *broken;
  } cases[] = {
      {"no length", Key + ":ready\n", "a record's frame was damaged"},
      {"no colon", Key + "5ready\n", "a record's frame was damaged"},
      {"no end after the length", Key + "3:ready\n", "a record's frame was damaged"},
      {"a length beyond any record", Key + "99999999999:", "a record's length is beyond any"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const StreamRead read =
        readStream(FrameRecord(Key, "ready") + c.bytes + FrameRecord(Key, "x"), 3);
    // The sound frame before the damage is still delivered; the one after it is not, since a
    // broken stream gives no more records.
    EXPECT_EQ(read.records, std::vector<std::string>{"ready"});
    EXPECT_EQ(read.broken.rfind(c.broken, 0), 0u) << read.broken;
  }
  // A frame cut short is only waited for.
  EXPECT_EQ(readStream(Key + "5:rea", 2).broken, "");
}

// Two keys made in a row must differ, and each must have the length that the frame reader counts
// on.
TEST(RecordFrame, EachChildGetsAKeyOfItsOwn) {
  const std::string first = MakeRecordKey(), second = MakeRecordKey();
  EXPECT_EQ(first.size(), RecordKeyLength);
  EXPECT_NE(first, second);
}

} // namespace
