#include "shell/BundledIcon.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace shell {

QIcon BundledIcon(const QString& path) {
  QIcon icon;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return icon;
  QImageReader reader(&file, "png");
  reader.setAutoDetectImageFormat(false);  // the format is known: no plugin is asked
  QImage image;
  while (reader.read(&image)) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

}  // namespace shell
