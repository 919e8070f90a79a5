#pragma once

#include <string>
#include <string_view>

namespace sim {

enum class PictureFormat { Png, Jpeg };

// A small picture that stands for `key` (an account, post or story id): a coloured field with a lighter disc, the
// colour taken from the key, so the same key always gives the same bytes. Throws std::runtime_error when encoding
// fails. Safe to call from several threads.
std::string RenderPicture(std::string_view key, int width, int height, PictureFormat format);

}  // namespace sim
