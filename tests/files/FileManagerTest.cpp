/*
 * Drives the File Manager calls against a real temporary folder and checks both their result codes
 * and the bytes on disk. Names are resolved relative to a directory number from FindFolder or
 * DirCreate, or come packed in an FSSpec. An open yields a reference number that reads, writes and
 * the close then use, and that is refused once closed. Counts are passed by address: the caller
 * puts in the bytes wanted and reads back the bytes moved.
 */
#include "FilesTestSupport.h"
#include "files/FolderIds.h"

#include <fstream>

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// The way the mixer keeps its default mix file: a folder in the Preferences
// folder, made on the first write.
TEST_F(PreferencesFolder, FilesWrittenInTheirFolderReadBack)
{
    SInt32 prefs = preferencesFolder();
    // A leading colon makes the path relative to the given folder; the next colon parts the
    // subfolder from the file name.
    Pascal path(":Tidewell DSP:default0.mix");
    SInt16 ref = 0;
    EXPECT_EQ(HOpenDF(kOnSystemDisk, prefs, path.bytes, fsRdPerm, &ref), fnfErr);
    EXPECT_EQ(HCreate(kOnSystemDisk, prefs, path.bytes, 'orvM', 'orvM'), fnfErr) << "no folder yet";
    SInt32 made = 0;
    // HCreate makes no missing folders, so the directory has to come first. Its number comes back
    // in made.
    ASSERT_EQ(DirCreate(kOnSystemDisk, prefs, Pascal(":Tidewell DSP").bytes, &made), noErr);
    EXPECT_EQ(tw::directoryPath(made), config + "/Tidewell DSP");
    ASSERT_EQ(HCreate(kOnSystemDisk, prefs, path.bytes, 'orvM', 'orvM'), noErr);
    EXPECT_EQ(HCreate(kOnSystemDisk, prefs, path.bytes, 'orvM', 'orvM'), dupFNErr);

    ASSERT_EQ(HOpenDF(kOnSystemDisk, prefs, path.bytes, fsWrPerm, &ref), noErr);
    SInt32 count = 10;
    EXPECT_EQ(FSWrite(ref, &count, "0123456789"), noErr);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(FSClose(ref), noErr);
    // The first close gave up the reference, so the same number is now unknown.
    EXPECT_EQ(FSClose(ref), rfNumErr);
    EXPECT_EQ(contents(config + "/Tidewell DSP/default0.mix"), "0123456789");

    ASSERT_EQ(HOpenDF(kOnSystemDisk, prefs, path.bytes, fsRdPerm, &ref), noErr);
    char buffer[8] = {};
    // Takes 6 of the 10 bytes and leaves the position at 6, so the next read finds just 4.
    count = 6;
    EXPECT_EQ(FSRead(ref, &count, buffer), noErr);
    EXPECT_EQ(std::string(buffer, 6), "012345");
    // Meeting the end is a failure, yet the bytes before it arrive.
    std::memset(buffer, 'x', sizeof buffer);
    // Asks for 8 with 4 left: count comes back as 4, and the last four 'x' show that the buffer
    // past them was not touched.
    count = 8;
    EXPECT_EQ(FSRead(ref, &count, buffer), eofErr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(buffer, 8), "6789xxxx");
    FSClose(ref);
}

TEST_F(PreferencesFolder, WritingNeitherTruncatesNorExtends)
{
    SInt32 prefs = preferencesFolder();
    std::ofstream(config + "/file") << "abcdefgh";
    SInt16 ref = 0;
    ASSERT_EQ(HOpenDF(kOnSystemDisk, prefs, Pascal("file").bytes, fsWrPerm, &ref), noErr);
    // Three bytes over the first three of eight: "defgh" has to survive the close.
    SInt32 count = 3;
    EXPECT_EQ(FSWrite(ref, &count, "XYZ"), noErr);
    FSClose(ref);
    EXPECT_EQ(contents(config + "/file"), "XYZdefgh");
}

TEST_F(PreferencesFolder, NamesNeverLeaveTheirFolder)
{
    SInt32 prefs = preferencesFolder();
    std::filesystem::create_directory(config + "/sub");
    // A real file above the Preferences folder, so a path that climbed out would find something.
    // The names must be refused as bad, not merely reported as missing.
    std::ofstream(root + "/outside") << "secret";
    for (const char* name : {"..", ":..:outside", "::outside", ":sub::outside", "../outside", "vol:outside", ":.:x", ""}) {
        SInt16 ref = 0;
        EXPECT_EQ(HOpenDF(kOnSystemDisk, prefs, Pascal(name).bytes, fsRdPerm, &ref), bdNamErr) << name;
        EXPECT_EQ(HCreate(kOnSystemDisk, prefs, Pascal(name).bytes, 'orvM', 'orvM'), bdNamErr) << name;
        EXPECT_EQ(DirCreate(kOnSystemDisk, prefs, Pascal(name).bytes, nullptr), bdNamErr) << name;
    }
    SInt16 ref = 0;
    EXPECT_EQ(HOpenDF(kOnSystemDisk, 999, Pascal("file").bytes, fsRdPerm, &ref), bdNamErr) << "unknown folder";
    EXPECT_EQ(HOpenDF(kOnSystemDisk, prefs, Pascal("sub").bytes, fsRdPerm, &ref), fnfErr) << "a folder is no file";
    Pascal withNul("a_b");
    // Overwrites the '_' while the length byte still says 3. The NUL is put in afterwards because
    // a C string would end at it.
    withNul.bytes[2] = 0;
    EXPECT_EQ(HCreate(kOnSystemDisk, prefs, withNul.bytes, 'orvM', 'orvM'), bdNamErr);
}

TEST_F(PreferencesFolder, FSSpecsOpenAndCreateLikeNames)
{
    FSSpec spec{};
    // Called for its effect: it creates the config folder in which FSpCreate later makes the file.
    preferencesFolder();
    ASSERT_TRUE(tw::specOfPath(config + "/chosen.mix", &spec));
    SInt16 ref = 0;
    EXPECT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), fnfErr);
    ASSERT_EQ(FSpCreate(&spec, 'orvM', 'orvM', smSystemScript), noErr);
    // Opened for reading and writing, so the paramErr results below come from the negative count
    // and the null buffer, not from missing access.
    ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
    SInt32 count = -1;
    EXPECT_EQ(FSRead(ref, &count, nullptr), paramErr);
    count = 4;
    EXPECT_EQ(FSRead(ref, &count, nullptr), paramErr);
    FSClose(ref);
    // Count and buffer are valid now, which leaves the closed reference as the reason for
    // rfNumErr.
    count = 1;
    char byte = 0;
    EXPECT_EQ(FSRead(ref, &count, &byte), rfNumErr);
    EXPECT_EQ(FSWrite(ref, &count, &byte), rfNumErr);
}
