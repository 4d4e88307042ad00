/*
 * Pins the text made from a JACK status word: the hex value, then a phrase per known bit from the
 * lowest up, or the bare value for 0.
 */
#include "midiserver/JackStatusText.h"

#include <gtest/gtest.h>

namespace {

TEST(JackStatusText, SaysInHexAndInWordsWhatFailed)
{
    EXPECT_EQ(jackStatusText(JackFailure | JackServerFailed),
              "0x11: the operation failed, no JACK server could be reached");
    EXPECT_EQ(jackStatusText(JackVersionError), "0x400: the server speaks another protocol version");
    EXPECT_EQ(jackStatusText(0), "0x0");
    EXPECT_EQ(jackStatusText(0x40000), "0x40000: bits JACK did not explain");
}

} // namespace
