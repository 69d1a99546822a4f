// Pictures of the sample site, drawn when asked: covers and comic pages as PNG bytes.
#pragma once
#include <QString>
#include <string>

namespace SamplePictures {
std::string cover(const QString& kind, int id);           // 240 × 320
std::string comicPage(int comic, int chapter, int page);  // 800 × 1200, each page its own
}  // namespace SamplePictures
