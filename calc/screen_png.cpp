#include "calc/screen_png.h"

#include <QImage>
#include <QImageReader>
#include <QString>

namespace lp {

bool LoadPngScreen(const std::string& path, int width, Screen& out, std::string& error) {
  QImageReader reader(QString::fromStdString(path));
  const QImage image = reader.read();
  if (image.isNull()) {
    error = "Cannot read " + path + ": " + reader.errorString().toStdString() + ".";
    return false;
  }
  if (image.width() != width || image.height() != Screen::kHeight) {
    error = path + " is " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
            " pixels; this calculator's screen is " + std::to_string(width) + " x " +
            std::to_string(Screen::kHeight) + ".";
    return false;
  }
  Screen s(width);
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < width; ++x) s.Set(x, y, qGray(image.pixel(x, y)) < 128);
  }
  out = std::move(s);
  return true;
}

}  // namespace lp
