/*
 * These tests check how TraceMessage formats a message, when it appends the source location, and
 * where the result goes. The fixture installs a recording sink in g_traceSink for the length of a
 * test, so the exact level and text can be compared. The last test runs without the fixture and
 * captures stderr to see what the default sink writes.
 */
#include "platform/base/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace plat {
namespace {

class RecordingSink : public ITraceSink {
public:
    void Write(unsigned level, const CString& message) override { lines.emplace_back(level, message.Str()); }
    std::vector<std::pair<unsigned, std::string>> lines;
};

// Members are destroyed in reverse order, so install ends before the sink it refers to; keep sink
// declared first.
class TraceTest : public ::testing::Test {
protected:
    RecordingSink sink;
    ScopedInstall<ITraceSink> install{g_traceSink, sink};
};

TEST_F(TraceTest, MessageIsFormattedAndHandedToTheSink) {
    TraceMessage(5, nullptr, 0, "==> Load slot %d of %s\r\n", 3, "station");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].first, 5u);
    EXPECT_EQ(sink.lines[0].second, "==> Load slot 3 of station\r\n");
}

TEST_F(TraceTest, LocationOnlyWithFileAndLine) {
    TraceMessage(6, "Modul.cpp", 120, "failed");
    TraceMessage(6, "Modul.cpp", 0, "no line");
    TraceMessage(6, nullptr, 7, "no file");
    ASSERT_EQ(sink.lines.size(), 3u);
    // The location follows on a line of its own and needs both a file and a nonzero line; the
    // other two messages stay bare.
    EXPECT_EQ(sink.lines[0].second, "failed\r\nLocation 'Modul.cpp', Line 120 \r\n\n");
    EXPECT_EQ(sink.lines[1].second, "no line");
    EXPECT_EQ(sink.lines[2].second, "no file");
}

TEST_F(TraceTest, LongMessagesAreKeptWhole) {
    const std::string big(3000, 'x');
    TraceMessage(5, "f.cpp", 1, "%s", big.c_str());
    ASSERT_EQ(sink.lines.size(), 1u);
    // The suffix is 30 characters long, so 3030 are expected: neither the text nor the location
    // may be cut off.
    EXPECT_EQ(sink.lines[0].second.size(), 3000u + std::string("\r\nLocation 'f.cpp', Line 1 \r\n\n").size());
}

TEST_F(TraceTest, WithoutAnInstalledSinkTheDefaultWritesAndTheSinkGetsNothing) {
    {
        ScopedInstall<ITraceSink> none(g_traceSink, nullptr);
        EXPECT_EQ(&g_traceSink.Get(), &g_traceSink.Default());
        TraceMessage(5, nullptr, 0, "dropped");
    }
    // The end of the inner scope must bring the fixture's sink back, not leave the default in
    // place.
    TraceMessage(5, nullptr, 0, "kept");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].second, "kept");
}

TEST(DefaultTraceSink, LowAndHighLevelsGoToTheDebugOutput) {
    ASSERT_EQ(setenv("QZ_DEBUG_OUTPUT", "1", 1), 0);
    ASSERT_EQ(g_traceSink.Installed(), nullptr);
    testing::internal::CaptureStderr();
    for (unsigned level : {0u, 1u, 4u, 5u, 6u, 9u, 10u, 12u}) {
        TraceMessage(level, nullptr, 0, "[%u]", level);
    }
    const std::string withOutput = testing::internal::GetCapturedStderr();
    // The variable changes within one process, so the default sink must not hold on to the value
    // it saw first.
    ASSERT_EQ(setenv("QZ_DEBUG_OUTPUT", "0", 1), 0);
    testing::internal::CaptureStderr();
    // Level 1 was written above, so silence here can only come from the variable.
    TraceMessage(1, nullptr, 0, "quiet");
    const std::string without = testing::internal::GetCapturedStderr();
    unsetenv("QZ_DEBUG_OUTPUT");

    // Of the levels tried, 0, 5, 6 and 9 stay silent.
    EXPECT_EQ(withOutput, "[1][4][10][12]");
    EXPECT_EQ(without, "");
}

}  // namespace
}  // namespace plat
