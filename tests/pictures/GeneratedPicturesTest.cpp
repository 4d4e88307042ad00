// The checked-in pictures are exactly what the generator draws today, so art
// and generator never drift apart.
#include "CheckedInPictures.h"
#include "tests/RuntimeFolder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(GeneratedPictures, TheGeneratorDrawsTheCheckedInPictures)
{
    RuntimeFolder runtime; // the generator's
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder is new and has no "pictures" in it yet, so the generator has to create its output
    // folder.
    const QString output = folder.filePath("pictures");
    QProcess generator;
    generator.start(TW_PICTURE_GENERATOR, {output});
    // False when the generator cannot be started as well as when it takes longer than 60 seconds.
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    // Catches surplus files, which the loop over the known indexes would not notice.
    EXPECT_EQ(QDir(output).entryList(QDir::Files).size(), kPictureCount);
    for (int index = 0; index < kPictureCount; ++index) {
        // Converted as checkedInPicture does it, so that a different storage format of the PNG
        // does not count as a difference in the drawing.
        const QImage generated = QImage(picturePath(output, index)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(generated.isNull()) << "picture " << index << " was not written";
        EXPECT_EQ(generated, checkedInPicture(index))
            << "picture " << index << " differs: run tidewell-pictures resources/mixer/pictures";
    }
}

TEST(GeneratedPictures, WithoutAFolderTheGeneratorWritesNothingAndFails)
{
    RuntimeFolder runtime;
    QProcess generator;
    generator.start(TW_PICTURE_GENERATOR, {});
    ASSERT_TRUE(generator.waitForFinished(60000));
    EXPECT_NE(generator.exitCode(), 0);
    EXPECT_FALSE(generator.readAllStandardError().isEmpty());
}

} // namespace
