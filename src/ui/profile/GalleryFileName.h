#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace orbilan {

// The gallery album that saved post pictures go to.
inline constexpr std::string_view GALLERY_ALBUM = "Orbilan";

// "yyyyMMddHHmm" of a local time: twelve digits, hours from 0 to 23. Two saves in one minute get the same name;
// the gallery keeps both (it numbers the second).
std::string GalleryFileName(const std::tm& local);

}  // namespace orbilan
