/*
 * Runs RevisionAccepted over a table with values on both sides of each limit, so 49 must pass and
 * 50 fail, and names the revision when one differs.
 */
#include "settings/SettingsTabs.h"

#include <gtest/gtest.h>

TEST(RevisionAccepted, EdgesOfEachRange)
{
    const struct {
        int32_t revision;
        bool accepted;
    } cases[] = {
        {-1, false},  {0, false},   {13, false},  {14, true},   {49, true},   {50, false},
        {51, false},  {52, true},   {99, true},   {100, false}, {105, false}, {106, true},
        {149, true},  {150, false}, {151, false}, {152, true},  {32767, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RevisionAccepted(c.revision), c.accepted) << "revision " << c.revision;
}
