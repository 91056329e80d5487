// The template of a new host runs a program as a host must: attached at
// power-on state, waits kept, the program's end as its exit code, and a key
// read with no key to come ending the program rather than hanging.
#include <gtest/gtest.h>

#include <functional>

#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"

namespace pc::templated {
int RunInTemplate(const std::function<void()>& body);
}

namespace {

TEST(HostTemplate, RunsAProgramToItsEnd) {
    bool ran = false;
    EXPECT_EQ(pc::templated::RunInTemplate([&] {
                  pc::text::Write("Hello");
                  pc::Delay(20);
                  ran = pc::text::Mode() == pc::text::kCO80;
              }),
              0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(pc::templated::RunInTemplate([] { throw pc::ProgramExit{7}; }), 7);
}

TEST(HostTemplate, AKeyReadWithNoKeyToComeEndsTheProgram) {
    EXPECT_EQ(pc::templated::RunInTemplate([] { (void)pc::kbd::ReadKey(); }), 90);
}

}  // namespace
