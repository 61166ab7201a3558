// Graphics exporters ('grex'): PNG ('PNGf'), JPEG ('JPEG'), BMP ('BMPf')
// and TIFF ('TIFF') files of an input image, written with libpng,
// libjpeg-turbo, libtiff and this file's own BMP writer. A file is written
// beside its destination and renamed into place, so a failed export leaves
// no partial file.
#pragma once

#include <memory>

#include "images/image_objects.h"

namespace zelkqt::standin {

// Null for a subtype this system has no exporter for.
std::unique_ptr<Component> NewGraphicsExporter(OSType subtype);

}  // namespace zelkqt::standin
