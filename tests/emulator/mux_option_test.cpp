// The emulator's multiplexer option on its command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/emulator.h"

namespace qrx::emulator {
namespace {

TEST(MultiplexerOption, NamesPresentAbsentOrSilentAndRefusesAnythingElse)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        MuxPresence mux;
    };
    for (const Case& c :
         {Case{{}, true, MuxPresence::Present}, Case{{"--multiplexer", "absent"}, true, MuxPresence::Absent},
          Case{{"--multiplexer", "silent"}, true, MuxPresence::Silent},
          Case{{"--multiplexer", "present"}, true, MuxPresence::Present},
          Case{{"--multiplexer", "off"}, false, MuxPresence::Present},
          Case{{"--multiplexer"}, false, MuxPresence::Present}}) {
        SCOPED_TRACE(c.args.empty() ? std::string("none") : c.args.back());
        EmulatorOptions o;
        bool help = false;
        std::string error;
        EXPECT_EQ(ParseEmulatorOptions(c.args, o, help, error), c.ok);
        if (c.ok) EXPECT_EQ(o.multiplexer, c.mux);
        else EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(EmulatorHelpText().find("--multiplexer"), std::string::npos);
}

} // namespace
} // namespace qrx::emulator
