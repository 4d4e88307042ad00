/*
 * Gives the file tests length-prefixed names and a throwaway Preferences folder. SetUp points
 * XDG_CONFIG_HOME into a fresh temporary directory but does not create the config folder;
 * preferencesFolder() does that, so call it before putting files there. TearDown removes the whole
 * tree.
 */
#pragma once
// Each test gets its own config folder as the user's Preferences folder.
#include "files/Folders.h"

#include "quickdraw/TextUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

struct Pascal {
    explicit Pascal(const char* text) { CopyCStringToPascal(text, bytes); }
    Str255 bytes;
};

class PreferencesFolder : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/files-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        config = root + "/config";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    SInt32 preferencesFolder()
    {
        FSVolumeRefNum volume = 0;
        SInt32 dir = 0;
        EXPECT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &volume, &dir), noErr);
        return dir;
    }
    std::string root;
    std::string config;
};
