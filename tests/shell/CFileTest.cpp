/*
 * Exercises CFile against real files in a test folder, by its two ways of opening one:
 * Preferences, which takes a name inside the settings folder, and FileSelect, which asks a file
 * dialog. In both the first argument chooses reading when true and writing when false, and an open
 * file accepts only that direction. refNum is 0 while nothing is open, and Close sets it back to
 * 0. The name field belongs to the dialogs and outlives Close.
 */
#include "mixer/shell/CFile.h"

#include "ConfigFolder.h"
#include "FileDialogAnswer.h"

#include <cstring>

namespace {

class FileObject : public ConfigFolder {
protected:
    std::string inFolder(const char* name) const { return config + "/Tidewell DSP/" + name; }

    // Called ahead of each FileSelect so that the answer is waiting when the dialog runs; an empty
    // name stands for Cancel. The filters the dialog offered end up in the fixture's list.
    void answerDialog(const std::string& name) { answerFileDialog(root, name, &filters); }

    CFile file;
    QStringList filters;
};

} // namespace

TEST_F(FileObject, StartsClosedWithoutAName)
{
    EXPECT_EQ(file.refNum, 0);
    EXPECT_STREQ(file.name, "");
    char byte;
    EXPECT_FALSE(file.Read(&byte, 1));
    EXPECT_FALSE(file.Write(&byte, 1));
}

TEST_F(FileObject, ReadingAMissingFileMakesNothing)
{
    EXPECT_FALSE(file.Preferences(true, "default1.mix"));
    EXPECT_EQ(file.refNum, 0);
    // A failed read must not leave an empty settings folder behind; creating it is left to
    // writing.
    EXPECT_FALSE(std::filesystem::exists(config + "/Tidewell DSP"));
}

TEST_F(FileObject, WritingMakesTheFolderAndTheFile)
{
    ASSERT_TRUE(file.Preferences(false, "preset32.mix"));
    EXPECT_NE(file.refNum, 0);
    EXPECT_TRUE(file.Write("mix", 3));
    file.Close();
    EXPECT_EQ(file.refNum, 0);
    EXPECT_EQ(contents(inFolder("preset32.mix")), "mix");
    EXPECT_STREQ(file.name, "") << "a preferences file is not a dialog's";
}

TEST_F(FileObject, WritingOverwritesFromTheStartWithoutShortening)
{
    writeFile(inFolder("default1.mix"), "0123456789");
    ASSERT_TRUE(file.Preferences(false, "default1.mix"));
    EXPECT_TRUE(file.Write("abc", 3));
    file.Close();
    // Opening for writing does not truncate, so three new bytes replace 012 and the seven after
    // them remain.
    EXPECT_EQ(contents(inFolder("default1.mix")), "abc3456789");
}

TEST_F(FileObject, ReadsTakeExactCountsAndKeepWhatLayBeforeTheEnd)
{
    writeFile(inFolder("default1.mix"), "0123456789");
    ASSERT_TRUE(file.Preferences(true, "default1.mix"));
    char buffer[8];
    EXPECT_TRUE(file.Read(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "0123");
    std::memset(buffer, '.', sizeof buffer);
    // Six bytes are left and eight are asked for: the call fails yet delivers the six, and the
    // last two places keep their dots.
    EXPECT_FALSE(file.Read(buffer, 8));
    EXPECT_EQ(std::string(buffer, 8), "456789..");
    EXPECT_FALSE(file.Read(buffer, 1)) << "at the end";
    EXPECT_FALSE(file.Write("x", 1)) << "open for reading";
    file.Close();
    EXPECT_EQ(contents(inFolder("default1.mix")), "0123456789");
}

TEST_F(FileObject, NamesThatDoNotFitOrLeaveTheFolderOpenNothing)
{
    EXPECT_FALSE(file.Preferences(false, std::string(60, 'n').c_str())) << "over 63 characters with the folder";
    // A colon separates folders in classic Mac paths, so this name tries to climb out of the
    // settings folder.
    EXPECT_FALSE(file.Preferences(false, "..:outside"));
    EXPECT_FALSE(file.Preferences(false, ""));
    EXPECT_FALSE(std::filesystem::exists(root + "/outside"));
    EXPECT_EQ(file.refNum, 0);
}

TEST_F(FileObject, OpenDialogOffersMixFilesAndOpensTheChosenOne)
{
    writeFile(root + "/live.mix", "LIVE");
    answerDialog("live.mix");
    ASSERT_TRUE(file.FileSelect(true, 0, nullptr));
    EXPECT_EQ(filters, QStringList{"Mix files (*.mix)"});
    EXPECT_STREQ(file.name, "live.mix");
    char bytes[4];
    EXPECT_TRUE(file.Read(bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "LIVE");
    EXPECT_FALSE(file.Write("x", 1)) << "open for reading";
    file.Close();
    EXPECT_STREQ(file.name, "live.mix") << "the name survives Close";
}

TEST_F(FileObject, CancelledDialogsLeaveTheNameEmpty)
{
    // An old name is planted first, so that the empty name after Cancel proves that FileSelect
    // cleared it.
    std::strcpy(file.name, "old.mix");
    answerDialog("");
    EXPECT_FALSE(file.FileSelect(true, 1, nullptr));
    EXPECT_EQ(filters, QStringList{"Preset bundles (*.mixpresets)"});
    EXPECT_STREQ(file.name, "");
    EXPECT_EQ(file.refNum, 0);
    answerDialog("");
    EXPECT_FALSE(file.FileSelect(false, 0, nullptr));
    EXPECT_STREQ(file.name, "");
}

TEST_F(FileObject, SaveDialogMakesANewFileOrOverwritesAnOldOneFromItsStart)
{
    answerDialog("evening");
    ASSERT_TRUE(file.FileSelect(false, 1, nullptr));
    // The second argument picks the kind of file, and with 1 a name typed without an extension
    // receives .mixpresets. A name that has it already, as below, is not extended twice.
    EXPECT_STREQ(file.name, "evening.mixpresets");
    EXPECT_TRUE(file.Write("bundle", 6));
    file.Close();
    EXPECT_EQ(contents(root + "/evening.mixpresets"), "bundle");

    answerDialog("evening.mixpresets");
    ASSERT_TRUE(file.FileSelect(false, 1, nullptr));
    EXPECT_TRUE(file.Write("BUN", 3));
    file.Close();
    EXPECT_EQ(contents(root + "/evening.mixpresets"), "BUNdle");
}
