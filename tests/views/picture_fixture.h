#pragma once
// Pictures written by the tests into a temporary folder.

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace kq::test {

class TPictureFolder {
public:
    // A Width x Height picture coloured by Color(x, y) (y from the top), saved as Name.
    std::string Write(const std::string& name, int width, int height,
                      const std::function<QColor(int, int)>& color) {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelColor(x, y, color(x, y));
        const std::string path = Path(name);
        image.save(QString::fromStdString(path));
        return path;
    }
    std::string Path(const std::string& name) const {
        return Folder_.filePath(QString::fromStdString(name)).toStdString();
    }

private:
    QTemporaryDir Folder_;
};

} // namespace kq::test
