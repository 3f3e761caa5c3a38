#pragma once

class QImage;
class QString;

namespace skin {

// Writes an 8-bit RGBA (or, without alpha, RGB) PNG whose rows carry no filter, deflated at
// zlib's fastest level. The pixels are those QImageWriter would store, but reading them back
// takes a third of the time: libpng neither undoes a per-row prediction nor inflates a dense
// stream. The window decodes its images on start; the files are a little larger instead.
bool writeFastPng(const QString &path, const QImage &image);

} // namespace skin
