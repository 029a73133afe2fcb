/*
 * Checks the bytes that D3DLog writes to a real file, and the texts that GetResultText gives for
 * result codes. Each log test gets a fresh directory from the fixture, opens a log on a path
 * inside it and compares the raw file content with the expected text widened to two bytes per
 * character. Debug mode is static state shared by all logs, so a test that expects output switches
 * it on before Open, and TearDown switches it off again.
 */
#include "library/d3d/d3d11/D3DLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "library/d3d/d3d11/D3DResultText.h"

namespace QEL {
namespace {

class D3DLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/d3dlogXXXXXX";
    folder = mkdtemp(pattern);
    path = folder + "/D3D.log";
  }
  void TearDown() override {
    D3DLog::SetDebugMode(false);
    // The file goes first because rmdir only removes an empty directory. In the test that creates
    // no file, remove simply fails and its result is ignored.
    std::remove(path.c_str());
    rmdir(folder.c_str());
  }
  std::string ReadAll() const {
    // A missing file reads as an empty string, since a stream that failed to open yields no
    // characters.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Gives the little-endian form of each character, low byte first: "A" becomes 41 00. This holds
  // for ASCII input only.
  static std::string Utf16(const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) {
      bytes.push_back(c);
      bytes.push_back('\0');
    }
    return bytes;
  }

  std::string folder;
  std::string path;
};

TEST_F(D3DLogTest, OutsideDebugModeNoFileIsCreated) {
  D3DLog log;
  // Open still answers true here, so a caller cannot take its result as proof that a file exists;
  // IsOpen tells the difference.
  EXPECT_TRUE(log.Open(String::FromUtf8(path.c_str())));
  log.LogEvent(u"Device created");
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(D3DLogTest, LinesAreUtf16WithoutMarkAndEndInALineFeed) {
  D3DLog::SetDebugMode(true);
  {
    D3DLog log;
    ASSERT_TRUE(log.Open(String::FromUtf8(path.c_str())));
    log.Write(u"***** Direct3D Log *****");
    log.NewLine();
    log.LogEvent(u"Start");
    log.LogErrorHr(u"CreateBuffer", E_INVALIDARG);
    // This code has no known text, so both name and message stay empty and the line ends in
    // "Message:  ()".
    log.LogErrorHr(u"Present", static_cast<HRESULT>(0x887A0099u));
    log.PushSuppress();
    log.LogError(u"hidden");
    log.PopSuppress();
    log.LogError(u"shown");
    // Every write is flushed: the lines are in the file while the log is still open.
    EXPECT_EQ(ReadAll().size() % 2, 0u);
    EXPECT_FALSE(ReadAll().empty());
  }
  // The first expected bytes are those of "*", so a byte order mark at the start would break the
  // comparison.
  EXPECT_EQ(ReadAll(), Utf16("***** Direct3D Log *****\n"
                             "Event: Start\n"
                             "Error: CreateBuffer - Message: An invalid parameter was passed to the returning "
                             "function. (E_INVALIDARG)\n"
                             "Error: Present - Message:  ()\n"
                             "Error: shown\n"));
}

TEST_F(D3DLogTest, ASecondOpenOfTheSharedLogKeepsTheLinesWritten) {
  D3DLog::SetDebugMode(true);
  D3DLog log;
  ASSERT_TRUE(log.Open(String::FromUtf8(path.c_str())));
  log.LogEvent(u"first engine");
  // An Open that truncated the file would lose the "first engine" line.
  ASSERT_TRUE(log.Open(String::FromUtf8(path.c_str())));
  log.LogEvent(u"second engine");
  EXPECT_EQ(ReadAll(), Utf16("Event: first engine\nEvent: second engine\n"));
  D3DLog other;
  EXPECT_FALSE(other.Open(u""));
}

TEST(D3DResultText, KnownCodesReplaceBothTextsUnknownOnesLeaveThem) {
  struct Case {
    std::uint32_t code;
    const char16_t* name;
    const char16_t* message;
  };
  const Case cases[] = {
      {0x00000000u, u"S_OK", u"OK"},
      {0x8007000Eu, u"E_OUTOFMEMORY", u"Direct3D could not allocate sufficient memory to complete the call."},
      {0x887A0006u, u"DXGI_ERROR_DEVICE_HUNG",
       u"The GPU will not respond to more commands, most likely because of an invalid command passed by the "
       u"calling application."},
      {0x887A002Cu, u"DXGI_ERROR_NAME_ALREADY_EXISTS",
       u"The application is trying to create a shared handle using a name that is already associated with some "
       u"other resource."},
      {0x887A0025u, u"kept", u"kept"},
  };
  for (const Case& c : cases) {
    // Both strings are passed in already filled, which shows whether the lookup wrote to them: the
    // last case expects "kept" to survive in each.
    String name = u"kept";
    String message = u"kept";
    GetResultText(static_cast<HRESULT>(c.code), name, message);
    EXPECT_TRUE(name == String(c.name)) << std::hex << c.code;
    EXPECT_TRUE(message == String(c.message)) << std::hex << c.code;
  }
}

}  // namespace
}  // namespace QEL
