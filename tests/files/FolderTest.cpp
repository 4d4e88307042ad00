/*
 * Checks how FindFolder maps the Preferences folder to the config directory, and how host paths
 * become FSSpecs with a parent directory number and a short Mac Roman name.
 */
#include "FilesTestSupport.h"
#include "files/FolderIds.h"

TEST_F(PreferencesFolder, IsTheConfigFolderMadeWhenAskedFor)
{
    FSVolumeRefNum volume = 0;
    SInt32 dir = 0;
    // Asking without kCreateFolder must leave the disk alone, hence the check that config is still
    // absent.
    EXPECT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &volume, &dir), fnfErr);
    EXPECT_FALSE(std::filesystem::exists(config));
    ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &volume, &dir), noErr);
    EXPECT_TRUE(std::filesystem::is_directory(config));
    EXPECT_EQ(volume, kOnSystemDisk);
    EXPECT_EQ(tw::directoryPath(dir), config);
    EXPECT_EQ(FindFolder(kOnSystemDisk, 'desk', kCreateFolder, &volume, &dir), fnfErr);
}

TEST_F(PreferencesFolder, FSSpecsOfPathsHoldAtMost63Characters)
{
    FSSpec spec{};
    ASSERT_TRUE(tw::specOfPath(config + "/Mix \xC3\xA9t\xC3\xA9.mix", &spec));
    EXPECT_EQ(tw::directoryPath(spec.parID), config);
    // The name has 13 bytes in UTF-8 but 11 characters, as each e acute shrinks to one byte. Byte
    // 0 is the length, so the first e acute sits at index 5.
    EXPECT_EQ(spec.name[0], 11);
    EXPECT_EQ(spec.name[5], 0x8E) << "Mac Roman e acute";
    EXPECT_FALSE(tw::specOfPath(config + "/" + std::string(64, 'a'), &spec));
    EXPECT_TRUE(tw::specOfPath(config + "/" + std::string(63, 'a'), &spec));
    EXPECT_FALSE(tw::specOfPath(config + "/a:b", &spec)) << "a colon would read as a path";
}
