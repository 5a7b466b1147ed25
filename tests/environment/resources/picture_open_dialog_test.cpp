#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include "environment/resources/picture_open_dialog.h"

namespace kq {
namespace {

// The file under the cursor shows in the preview box, a large one scaled into it; other files
// leave the box empty.
TEST(PictureOpenDialog, ShowsThePictureUnderTheCursor) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(folder.filePath("wide.png")));
    QFile text(folder.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    TPictureOpenDialog dialog(nullptr, folder.path(), QStringLiteral("All (*)"), false);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    emit dialog.currentChanged(folder.filePath("wide.png"));
    const QPixmap shown = dialog.Preview().pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.width(), 160);
    EXPECT_EQ(shown.height(), 40);
    emit dialog.currentChanged(folder.filePath("notes.txt"));
    EXPECT_TRUE(dialog.Preview().pixmap().isNull());
    TPictureOpenDialog several(nullptr, folder.path(), QStringLiteral("All (*)"), true);
    EXPECT_EQ(several.fileMode(), QFileDialog::ExistingFiles);
}

} // namespace
} // namespace kq
