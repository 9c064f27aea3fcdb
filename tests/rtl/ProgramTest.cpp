/*
 * Runs small programs through rtl::runProgram and checks the exit code, the message boxes and the
 * order of events. Start-up steps, shutdown steps, exit procedures and boxes write to one shared
 * log, so a single comparison proves the whole sequence. The fixture replaces the system box with
 * a recorder and resets the program state around each test.
 */
#include "Exception.h"
#include "Program.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Shared by the plain functions below, which have no access to a fixture; SetUp empties it.
std::vector<std::string> events;

struct Box {
    std::string title, text;
    rtl::BoxIcon icon;
};
std::vector<Box> boxes;

// Really switches exception reporting on, which decides between the "Application Error" box with
// exit code 1 and runtime error 217.
void reportingUp() { rtl::startExceptionReporting(); events.push_back("up reporting"); }
void reportingDown() { rtl::stopExceptionReporting(); events.push_back("down reporting"); }
void ownUp() { events.push_back("up own"); }
void ownDown() { events.push_back("down own"); }
void failingUp() { throw rtl::EOutOfMemory("Out of memory"); }

class ProgramSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtl::resetProgramState();
        // The file name without its folder appears in the error text as "in module Varnoct".
        rtl::setModuleFileName("/opt/cafe/Varnoct");
        rtl::setSystemBox([](const std::string& t, const std::string& x, rtl::BoxIcon i) {
            boxes.push_back({t, x, i});
            events.push_back("box " + t);
        });
        events.clear();
        boxes.clear();
    }
    void TearDown() override
    {
        // Takes the recorder out before the state is reset, so nothing outside these tests writes
        // to the logs.
        rtl::setSystemBox(nullptr);
        rtl::resetProgramState();
    }
};

}  // namespace

TEST_F(ProgramSequence, ANormalRunRunsTheExitProceduresLastFirstThenShutsDown)
{
    rtl::UnitTable units({{"reporting", reportingUp, reportingDown}, {"own", ownUp, ownDown}});
    int code = rtl::runProgram(units, [] {
        rtl::addExitProc([] { events.push_back("exit 1"); });
        rtl::addExitProc([] { events.push_back("exit 2"); });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"up reporting", "up own", "exit 2", "exit 1", "down own", "down reporting"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgramSequence, AFailingStartUpStepShutsDownWhatStartedAndEndsAsRuntimeError217)
{
    // The failing unit borrows ownDown, so the "down own" in the log is its own shutdown step: an
    // entry whose start-up threw is still shut down. The third unit was never reached and adds
    // nothing.
    rtl::UnitTable units({{"reporting", reportingUp, reportingDown}, {"failing", failingUp, ownDown}, {"own", ownUp, ownDown}});
    bool bodyRan = false;
    int code = rtl::runProgram(units, [&] { bodyRan = true; });
    EXPECT_EQ(code, 217);
    EXPECT_FALSE(bodyRan);
    // Here the box comes after the shutdown, unlike a failure that escapes the body.
    EXPECT_EQ(events, (std::vector<std::string>{"up reporting", "down own", "down reporting", "box Error"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(std::regex_match(boxes[0].text, std::regex("Runtime error 217 at [0-9A-F]{8}"))) << boxes[0].text;
    EXPECT_EQ(boxes[0].icon, rtl::BoxIcon::Error);
}

TEST_F(ProgramSequence, AFailureThatEscapesTheBodyIsShownInTheApplicationErrorBoxAndEndsWithOne)
{
    rtl::UnitTable units({{"reporting", reportingUp, reportingDown}});
    int code = rtl::runProgram(units, [] { throw rtl::EReadError("Error reading Image1.Picture.Data: bad picture"); });
    EXPECT_EQ(code, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Application Error");
    EXPECT_EQ(boxes[0].icon, rtl::BoxIcon::Stop);
    EXPECT_TRUE(std::regex_match(boxes[0].text,
                                 std::regex("Exception EReadError in module Varnoct at [0-9A-F]{8}\\.\n"
                                            "Error reading Image1\\.Picture\\.Data: bad picture")))
        << boxes[0].text;
    EXPECT_EQ(events.back(), "down reporting");  // the box comes before the shutdown
}

TEST_F(ProgramSequence, WithoutExceptionReportingAnEscapingFailureIsRuntimeError217)
{
    rtl::UnitTable units({{"own", ownUp, ownDown}});
    // This unit table has no reporting entry, so even an exception with a message ends in the
    // plain runtime error box.
    int code = rtl::runProgram(units, [] { throw std::runtime_error("late failure"); });
    EXPECT_EQ(code, 217);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error");
}

TEST_F(ProgramSequence, ARecordedRuntimeErrorIsShownBeforeShutdownAndBecomesTheExitCode)
{
    rtl::UnitTable units({{"own", ownUp, ownDown}});
    // Recording does not throw: the body returns normally and the number becomes the exit code.
    // The null address is shown as eight zeros.
    int code = rtl::runProgram(units, [] { rtl::recordRunError(204, nullptr); });
    EXPECT_EQ(code, 204);
    EXPECT_EQ(events, (std::vector<std::string>{"up own", "box Error", "down own"}));
    EXPECT_EQ(boxes[0].text, "Runtime error 204 at 00000000");
}

// The address of a real function varies from build to build, so only its form is checked; null has
// a fixed text.
TEST(CodeAddress, EightHexDigitsWithinTheModule)
{
    std::string text = rtl::codeAddressText(reinterpret_cast<const void*>(&ownUp));
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9A-F]{8}"))) << text;
    EXPECT_EQ(rtl::codeAddressText(nullptr), "00000000");
}
