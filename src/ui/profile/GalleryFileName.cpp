/*
 * Formats a local time with zero-padded fields, largest unit first, so names sort by that time as
 * text.
 */
#include "ui/profile/GalleryFileName.h"

#include <cstdio>

namespace orbilan {

std::string GalleryFileName(const std::tm& local) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return buffer;
}

}  // namespace orbilan
